#include "history/TSqlHistoryStore.h"
#include "history/HistoryFiles.h"
#include "history/HistorySchema.h"

#include <QCollator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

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

QVariant timeValue(const QDateTime &time)
{
    return time.isValid() ? QVariant(time.toMSecsSinceEpoch())
                          : QVariant(QMetaType::fromType<qlonglong>());
}

QDateTime timeFrom(const QVariant &value)
{
    return value.isNull() ? QDateTime() : QDateTime::fromMSecsSinceEpoch(value.toLongLong());
}

QVariant optionalValue(const std::optional<int> &value)
{
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<int>());
}

std::optional<int> optionalInt(const QVariant &value)
{
    return value.isNull() ? std::nullopt : std::optional<int>(value.toInt());
}

TReadingMark markFrom(int value)
{
    switch (value) {
    case int(TReadingMark::Right):
        return TReadingMark::Right;
    case int(TReadingMark::Wrong):
        return TReadingMark::Wrong;
    default:
        return TReadingMark::None;
    }
}

TFlashConfirmation confirmationFrom(int value)
{
    switch (value) {
    case int(TFlashConfirmation::DisplayServer):
        return TFlashConfirmation::DisplayServer;
    case int(TFlashConfirmation::Screen):
        return TFlashConfirmation::Screen;
    default:
        return TFlashConfirmation::None;
    }
}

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

const QString kFlashColumns = QStringLiteral(
    "f.session_id, f.exercise_flash, f.shown_at, f.word, f.list_file, f.requested_ms, "
    "f.on_screen_ms, f.confirmed_by, f.frames_planned, f.frames_shown, f.frame_locked, "
    "f.priorities_raised, f.cut_short, f.mark");

} // namespace

std::unique_ptr<THistoryStore> openHistoryStore(const THistoryConnection &connection,
                                                const QString &connectionName)
{
    auto store = std::make_unique<TSqlHistoryStore>(connection, connectionName);
    store->open();
    return store;
}

