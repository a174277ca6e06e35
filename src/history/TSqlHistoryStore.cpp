#include "history/TSqlHistoryStore.h"
#include "history/HistoryFiles.h"
#include "history/HistorySchema.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>

#include <algorithm>

namespace {

// SQLite's primary result codes that matter here (Qt passes them on as the
// native error code).
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteTooBig = 18;
constexpr int kSqliteConstraint = 19;
constexpr int kSqliteMismatch = 20;
constexpr int kSqliteNotADatabase = 26;

// Whoever upgrades the schema on a server holds this lock, so that two
// workstations starting at once do not both make the tables.
constexpr char kUpgradeLock[] = "SELECT pg_advisory_xact_lock(7302816154)";

// How long SQLite waits for another connection's lock before it gives up.
constexpr int kBusyTimeoutMS = 3000;

const QString kOffTail =
    QStringLiteral(" Sie bleibt, wie sie ist; der Verlauf ist bis zum nächsten "
                   "Start aus.");

// libpq reads the connect options as one string: only words it knows for TLS,
// and a service's name without blanks or quotes, can change nothing else there.
bool isSslMode(const QString &mode)
{
    static const QStringList modes = {QStringLiteral("disable"),   QStringLiteral("allow"),
                                      QStringLiteral("prefer"),    QStringLiteral("require"),
                                      QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
    return mode.isEmpty() || modes.contains(mode);
}

bool isServiceName(const QString &service)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9_.-]*$"));
    return name.match(service).hasMatch();
}

// libpq's own defaults are never passed on: a value passed beats the service
// file and PGPORT/PGSSLMODE, and without those libpq takes the same anyway.
// (The settings always held a port and a mode, chosen or not.)
constexpr int kLibpqPort = 5432;
const QString kLibpqSslMode = QStringLiteral("prefer");

// The tables in the schema that the connection makes its tables in (the first
// of its search path that exists), without the schema's name: a role's own
// schema on a shared server has its tables there, not in public.
QStringList serverTables(const QSqlDatabase &database, QSqlError *error)
{
    QSqlQuery query(database);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT tablename FROM pg_catalog.pg_tables "
                                   "WHERE schemaname = current_schema()"))) {
        *error = query.lastError();
        return {};
    }
    QStringList tables;
    while (query.next())
        tables << query.value(0).toString();
    return tables;
}

} // namespace

std::unique_ptr<THistoryStore> openHistoryStore(const THistoryConnection &connection,
                                                const QString &connectionName, THistoryFile file)
{
    auto store = std::make_unique<TSqlHistoryStore>(connection, connectionName, file);
    store->open();
    return store;
}

TSqlHistoryStore::TSqlHistoryStore(THistoryConnection connection, QString connectionName,
                                   THistoryFile file)
    : FConnection(std::move(connection)), FConnectionName(std::move(connectionName)), FFile(file)
{
    FDatabase = QSqlDatabase::addDatabase(
        isSqlite() ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), FConnectionName);
}

TSqlHistoryStore::~TSqlHistoryStore()
{
    FDatabase.close();
    FDatabase = QSqlDatabase();
    QSqlDatabase::removeDatabase(FConnectionName);
}

QString TSqlHistoryStore::databasePath() const
{
    return FConnection.localPath.isEmpty() ? defaultHistoryDatabasePath() : FConnection.localPath;
}

bool TSqlHistoryStore::open()
{
    if (FStatus.state == THistoryStatus::TState::Off)
        return false;
    if (FDatabase.isOpen())
        return true;
    if (!FDatabase.isValid()) {
        setOff(isSqlite() ? QStringLiteral("Der SQLite-Treiber von Qt fehlt (Paket "
                                           "libqt6sql6-sqlite); der Verlauf ist aus.")
                          : QStringLiteral("Der PostgreSQL-Treiber von Qt fehlt (Paket "
                                           "libqt6sql6-psql); der Verlauf ist aus."));
        return false;
    }
    if (!(isSqlite() ? openSqlite() : openServer()))
        return false;
    if (!prepareSchema())
        return false;
    succeeded();
    return true;
}

