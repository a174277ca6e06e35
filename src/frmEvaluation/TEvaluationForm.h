#pragma once

// The window "Auswertung" over this run's exercise: a chart of every flash,
// the counts, the display times used, and the threshold the staircase found.
// "Bild speichern…" saves the chart as a PNG file; nothing is saved otherwise.

#include <QDialog>

class QChartView;
class QFileDialog;
class QLabel;
class QPushButton;
class QTableWidget;
class TExercise;
class TPrompter;

class TEvaluationForm : public QDialog
{
    Q_OBJECT

public:
    // The save dialog and its messages go through the prompter.
    TEvaluationForm(const TExercise &exercise, TPrompter &prompter, QWidget *parent = nullptr);
    ~TEvaluationForm() override;

    QChartView *chartView() const { return chtExercise; }
    QTableWidget *table() const { return grdDisplayTimes; }
    QFileDialog &saveDialog() { return *dlgSave; }
    // The text beside a count's caption ("Richtig gelesen:" → "12").
    QString summaryValue(const QString &caption) const;

private:
    void fillSummary(const TExercise &exercise);
    void fillTable(const TExercise &exercise);
    void btnSaveImageClick();

    TPrompter &FPrompter;
    QChartView *chtExercise = nullptr;
    QWidget *FSummary = nullptr;
    QTableWidget *grdDisplayTimes = nullptr;
    QLabel *lblRule = nullptr;
    QPushButton *btnSaveImage = nullptr;
    QPushButton *btnClose = nullptr;
    QFileDialog *dlgSave = nullptr;
};
