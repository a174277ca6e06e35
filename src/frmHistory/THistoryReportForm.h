#pragma once

// The dialog "Bericht": a reader's progress report for a period (by default
// their last ten sessions), with the practice's and the therapist's names, which
// it remembers, and remarks; "Als PDF speichern…" and "Drucken…".

#include "history/HistoryReport.h"

#include <QDialog>

#include <functional>
#include <vector>

class QDateEdit;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TPrompter;

class THistoryReportForm : public QDialog
{
    Q_OBJECT

public:
    // sessions: the reader's sessions as countedReaderSessions() gives them;
    // names: what the dialog starts with and keeps what is typed; execDialog
    // runs the print dialog (empty: QDialog::exec()).
    THistoryReportForm(THistoryStore &store, const THistoryReader &reader,
                       std::vector<THistorySession> sessions, THistoryReportNames &names,
                       TPrompter &prompter, std::function<int(QDialog &)> execDialog,
                       QWidget *parent = nullptr);
    ~THistoryReportForm() override;

    QDateEdit *fromEdit() const { return dteFrom; }
    QDateEdit *toEdit() const { return dteTo; }
    QFileDialog &pdfDialog() { return *dlgSavePdf; }
    // The report as it would be saved or printed now; nothing (after a message)
    // when the words of its sessions cannot be read.
    std::optional<THistoryReport> report();

private:
    void periodChanged();
    void btnSavePdfClick();
    void btnPrintClick();

    THistoryStore &FStore;
    THistoryReader FReader;
    std::vector<THistorySession> FSessions;
    THistoryReportNames &FNames;
    TPrompter &FPrompter;
    std::function<int(QDialog &)> FExecDialog;
    QDateEdit *dteFrom = nullptr;
    QDateEdit *dteTo = nullptr;
    QLabel *lblSessions = nullptr;
    QLineEdit *edtPractice = nullptr;
    QLineEdit *edtTherapist = nullptr;
    QPlainTextEdit *memRemarks = nullptr;
    QPushButton *btnSavePdf = nullptr;
    QPushButton *btnPrint = nullptr;
    QPushButton *btnClose = nullptr;
    QFileDialog *dlgSavePdf = nullptr;
};