TSqlHistoryStore::TSqlHistoryStore(THistoryConnection connection, QString connectionName)
    : FConnection(std::move(connection)), FConnectionName(std::move(connectionName))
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
    // Reads every page: a damaged file is found before anything is written to it.
    QSqlQuery check(FDatabase);
    if (!check.exec(QStringLiteral("PRAGMA quick_check")))
        return failed(check.lastError());
    if (!check.next() || check.value(0).toString() != QLatin1String("ok")) {
        setOff(QStringLiteral("Die Datei „%1“ ist beschädigt.").arg(databasePath()) + kOffTail);
        return false;
    }
    check.finish();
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
    FDatabase.setPort(FConnection.port);
    FDatabase.setDatabaseName(FConnection.database);
    FDatabase.setUserName(FConnection.user);
    // Only from memory: without one, libpq reads its password or service file.
    FDatabase.setPassword(FConnection.password);
    QStringList options = {QStringLiteral("connect_timeout=5")};
    if (!FConnection.sslMode.isEmpty())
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
                   : QStringLiteral("%1 auf %2").arg(FConnection.database, FConnection.host);
    const auto versionNow = [&](bool *ok) {
        const QStringList tables = FDatabase.tables();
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

std::vector<THistoryReader> TSqlHistoryStore::readers()
{
    if (!open())
        return {};
    QSqlQuery query(FDatabase);
    query.setForwardOnly(true);
    query.prepare(
        QStringLiteral("SELECT r.id, r.name, "
                       "(SELECT COUNT(*) FROM sessions s WHERE s.reader_id = r.id), "
                       "(SELECT COUNT(*) FROM flashes f JOIN sessions s ON s.id = f.session_id "
                       "WHERE s.reader_id = r.id), "
                       "(SELECT MAX(s.start_at) FROM sessions s WHERE s.reader_id = r.id) "
                       "FROM readers r"));
    if (!run(query))
        return {};
    std::vector<THistoryReader> readers;
    while (query.next()) {
        THistoryReader reader;
        reader.id = query.value(0).toString();
        reader.name = query.value(1).toString();
        reader.sessions = query.value(2).toInt();
        reader.flashes = query.value(3).toLongLong();
        reader.lastSessionStart = timeFrom(query.value(4));
        readers.push_back(std::move(reader));
    }
    QCollator collator;
    std::sort(readers.begin(), readers.end(),
              [&](const THistoryReader &a, const THistoryReader &b) {
                  if (a.lastSessionStart.isValid() != b.lastSessionStart.isValid())
                      return a.lastSessionStart.isValid();
                  if (a.lastSessionStart != b.lastSessionStart)
                      return a.lastSessionStart > b.lastSessionStart;
                  const int byName = collator.compare(a.name, b.name);
                  return byName != 0 ? byName < 0 : a.id < b.id;
              });
    succeeded();
    return readers;
}

bool TSqlHistoryStore::readerExists(const QString &readerId, bool *exists)
{
    QSqlQuery query(FDatabase);
    query.prepare(QStringLiteral("SELECT 1 FROM readers WHERE id = ?"));
    query.addBindValue(readerId);
    if (!run(query))
        return false;
    *exists = query.next();
    return true;
}

bool TSqlHistoryStore::nameTaken(const QString &name, const QString &exceptReaderId, bool *taken)
{
    QSqlQuery query(FDatabase);
    query.prepare(QStringLiteral("SELECT 1 FROM readers WHERE name = ? AND id <> ?"));
    query.addBindValue(name);
    query.addBindValue(exceptReaderId);
    if (!run(query))
        return false;
    *taken = query.next();
    return true;
}

bool TSqlHistoryStore::addReader(const THistoryReader &reader)
{
    const QString name = reader.name.trimmed();
    if (name.isEmpty())
        return refuse(QStringLiteral("Bitte einen Namen oder ein Kürzel für den Leser eingeben."));
    if (reader.id.isEmpty())
        return refuse(QStringLiteral("Dem Leser fehlt seine Kennung."));
    if (!open())
        return false;
    bool taken = false;
    if (!nameTaken(name, reader.id, &taken))
        return false;
    if (taken)
        return refuse(QStringLiteral("Einen Leser „%1“ gibt es schon. Bitte einen anderen Namen "
                                     "wählen.")
                          .arg(name));
    // Added twice (a retry) it is there once, with the name it was given last.
    QSqlQuery query(FDatabase);
    query.prepare(QStringLiteral("INSERT INTO readers (id, name, created_at) VALUES (?, ?, ?) "
                                 "ON CONFLICT (id) DO UPDATE SET name = excluded.name"));
    query.addBindValue(reader.id);
    query.addBindValue(name);
    query.addBindValue(QDateTime::currentMSecsSinceEpoch());
    if (!run(query))
        return false;
    succeeded();
    return true;
}

bool TSqlHistoryStore::renameReader(const QString &readerId, const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return refuse(QStringLiteral("Bitte einen Namen oder ein Kürzel für den Leser eingeben."));
    if (!open())
        return false;
    bool taken = false;
    if (!nameTaken(trimmed, readerId, &taken))
        return false;
    if (taken)
        return refuse(QStringLiteral("Einen Leser „%1“ gibt es schon. Bitte einen anderen Namen "
                                     "wählen.")
                          .arg(trimmed));
    QSqlQuery query(FDatabase);
    query.prepare(QStringLiteral("UPDATE readers SET name = ? WHERE id = ?"));
    query.addBindValue(trimmed);
    query.addBindValue(readerId);
    if (!run(query))
        return false;
    if (query.numRowsAffected() == 0)
        return refuse(QStringLiteral("Diesen Leser gibt es im Verlauf nicht (mehr)."));
    succeeded();
    return true;
}

bool TSqlHistoryStore::deleteReader(const QString &readerId)
{
    if (!open() || !begin())
        return false;
    const QStringList statements = {
        QStringLiteral("DELETE FROM flashes WHERE session_id IN "
                       "(SELECT id FROM sessions WHERE reader_id = ?)"),
        QStringLiteral("DELETE FROM sessions WHERE reader_id = ?"),
        QStringLiteral("DELETE FROM readers WHERE id = ?"),
    };
    for (const QString &statement : statements) {
        QSqlQuery query(FDatabase);
        query.prepare(statement);
        query.addBindValue(readerId);
        if (!run(query)) {
            rollback();
            return false;
        }
    }
    if (!commit())
        return false;
    if (isSqlite()) {
        // secure_delete has overwritten the rows; VACUUM gives the freed pages
        // back, so that the file keeps no trace of them. Should it fail (another
        // connection reads just now), the rows are overwritten all the same.
        QSqlQuery(FDatabase).exec(QStringLiteral("VACUUM"));
    }
    succeeded();
    return true;
}

std::vector<THistorySession> TSqlHistoryStore::sessions(const QString &readerId)
{
    if (!open())
        return {};
    QSqlQuery query(FDatabase);
    query.setForwardOnly(true);
    query.prepare(
        QStringLiteral("SELECT id, reader_id, start_at, end_at, list_file, display_time_start_ms, "
                       "display_time_end_ms, frame_locked, adapt_display_time, shown, right_count, "
                       "wrong_count, cut_short, threshold_ms FROM sessions WHERE reader_id = ? "
                       "ORDER BY start_at, id"));
    query.addBindValue(readerId);
    if (!run(query))
        return {};
    std::vector<THistorySession> sessions;
    while (query.next()) {
        THistorySession session;
        session.id = query.value(0).toString();
        session.readerId = query.value(1).toString();
        session.start = timeFrom(query.value(2));
        session.end = timeFrom(query.value(3));
        session.listFile = query.value(4).toString();
        session.displayTimeAtStartMS = query.value(5).toInt();
        session.displayTimeAtEndMS = query.value(6).toInt();
        session.frameLocked = query.value(7).toInt() != 0;
        session.adaptDisplayTime = query.value(8).toInt() != 0;
        session.shown = query.value(9).toLongLong();
        session.right = query.value(10).toLongLong();
        session.wrong = query.value(11).toLongLong();
        session.cutShort = query.value(12).toLongLong();
        if (!query.value(13).isNull())
            session.thresholdMS = query.value(13).toDouble();
        sessions.push_back(std::move(session));
    }
    succeeded();
    return sessions;
}

std::vector<THistoryFlash> TSqlHistoryStore::readFlashes(QSqlQuery &query)
{
    std::vector<THistoryFlash> flashes;
    while (query.next()) {
        THistoryFlash flash;
        flash.sessionId = query.value(0).toString();
        flash.exerciseFlash = query.value(1).toULongLong();
        flash.shownAt = timeFrom(query.value(2));
        flash.word = query.value(3).toString();
        flash.listFile = query.value(4).toString();
        flash.requestedMS = query.value(5).toInt();
        flash.onScreenMS = query.value(6).toDouble();
        flash.confirmedBy = confirmationFrom(query.value(7).toInt());
        flash.framesPlanned = optionalInt(query.value(8));
        flash.framesShown = optionalInt(query.value(9));
        flash.frameLocked = query.value(10).toInt() != 0;
        flash.prioritiesRaised = query.value(11).toInt() != 0;
        flash.cutShort = query.value(12).toInt() != 0;
        flash.mark = markFrom(query.value(13).toInt());
        flashes.push_back(std::move(flash));
    }
    succeeded();
    return flashes;
}

std::vector<THistoryFlash> TSqlHistoryStore::flashes(const QString &sessionId)
{
    if (!open())
        return {};
    QSqlQuery query(FDatabase);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT %1 FROM flashes f WHERE f.session_id = ? "
                                 "ORDER BY f.exercise_flash")
                      .arg(kFlashColumns));
    query.addBindValue(sessionId);
    if (!run(query))
        return {};
    return readFlashes(query);
}

