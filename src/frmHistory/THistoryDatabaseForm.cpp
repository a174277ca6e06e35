/*
 * Lets the user choose between a local history file and a PostgreSQL server, and hands the choice
 * back as a THistoryConnection. The constructor fills the fields from the connection it is given,
 * updateFields() enables the server fields only while the server is chosen, and connection() reads
 * the fields back at any time. OK goes through accept(), which checks the result of connection()
 * and keeps the window open when a needed entry is missing or malformed. Nothing is connected or
 * stored here; that is left to the caller.
 */
#include "frmHistory/THistoryDatabaseForm.h"

#include "core/FileSave.h"
#include "history/HistorySettings.h"
#include "widgets/TPrompter.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Each text begins with libpq's own word for the mode, followed by its meaning in German. A mode
// not known here is shown as it is, so a longer list from historySslModes() still gives usable
// entries.
QString sslModeText(const QString &mode)
{
    if (mode == QLatin1String("disable"))
        return QStringLiteral("disable: nie verschlüsselt");
    if (mode == QLatin1String("allow"))
        return QStringLiteral("allow: nur verschlüsselt, wenn der Server es verlangt");
    if (mode == QLatin1String("prefer"))
        return QStringLiteral("prefer: wenn möglich verschlüsselt (Voreinstellung; Dienst oder "
                              "PGSSLMODE geht vor)");
    if (mode == QLatin1String("require"))
        return QStringLiteral("require: immer verschlüsselt, Zertifikat ungeprüft");
    if (mode == QLatin1String("verify-ca"))
        return QStringLiteral("verify-ca: verschlüsselt, Zertifikat geprüft");
    if (mode == QLatin1String("verify-full"))
        return QStringLiteral("verify-full: verschlüsselt, Zertifikat und Rechnername geprüft");
    return mode;
}

} // namespace