bool TSqlHistoryStore::openSqlite()
{
    const QString path = databasePath();
    const QFileInfo info(path);
    if (!info.exists() && FFile == THistoryFile::MustExist) {
        FStatus = {THistoryStatus::TState::Waiting,
                   QStringLiteral("Die Datei „%1“ des Verlaufs ist nicht da (ist das Laufwerk, "
                                  "auf dem sie liegt, nicht verbunden?). Eine neue, leere Datei "
                                  "wird nicht angelegt, solange Einträge auf sie warten.")
                       .arg(path)};
        return false;
    }
    if (!info.exists()) {
        // Made here, empty and for its owner only, before SQLite writes a byte;
        // SQLite gives its journal the file's permissions.
        if (!historyfiles::makePrivateFolder(info.path())) {
            FStatus = {THistoryStatus::TState::Waiting,
                       QStringLiteral("Der Ordner „%1“ für den Verlauf lässt sich nicht anlegen.")
                           .arg(info.path())};
            return false;
        }
        if (!historyfiles::createPrivateFile(path)) {
            FStatus = {THistoryStatus::TState::Waiting,
                       QStringLiteral("Die Datei „%1“ für den Verlauf lässt sich nicht anlegen.")
                           .arg(path)};
            return false;
        }
    } else if (!info.isFile()) {
        setOff(QStringLiteral("„%1“ ist keine Datei.").arg(path) + kOffTail);
        return false;
    }
    FDatabase.setDatabaseName(path);
    FDatabase.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMS));
    if (!FDatabase.open())
        return failed(FDatabase.lastError());
    return checkSqliteFile();
}

bool TSqlHistoryStore::checkSqliteFile()
{
    // Reads every page: a damaged file is found before anything is written to
    // it. Once: a reconnect (every few seconds while the file is locked) does
    // not read the whole file again in the background.
    if (!FFileChecked) {
        QSqlQuery check(FDatabase);
        if (!check.exec(QStringLiteral("PRAGMA quick_check")))
            return failed(check.lastError());
        if (!check.next() || check.value(0).toString() != QLatin1String("ok")) {
            setOff(QStringLiteral("Die Datei „%1“ ist beschädigt.").arg(databasePath()) + kOffTail);
            return false;
        }
        check.finish();
        FFileChecked = true;
    }
    // Deleted rows are overwritten in the file, and temporary copies (VACUUM's)
    // stay in memory.
    return runStatement(QStringLiteral("PRAGMA foreign_keys = ON")) &&
           runStatement(QStringLiteral("PRAGMA secure_delete = ON")) &&
           runStatement(QStringLiteral("PRAGMA temp_store = MEMORY"));
}

bool TSqlHistoryStore::openServer()
{
    if (!isSslMode(FConnection.sslMode) || !isServiceName(FConnection.service)) {
        setOff(QStringLiteral("Die Einstellungen der Verlaufsdatenbank sind ungültig "
                              "(TLS-Modus „%1“, Dienst „%2“); der Verlauf ist aus.")
                   .arg(FConnection.sslMode, FConnection.service));
        return false;
    }
    if (!FConnection.host.isEmpty())
        FDatabase.setHostName(FConnection.host);
    FDatabase.setPort(FConnection.port == kLibpqPort ? -1 : FConnection.port);
    FDatabase.setDatabaseName(FConnection.database);
    FDatabase.setUserName(FConnection.user);
    // Only from memory: without one, libpq reads its password or service file.
    FDatabase.setPassword(FConnection.password);
    QStringList options = {QStringLiteral("connect_timeout=5")};
    if (!FConnection.sslMode.isEmpty() && FConnection.sslMode != kLibpqSslMode)
        options << QStringLiteral("sslmode=") + FConnection.sslMode;
    if (!FConnection.service.isEmpty())
        options << QStringLiteral("service=") + FConnection.service;
    FDatabase.setConnectOptions(options.join(u';'));
    if (!FDatabase.open())
        return failed(FDatabase.lastError());
    return true;
}

int TSqlHistoryStore::readVersion(bool *ok)
{
    *ok = false;
    QSqlQuery query(FDatabase);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT version FROM history_schema"))) {
        failed(query.lastError());
        return 0;
    }
    if (!query.next()) {
        setOff(QStringLiteral("Die Verlaufsdatenbank „%1“ trägt keine Versionsnummer.")
                   .arg(databasePath()) +
               kOffTail);
        return 0;
    }
    *ok = true;
    return query.value(0).toInt();
}