std::vector<THistoryFlash> TSqlHistoryStore::readerFlashes(const QString &readerId)
{
    if (!open())
        return {};
    QSqlQuery query(FDatabase);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT %1 FROM flashes f JOIN sessions s ON s.id = f.session_id "
                                 "WHERE s.reader_id = ? "
                                 "ORDER BY s.start_at, s.id, f.exercise_flash")
                      .arg(kFlashColumns));
    query.addBindValue(readerId);
    if (!run(query))
        return {};
    return readFlashes(query);
}

bool TSqlHistoryStore::writeSession(const THistorySession &session)
{
    if (session.id.isEmpty())
        return refuse(QStringLiteral("Der Sitzung fehlt ihre Kennung."));
    if (!open())
        return false;
    bool exists = false;
    if (!readerExists(session.readerId, &exists))
        return false;
    if (!exists)
        return refuse(QStringLiteral("Diesen Leser gibt es im Verlauf nicht (mehr)."));
    QSqlQuery query(FDatabase);
    query.prepare(QStringLiteral(
        "INSERT INTO sessions (id, reader_id, start_at, end_at, list_file, "
        "display_time_start_ms, display_time_end_ms, frame_locked, adapt_display_time, shown, "
        "right_count, wrong_count, cut_short, threshold_ms) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT (id) DO UPDATE SET start_at = excluded.start_at, end_at = excluded.end_at, "
        "list_file = excluded.list_file, display_time_start_ms = excluded.display_time_start_ms, "
        "display_time_end_ms = excluded.display_time_end_ms, "
        "frame_locked = excluded.frame_locked, adapt_display_time = excluded.adapt_display_time, "
        "shown = excluded.shown, right_count = excluded.right_count, "
        "wrong_count = excluded.wrong_count, cut_short = excluded.cut_short, "
        "threshold_ms = excluded.threshold_ms"));
    query.addBindValue(session.id);
    query.addBindValue(session.readerId);
    // A session is always written with its start.
    query.addBindValue(session.start.isValid() ? session.start.toMSecsSinceEpoch()
                                               : QDateTime::currentMSecsSinceEpoch());
    query.addBindValue(timeValue(session.end));
    query.addBindValue(session.listFile);
    query.addBindValue(session.displayTimeAtStartMS);
    query.addBindValue(session.displayTimeAtEndMS);
    query.addBindValue(int(session.frameLocked));
    query.addBindValue(int(session.adaptDisplayTime));
    query.addBindValue(qlonglong(session.shown));
    query.addBindValue(qlonglong(session.right));
    query.addBindValue(qlonglong(session.wrong));
    query.addBindValue(qlonglong(session.cutShort));
    query.addBindValue(session.thresholdMS ? QVariant(*session.thresholdMS)
                                           : QVariant(QMetaType::fromType<double>()));
    if (!run(query))
        return false;
    succeeded();
    return true;
}

