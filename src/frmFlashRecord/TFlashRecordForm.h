#pragma once

// The window with the record of this run's flashes: a table, oldest first, a
// sentence on how the time on the screen was measured, and a button that saves
// the record as a CSV file. Nothing is saved unless the user chooses a file.

#include <QDialog>

class QFileDialog;
class QLabel;
class QPushButton;
class QTableView;
class TFlashRecord;
class TFlashRecordModel;
class TPrompter;

class TFlashRecordForm : public QDialog
{
    Q_OBJECT

public:
    // The save dialog and its messages go through the prompter.
    TFlashRecordForm(const TFlashRecord &record, TPrompter &prompter, QWidget *parent = nullptr);
    ~TFlashRecordForm() override;

    QTableView *table() const { return grdRecord; }
    QFileDialog &saveDialog() { return *dlgSave; }

private:
    static constexpr int kMinimumWidth = 720;
    static constexpr int kOpeningHeight = 480;

    void btnSaveClick();
    // Wide enough for all the columns, as far as the screen allows.
    QSize openingSize() const;

    const TFlashRecord &FRecord;
    TPrompter &FPrompter;
    TFlashRecordModel *FModel = nullptr;
    QLabel *lblCount = nullptr;
    QTableView *grdRecord = nullptr;
    QLabel *lblMeasurement = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnClose = nullptr;
    QFileDialog *dlgSave = nullptr;
};
