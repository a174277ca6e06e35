#pragma once

// The window "Verlauf": a reader's sessions as a table and as a chart over the
// calendar, "Bild speichern…" for the chart, "Daten speichern…" for all of the
// reader's words as a CSV file, and "Auswertung…" for the selected session as
// the evaluation window showed it.

#include "history/HistoryReport.h"
#include "history/HistoryStore.h"

#include <QDialog>

#include <functional>
#include <vector>

class QChartView;
class QComboBox;
class QFileDialog;
class QLabel;
class QPushButton;
class QTableWidget;
class TPrompter;

class THistoryForm : public QDialog
{
    Q_OBJECT

public:
    enum TColumn
    {
        kDateColumn,
        kListColumn,
        kWordsColumn,
        kShareRightColumn,
        kThresholdColumn,
        kStartTimeColumn,
        kEndTimeColumn,
        kColumnCount
    };

    // readerId: the reader shown first (empty: the first of the list).
    // execDialog runs the evaluation window (empty: QDialog::exec()).
    THistoryForm(THistoryStore &store, const QString &readerId, TPrompter &prompter,
                 std::function<int(QDialog &)> execDialog, QWidget *parent = nullptr);
    ~THistoryForm() override;

    QComboBox *readerBox() const { return cmbReader; }
    QTableWidget *table() const { return grdSessions; }
    QChartView *chartView() const { return chtHistory; }
    QFileDialog &imageDialog() { return *dlgSaveImage; }
    QFileDialog &dataDialog() { return *dlgSaveData; }
    // The shown reader's sessions, oldest first, as the table and the chart show them.
    const std::vector<THistorySession> &sessions() const { return FSessions; }
    // Why the history could not be read when the window was made; empty when it
    // could (later failures are shown as messages).
    QString readError() const { return FReadError; }
    // The names "Bericht…" starts with and keeps what is typed (otherwise the
    // window's own).
    void setReportNames(THistoryReportNames &names) { FReportNames = &names; }

private:
    void showReader(int index);
    void fillTable();
    void updateButtons();
    void btnEvaluationClick();
    void btnSaveImageClick();
    void btnSaveDataClick();
    void btnReportClick();
    // The session of the selected row, or -1.
    int selectedSession() const;
    // After a read: false when it failed (a message once the window is made).
    bool readSucceeded(const QString &what);

    THistoryStore &FStore;
    TPrompter &FPrompter;
    std::function<int(QDialog &)> FExecDialog;
    std::vector<THistoryReader> FReaders;
    std::vector<THistorySession> FSessions;
    QString FReadError;
    bool FMade = false;
    THistoryReportNames FOwnReportNames;
    THistoryReportNames *FReportNames = &FOwnReportNames;
    QComboBox *cmbReader = nullptr;
    QLabel *lblSummary = nullptr;
    QChartView *chtHistory = nullptr;
    QTableWidget *grdSessions = nullptr;
    QPushButton *btnEvaluation = nullptr;
    QPushButton *btnSaveImage = nullptr;
    QPushButton *btnSaveData = nullptr;
    QPushButton *btnReport = nullptr;
    QPushButton *btnClose = nullptr;
    QFileDialog *dlgSaveImage = nullptr;
    QFileDialog *dlgSaveData = nullptr;
};