bool TSqlHistoryStore::prepareSchema()
{
    const QString place =
        isSqlite() ? databasePath()
                   : QStringLiteral("%1 auf %2")
                         .arg(FConnection.database, FConnection.host.isEmpty()
                                                        ? QStringLiteral("diesem Rechner")
                                                        : FConnection.host);
    const auto versionNow = [&](bool *ok) {
        QSqlError error;
        const QStringList tables =
            isSqlite() ? FDatabase.tables() : serverTables(FDatabase, &error);
        if (error.isValid()) {
            *ok = false;
            failed(error);
            return 0;
        }
        if (tables.contains(QString::fromLatin1(historyschema::kVersionTable)))
            return readVersion(ok);
        *ok = true;
        const QStringList ours = historyschema::historyTables();
        const bool foreign =
            isSqlite() ? !tables.isEmpty()
                       : std::any_of(ours.begin(), ours.end(),
                                     [&](const QString &table) { return tables.contains(table); });
        if (foreign) {
            setOff(QStringLiteral("„%1“ ist keine Verlaufsdatenbank von Tarvenau.").arg(place) +
                   kOffTail);
            *ok = false;
        }
        return 0;
    };
    const auto tooNew = [&](int version) {
        setOff(QStringLiteral("Die Verlaufsdatenbank „%1“ stammt aus einer neueren Version von "
                              "Tarvenau (Datenbankversion %2, dieses Programm kennt bis %3).")
                   .arg(place)
                   .arg(version)
                   .arg(historyschema::kCurrentVersion) +
               kOffTail);
        return false;
    };

    bool ok = false;
    int version = versionNow(&ok);
    if (!ok)
        return false;
    if (version > historyschema::kCurrentVersion)
        return tooNew(version);
    if (version == historyschema::kCurrentVersion)
        return true;

    // Upgrade in one transaction, looking again once it holds the lock: another
    // workstation may have done it meanwhile.
    if (!begin())
        return false;
    if (!isSqlite() && !runStatement(QString::fromLatin1(kUpgradeLock)))
        return false;
    version = versionNow(&ok);
    if (!ok || version > historyschema::kCurrentVersion) {
        rollback();
        return ok ? tooNew(version) : false;
    }
    QStringList statements;
    if (version == 0) {
        statements = historyschema::firstVersionStatements();
        version = 1;
    }
    for (; version < historyschema::kCurrentVersion; ++version)
        statements += historyschema::upgradeStatements(version);
    for (const QString &statement : statements) {
        if (!runStatement(statement)) {
            rollback();
            return false;
        }
    }
    return commit();
}

bool TSqlHistoryStore::begin()
{
    // SQLite: take the write lock at once, not at the first write, so that two
    // connections never both read and then both wait to write.
    return runStatement(isSqlite() ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
}

bool TSqlHistoryStore::commit()
{
    if (runStatement(QStringLiteral("COMMIT")))
        return true;
    rollback();
    return false;
}

void TSqlHistoryStore::rollback()
{
    if (FDatabase.isOpen())
        QSqlQuery(FDatabase).exec(QStringLiteral("ROLLBACK"));
}

bool TSqlHistoryStore::beginBatch()
{
    if (!open() || !begin())
        return false;
    FInBatch = true;
    return true;
}

bool TSqlHistoryStore::commitBatch()
{
    FInBatch = false;
    return commit();
}

void TSqlHistoryStore::rollbackBatch()
{
    FInBatch = false;
    rollback();
}

bool TSqlHistoryStore::run(QSqlQuery &query)
{
    if (query.exec())
        return true;
    return failed(query.lastError());
}

bool TSqlHistoryStore::runStatement(const QString &statement)
{
    QSqlQuery query(FDatabase);
    if (query.exec(statement))
        return true;
    return failed(query.lastError());
}

bool TSqlHistoryStore::failed(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    if (isSqlite()) {
        const int primary = code.toInt() & 0xff;
        if (primary == kSqliteCorrupt || primary == kSqliteNotADatabase) {
            setOff(QStringLiteral("Die Datei „%1“ ist beschädigt oder keine Verlaufsdatenbank "
                                  "von Tarvenau.")
                       .arg(databasePath()) +
                   kOffTail);
            return false;
        }
        if (primary == kSqliteConstraint || primary == kSqliteMismatch || primary == kSqliteTooBig)
            return refuse(QStringLiteral("Die Verlaufsdatenbank nimmt den Eintrag nicht an: %1")
                              .arg(error.text()));
    } else if (code.startsWith(QLatin1String("23")) || code.startsWith(QLatin1String("22"))) {
        // Integrity and data errors: the entry, not the connection.
        return refuse(QStringLiteral("Die Verlaufsdatenbank nimmt den Eintrag nicht an: %1")
                          .arg(error.text()));
    }
    FStatus = {THistoryStatus::TState::Waiting,
               QStringLiteral("Die Verlaufsdatenbank ist nicht erreichbar: %1").arg(error.text())};
    FInBatch = false;
    FDatabase.close();
    return false;
}

bool TSqlHistoryStore::refuse(const QString &message)
{
    FStatus = {THistoryStatus::TState::Ready, message};
    return false;
}

void TSqlHistoryStore::succeeded()
{
    FStatus = {};
}

void TSqlHistoryStore::setOff(const QString &message)
{
    FStatus = {THistoryStatus::TState::Off, message};
    FInBatch = false;
    FDatabase.close();
}