bool TSqlHistoryStore::writeFlash(const THistoryFlash &flash)
{
    if (!open())
        return false;
    QSqlQuery query(FDatabase);
    query.prepare(QStringLiteral(
        "INSERT INTO flashes (session_id, exercise_flash, shown_at, word, list_file, "
        "requested_ms, on_screen_ms, confirmed_by, frames_planned, frames_shown, frame_locked, "
        "priorities_raised, cut_short, mark) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT (session_id, exercise_flash) DO UPDATE SET shown_at = excluded.shown_at, "
        "word = excluded.word, list_file = excluded.list_file, "
        "requested_ms = excluded.requested_ms, on_screen_ms = excluded.on_screen_ms, "
        "confirmed_by = excluded.confirmed_by, frames_planned = excluded.frames_planned, "
        "frames_shown = excluded.frames_shown, frame_locked = excluded.frame_locked, "
        "priorities_raised = excluded.priorities_raised, cut_short = excluded.cut_short, "
        "mark = excluded.mark"));
    query.addBindValue(flash.sessionId);
    query.addBindValue(qlonglong(flash.exerciseFlash));
    query.addBindValue(timeValue(flash.shownAt));
    query.addBindValue(flash.word);
    query.addBindValue(flash.listFile);
    query.addBindValue(flash.requestedMS);
    query.addBindValue(flash.onScreenMS);
    query.addBindValue(int(flash.confirmedBy));
    query.addBindValue(optionalValue(flash.framesPlanned));
    query.addBindValue(optionalValue(flash.framesShown));
    query.addBindValue(int(flash.frameLocked));
    query.addBindValue(int(flash.prioritiesRaised));
    query.addBindValue(int(flash.cutShort));
    query.addBindValue(int(flash.mark));
    if (!run(query))
        return false;
    succeeded();
    return true;
}

bool TSqlHistoryStore::writeMark(const QString &sessionId, std::uint64_t exerciseFlash,
                                 TReadingMark mark)
{
    if (!open())
        return false;
    QSqlQuery query(FDatabase);
    query.prepare(
        QStringLiteral("UPDATE flashes SET mark = ? WHERE session_id = ? AND exercise_flash = ?"));
    query.addBindValue(int(mark));
    query.addBindValue(sessionId);
    query.addBindValue(qlonglong(exerciseFlash));
    if (!run(query))
        return false;
    if (query.numRowsAffected() == 0)
        return refuse(QStringLiteral("Diesen Blitz gibt es im Verlauf nicht."));
    succeeded();
    return true;
}
