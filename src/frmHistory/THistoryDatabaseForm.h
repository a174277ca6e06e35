#pragma once

// The window "Verlaufsdatenbank": the history in a local file on this computer,
// or on a practice's PostgreSQL server that several workstations share (host,
// port, database, user, TLS mode, or a service of libpq's service file). No
// password field: a password is asked for
// when connecting, or libpq takes it from its password or service file.

#include "history/HistoryStore.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QPushButton;
class TPrompter;

class THistoryDatabaseForm : public QDialog
{
    Q_OBJECT

public:
    THistoryDatabaseForm(const THistoryConnection &connection, TPrompter &prompter,
                         QWidget *parent = nullptr);
    ~THistoryDatabaseForm() override;

    // As chosen (the password left out).
    THistoryConnection connection() const;

    void accept() override;

private:
    void updateFields();

    THistoryConnection FConnection;
    TPrompter &FPrompter;
    QRadioButton *rbLocal = nullptr;
    QRadioButton *rbServer = nullptr;
    QLineEdit *edtHost = nullptr;
    QSpinBox *edtPort = nullptr;
    QLineEdit *edtDatabase = nullptr;
    QLineEdit *edtUser = nullptr;
    QComboBox *cmbSslMode = nullptr;
    QLineEdit *edtService = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
};