THistoryDatabaseForm::THistoryDatabaseForm(const THistoryConnection &connection,
                                           TPrompter &prompter, QWidget *parent)
    : QDialog(parent), FConnection(connection), FPrompter(prompter)
{
    setObjectName(QStringLiteral("THistoryDatabaseForm"));
    setWindowTitle(QStringLiteral("Verlaufsdatenbank"));

    rbLocal = new QRadioButton(QStringLiteral("&Lokale Datei auf diesem Rechner"), this);
    rbLocal->setObjectName(QStringLiteral("rbLocal"));
    // The path is only shown, never edited: an empty one displays the default path, while
    // connection() returns the stored value, still empty.
    const QString localPath =
        connection.localPath.isEmpty() ? defaultHistoryDatabasePath() : connection.localPath;
    auto *localNote = new QLabel(quotedPath(localPath), this);
    localNote->setObjectName(QStringLiteral("lblLocalPath"));
    localNote->setTextInteractionFlags(Qt::TextSelectableByMouse);
    localNote->setIndent(24);
    rbServer = new QRadioButton(
        QStringLiteral("&PostgreSQL-Server der Praxis (mehrere Arbeitsplätze teilen die Leser)"),
        this);
    rbServer->setObjectName(QStringLiteral("rbServer"));

    edtHost = new QLineEdit(connection.host, this);
    edtHost->setObjectName(QStringLiteral("edtHost"));
    edtHost->setPlaceholderText(QStringLiteral("leer: dieser Rechner"));
    edtPort = new QSpinBox(this);
    edtPort->setObjectName(QStringLiteral("edtPort"));
    // The range has to come before the value: a QSpinBox starts with a maximum of 99 and would cut
    // 5432 down to that.
    edtPort->setRange(1, 65535);
    edtPort->setValue(connection.port);
    edtPort->setToolTip(QStringLiteral("5432 ist der Port, den PostgreSQL voreinstellt: Dann gilt "
                                       "der Port eines Dienstes oder aus PGPORT, wenn einer "
                                       "angegeben ist."));
    edtDatabase = new QLineEdit(connection.database, this);
    edtDatabase->setObjectName(QStringLiteral("edtDatabase"));
    edtUser = new QLineEdit(connection.user, this);
    edtUser->setObjectName(QStringLiteral("edtUser"));
    cmbSslMode = new QComboBox(this);
    cmbSslMode->setObjectName(QStringLiteral("cmbSslMode"));
    cmbSslMode->setToolTip(QStringLiteral("„prefer“ ist die Voreinstellung von PostgreSQL: Nennt "
                                          "ein Dienst oder PGSSLMODE eine Stufe, gilt diese."));
    // The plain mode goes along as the item's data; connection() and findData() work with it, so
    // the visible texts can change freely.
    for (const QString &mode : historySslModes())
        cmbSslMode->addItem(sslModeText(mode), mode);
    // An empty mode selects the default. One that is not in the list makes findData() return -1,
    // and the default is selected then too, so that the box does not start without a selection.
    const int sslIndex = cmbSslMode->findData(connection.sslMode.isEmpty() ? kDefaultHistorySslMode
                                                                           : connection.sslMode);
    cmbSslMode->setCurrentIndex(sslIndex >= 0 ? sslIndex
                                              : cmbSslMode->findData(kDefaultHistorySslMode));

    edtService = new QLineEdit(connection.service, this);
    edtService->setObjectName(QStringLiteral("edtService"));
    edtService->setPlaceholderText(QStringLiteral("leer: keiner"));

    auto *server = new QFormLayout;
    server->setContentsMargins(24, 0, 0, 0);
    server->addRow(QStringLiteral("&Rechner:"), edtHost);
    server->addRow(QStringLiteral("P&ort:"), edtPort);
    server->addRow(QStringLiteral("&Datenbank:"), edtDatabase);
    server->addRow(QStringLiteral("&Benutzer:"), edtUser);
    server->addRow(QStringLiteral("&Verschlüsselung (TLS):"), cmbSslMode);
    server->addRow(QStringLiteral("D&ienst (pg_service.conf):"), edtService);
    auto *passwordNote = new QLabel(
        QStringLiteral("Das Passwort wird nicht gespeichert: Tarvenau fragt beim Verbinden danach, "
                       "wenn es nicht in der Passwortdatei (~/.pgpass) von PostgreSQL steht. "
                       "Ein Dienst aus der Dienstdatei (~/.pg_service.conf) kann Rechner, Port, "
                       "Datenbank, Benutzer und Verschlüsselung angeben; ausgefüllte Felder oben "
                       "gehen ihm vor, nur Port 5432 und „prefer“ nicht: Bei ihnen entscheiden der "
                       "Dienst oder PGPORT und PGSSLMODE."),
        this);
    passwordNote->setWordWrap(true);
    passwordNote->setIndent(24);

    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // The override of accept() runs here, so the entries are checked before the window closes;
    // Cancel goes straight to QDialog::reject().
    connect(btnOk, &QPushButton::clicked, this, &THistoryDatabaseForm::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // One connection is enough: the two radio buttons share a parent and exclude each other, so
    // choosing rbLocal also toggles rbServer.
    connect(rbServer, &QRadioButton::toggled, this, &THistoryDatabaseForm::updateFields);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(rbLocal);
    layout->addWidget(localNote);
    layout->addSpacing(8);
    layout->addWidget(rbServer);
    layout->addLayout(server);
    layout->addWidget(passwordNote);
    layout->addStretch();
    layout->addLayout(buttons);

    (connection.kind == THistoryConnection::TKind::Server ? rbServer : rbLocal)->setChecked(true);
    // Needed for a local connection: rbServer was never checked then, so it sends no toggled
    // signal and the server fields would stay enabled.
    updateFields();
    resize(std::max(sizeHint().width(), 560), sizeHint().height());
}

THistoryDatabaseForm::~THistoryDatabaseForm() = default;

void THistoryDatabaseForm::updateFields()
{
    // Fields are only disabled, not cleared, so what was typed is still there when the user
    // switches to the local file and back.
    const bool server = rbServer->isChecked();
    for (QWidget *field : {static_cast<QWidget *>(edtHost), static_cast<QWidget *>(edtPort),
                           static_cast<QWidget *>(edtDatabase), static_cast<QWidget *>(edtUser),
                           static_cast<QWidget *>(cmbSslMode), static_cast<QWidget *>(edtService)})
        field->setEnabled(server);
}

THistoryConnection THistoryDatabaseForm::connection() const
{
    // Starts from the connection the window was given, so that members without a field here, such
    // as localPath, come back unchanged.
    THistoryConnection connection = FConnection;
    // A password that came in with the connection must not leave with the result.
    connection.password.clear();
    connection.kind = rbServer->isChecked() ? THistoryConnection::TKind::Server
                                            : THistoryConnection::TKind::Local;
    // The server fields are read for a local choice as well, so the server's details are kept for
    // a later switch. Spaces around the texts are dropped.
    connection.host = edtHost->text().trimmed();
    connection.port = edtPort->value();
    connection.database = edtDatabase->text().trimmed();
    connection.user = edtUser->text().trimmed();
    connection.sslMode = cmbSslMode->currentData().toString();
    connection.service = edtService->text().trimmed();
    return connection;
}

void THistoryDatabaseForm::accept()
{
    // The checks see the trimmed values, so a database name made of spaces counts as missing.
    const THistoryConnection chosen = connection();
    // A local file has nothing to check and is accepted at once.
    if (chosen.kind == THistoryConnection::TKind::Server) {
        // libpq reads its options as one line: a service's name is a plain word.
        static const QRegularExpression serviceName(QStringLiteral("^[A-Za-z0-9_.-]*$"));
        QString problem;
        QWidget *field = nullptr;
        // The pattern also matches an empty name, which means that no service is used. "praxis-1"
        // passes, "praxis 1" fails because of the space.
        if (!serviceName.match(chosen.service).hasMatch()) {
            problem = QStringLiteral("Der Name des Dienstes darf nur Buchstaben (ohne Umlaute), "
                                     "Ziffern, „_“, „.“ und „-“ enthalten.");
            // Only the first problem found is reported, in the order service, database, user.
            field = edtService;
        } else if (chosen.service.isEmpty() && chosen.database.isEmpty()) {
            // A service names them itself.
            problem = QStringLiteral("Für den PostgreSQL-Server bitte den Namen der Datenbank "
                                     "angeben (oder einen Dienst aus pg_service.conf).");
            // With a service given, neither this check nor the one for the user applies, and both
            // fields may stay empty.
            field = edtDatabase;
        } else if (chosen.service.isEmpty() && chosen.user.isEmpty()) {
            problem = QStringLiteral("Für den PostgreSQL-Server bitte den Benutzer angeben (oder "
                                     "einen Dienst aus pg_service.conf).");
            field = edtUser;
        }
        // A field is set exactly when there is a problem. Returning without QDialog::accept()
        // keeps the window open with all entries, and the cursor goes to the field in question
        // once the message has been shown.
        if (field) {
            FPrompter.showMessage(this, TPrompter::Icon::Warning, windowTitle(), problem);
            field->setFocus();
            return;
        }
    }
    QDialog::accept();
}
