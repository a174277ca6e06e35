/*
 * Turns readers, sessions and flashes into SQL rows and back, with statements written so that
 * SQLite and PostgreSQL both take them. The public calls here connect through open() before their
 * first statement, send prepared statements through run(), which records a failure, and end a good
 * call with succeeded(). Reads answer a failure with an empty list, so only status() tells it
 * apart from a history without rows. Sessions and flashes are written as upserts: the same entry
 * may come again and replaces its row instead of adding one. Columns are matched to fields by
 * position, so a SELECT and the code reading it, or an INSERT and its bindings, have to change
 * together.
 */
#include "history/HistoryNumbers.h"
#include "history/TSqlHistoryStore.h"

#include <QCollator>
#include <QHash>
#include <QSqlQuery>

#include <algorithm>

// Reading and writing the rows; connecting, the schema and the errors are in
// TSqlHistoryStore.cpp.

namespace {

// An invalid time is stored as NULL and not as 0, which would be the start of 1970. The NULL still
// carries the 64-bit integer type, so the driver binds it like a real time.
QVariant timeValue(const QDateTime &time)
{
    return time.isValid() ? QVariant(time.toMSecsSinceEpoch())
                          : QVariant(QMetaType::fromType<qlonglong>());
}

// Local times from the stored UTC milliseconds without asking the time zone
// for each of thousands of rows: the offset is looked up once per quarter hour,
// the finest step at which zones change it.
class TLocalTimes
{
public:
    // The result carries a fixed offset from UTC instead of the local time zone. It shows the
    // right clock time for its own moment, but adding days or months to it will not follow a
    // change to or from summer time.
    QDateTime at(const QVariant &value)
    {
        if (value.isNull())
            return {};
        const qint64 ms = value.toLongLong();
        constexpr qint64 kQuarterMS = 15 * 60 * 1000;
        // C++ division rounds towards zero, so times before 1970 need one less to land in the
        // quarter that contains them. For -1 ms the quotient is 0 and the remainder -1, which
        // gives quarter -1, beginning at -900000 ms; 1000000 ms gives quarter 1, beginning at
        // 900000 ms.
        const qint64 quarter = ms / kQuarterMS - (ms % kQuarterMS < 0 ? 1 : 0);
        auto offset = FOffsets.constFind(quarter);
        if (offset == FOffsets.cend()) {
            // The offset is taken at the beginning of the quarter, so it does not depend on which
            // row of that quarter happens to come first.
            offset = FOffsets.insert(
                quarter, QDateTime::fromMSecsSinceEpoch(quarter * kQuarterMS).offsetFromUtc());
        }
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, *offset);
    }

private:
    // Quarter hours since 1970 in UTC to the local offset in seconds, for example 7200 at two
    // hours ahead. It lives as long as the object, which is one reading of flashes, so a changed
    // time zone setting counts from the next reading on.
    QHash<qint64, int> FOffsets;
};

// The counterpart of timeValue() for the few times of readers and sessions: NULL becomes an
// invalid time, and the time zone is asked for each value.
QDateTime timeFrom(const QVariant &value)
{
    return value.isNull() ? QDateTime() : QDateTime::fromMSecsSinceEpoch(value.toLongLong());
}

// Keeps "not known" apart from a count of 0: an empty optional becomes an integer NULL, which
// optionalInt() turns back into an empty optional.
QVariant optionalValue(const std::optional<int> &value)
{
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<int>());
}

// The null check has to come first, because toInt() on a NULL gives 0 and would pass for a counted
// value.
std::optional<int> optionalInt(const QVariant &value)
{
    return value.isNull() ? std::nullopt : std::optional<int>(value.toInt());
}

// The order is the contract with readFlashes(), which reads the columns as 0 to 14; a new column
// goes at the end or shifts the numbers there. The prefix f. is needed in the join of
// readerFlashes(), since sessions has list_file, frame_locked and cut_short as well and the bare
// names would be ambiguous.
const QString kFlashColumns = QStringLiteral(
    "f.session_id, f.exercise_flash, f.shown_at, f.word, f.list_file, f.requested_ms, "
    "f.on_screen_ms, f.confirmed_by, f.frames_planned, f.frames_shown, f.frame_locked, "
    "f.priorities_raised, f.cut_short, f.mark, f.did_not_fit");

} // namespace

// The counts and the last start are subqueries instead of joins, so a reader without sessions
// still gets a row, with 0, 0 and a NULL that becomes an invalid time. The sorting is done here
// and not in SQL, so that names follow the collator and not the database's own order.
std::vector<THistoryReader> TSqlHistoryStore::readers()
{
    if (!open())
        return {};
    QSqlQuery query(FDatabase);
    // The rows are walked once from front to back, so the driver need not keep those already read.
    // It has to be set before the query runs.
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
                  // Readers with a session come before those without, then the latest session
                  // first, then the name, then the id. With Anna last seen on Monday, Ben on
                  // Tuesday and Carl without a session the list is Ben, Anna, Carl. The id settles
                  // equal names, so the order stays the same from call to call.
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

// The return value says whether the question could be answered, *exists what the answer is; on
// false *exists is left untouched. It expects an open connection, as does nameTaken().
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

// The reader's own id is left out of the search, so adding a reader again or renaming one to the
// name it already has does not collide with its own row.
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

// Checks the entry before connecting, so an empty name or id is turned down even while the
// database cannot be reached. The trimmed name is the one compared and stored, so " Anna " and
// "Anna" count as the same.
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
    // created_at is missing from the update part on purpose of the retry: the second time only the
    // name changes, and the reader keeps the time of the first insert.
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
    // An UPDATE that finds no row is no error for the database, so a missing reader shows only in
    // the count. Both databases count matched rows, changed or not: storing the same name again
    // gives 1 and passes.
    if (query.numRowsAffected() == 0)
        return refuse(QStringLiteral("Diesen Leser gibt es im Verlauf nicht (mehr)."));
    succeeded();
    return true;
}

// Removes the reader with all sessions and flashes in one transaction, so a failure on the way
// leaves the history as it was. An id that is not there deletes nothing and still returns true.
bool TSqlHistoryStore::deleteReader(const QString &readerId)
{
    if (!open() || !begin())
        return false;
    // The order matters: flashes are found through their sessions, so once the sessions were gone
    // the first statement would match nothing and the flashes would stay behind.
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
    // The commit has to come before VACUUM, which SQLite refuses inside a transaction.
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

// Lists the sessions oldest first, with the id deciding between equal starts; readerFlashes() uses
// the same order, so both lists run in step.
std::vector<THistorySession> TSqlHistoryStore::sessions(const QString &readerId)
{
    if (!open())
        return {};
    QSqlQuery query(FDatabase);
    query.setForwardOnly(true);
    // Without the working state: the window and the report never show it, and
    // its nineteen columns would slow every opening (workingState() reads it).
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
        // Without the check a NULL would be read as a threshold of 0 ms; this way the field stays
        // unset.
        if (!query.value(13).isNull())
            session.thresholdMS = query.value(13).toDouble();
        sessions.push_back(std::move(session));
    }
    succeeded();
    return sessions;
}

// Expects a query that has run with kFlashColumns and still stands before its first row. It also
// reports the success for flashes() and readerFlashes(), which return its result directly.
std::vector<THistoryFlash> TSqlHistoryStore::readFlashes(QSqlQuery &query)
{
    std::vector<THistoryFlash> flashes;
    TLocalTimes times;
    while (query.next()) {
        THistoryFlash flash;
        flash.sessionId = query.value(0).toString();
        // The number is kept in a signed 64-bit column, which is why the writers cast it to
        // qlonglong; below 2^63 it comes back unchanged.
        flash.exerciseFlash = query.value(1).toULongLong();
        flash.shownAt = times.at(query.value(2));
        flash.word = query.value(3).toString();
        flash.listFile = query.value(4).toString();
        flash.requestedMS = query.value(5).toInt();
        flash.onScreenMS = query.value(6).toDouble();
        flash.confirmedBy = flashConfirmationFromNumber(query.value(7).toInt());
        flash.framesPlanned = optionalInt(query.value(8));
        flash.framesShown = optionalInt(query.value(9));
        flash.frameLocked = query.value(10).toInt() != 0;
        flash.prioritiesRaised = query.value(11).toInt() != 0;
        flash.cutShort = query.value(12).toInt() != 0;
        flash.mark = readingMarkFromNumber(query.value(13).toInt());
        flash.didNotFit = query.value(14).toInt() != 0;
        flashes.push_back(std::move(flash));
    }
    succeeded();
    return flashes;
}

// An unknown session gives an empty list and counts as a success. Only the constant column list is
// put into the text with arg(); the id is bound as a value.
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

// Sorting by s.id after the start keeps sessions together that began in the same millisecond.
// Without it flash 1 of both would come first, then flash 2 of both, and the two sessions would be
// mixed.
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

// Inserts the session or updates the row with its id. The reader is looked up first, so that a
// deleted one gives a clear message. The update part leaves out reader_id: a session stays with
// the reader it was first written for.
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
    // An entry without a working state (an earlier version's, waiting in its
    // file) leaves the one the session has. Made once: a running session is
    // written again after every word.
    static const QString statement = [] {
        const QStringList &state = workingStateColumnNames();
        QStringList keepState;
        // excluded is the incoming row, sessions the stored one. With 40 stored, an incoming NULL
        // keeps 40 and an incoming 45 replaces it. This works column by column, so a single NULL
        // inside a given state also keeps the stored value, and a value once stored cannot be
        // cleared this way.
        for (const QString &column : state)
            keepState << QStringLiteral("%1 = COALESCE(excluded.%1, sessions.%1)").arg(column);
        // Fourteen fixed columns, then those of the working state. The repeated ", ?" brings its
        // own comma and follows the fourteenth placeholder directly, so the number of placeholders
        // follows the list of names; two names would make sixteen.
        return QStringLiteral("INSERT INTO sessions (id, reader_id, start_at, end_at, list_file, "
                              "display_time_start_ms, display_time_end_ms, frame_locked, "
                              "adapt_display_time, shown, right_count, wrong_count, cut_short, "
                              "threshold_ms, %1) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?%2) "
                              "ON CONFLICT (id) DO UPDATE SET start_at = excluded.start_at, "
                              "end_at = excluded.end_at, list_file = excluded.list_file, "
                              "display_time_start_ms = excluded.display_time_start_ms, "
                              "display_time_end_ms = excluded.display_time_end_ms, "
                              "frame_locked = excluded.frame_locked, "
                              "adapt_display_time = excluded.adapt_display_time, "
                              "shown = excluded.shown, right_count = excluded.right_count, "
                              "wrong_count = excluded.wrong_count, cut_short = excluded.cut_short, "
                              "threshold_ms = excluded.threshold_ms, %3")
            .arg(state.join(QStringLiteral(", ")), QStringLiteral(", ?").repeated(state.size()),
                 keepState.join(QStringLiteral(", ")));
    }();
    QSqlQuery query(FDatabase);
    query.prepare(statement);
    query.addBindValue(session.id);
    query.addBindValue(session.readerId);
    // A session is always written with its start.
    query.addBindValue(session.start.isValid() ? session.start.toMSecsSinceEpoch()
                                               : QDateTime::currentMSecsSinceEpoch());
    query.addBindValue(timeValue(session.end));
    query.addBindValue(session.listFile);
    query.addBindValue(session.displayTimeAtStartMS);
    query.addBindValue(session.displayTimeAtEndMS);
    // Flags are stored as the integers 0 and 1, and the readers test for != 0.
    query.addBindValue(int(session.frameLocked));
    query.addBindValue(int(session.adaptDisplayTime));
    query.addBindValue(qlonglong(session.shown));
    query.addBindValue(qlonglong(session.right));
    query.addBindValue(qlonglong(session.wrong));
    query.addBindValue(qlonglong(session.cutShort));
    // Unlike the working state, the threshold is taken over as it comes: writing the session again
    // without one sets the column back to NULL.
    query.addBindValue(session.thresholdMS ? QVariant(*session.thresholdMS)
                                           : QVariant(QMetaType::fromType<double>()));
    // Has to stay after the fourteen values above, because bindings are matched by position and
    // the state's columns come last in the statement.
    bindWorkingState(query, session.workingState);
    if (!run(query))
        return false;
    succeeded();
    return true;
}

// Session and flash number together are the key, so writing the same flash again replaces all its
// other columns. That includes the mark: a flash written again after writeMark() must carry the
// new mark, or the older one comes back.
bool TSqlHistoryStore::writeFlash(const THistoryFlash &flash)
{
    if (!open())
        return false;
    QSqlQuery query(FDatabase);
    query.prepare(QStringLiteral(
        "INSERT INTO flashes (session_id, exercise_flash, shown_at, word, list_file, "
        "requested_ms, on_screen_ms, confirmed_by, frames_planned, frames_shown, frame_locked, "
        "priorities_raised, cut_short, mark, did_not_fit) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT (session_id, exercise_flash) DO UPDATE SET shown_at = excluded.shown_at, "
        "word = excluded.word, list_file = excluded.list_file, "
        "requested_ms = excluded.requested_ms, on_screen_ms = excluded.on_screen_ms, "
        "confirmed_by = excluded.confirmed_by, frames_planned = excluded.frames_planned, "
        "frames_shown = excluded.frames_shown, frame_locked = excluded.frame_locked, "
        "priorities_raised = excluded.priorities_raised, cut_short = excluded.cut_short, "
        "mark = excluded.mark, did_not_fit = excluded.did_not_fit"));
    query.addBindValue(flash.sessionId);
    query.addBindValue(qlonglong(flash.exerciseFlash));
    query.addBindValue(timeValue(flash.shownAt));
    query.addBindValue(flash.word);
    query.addBindValue(flash.listFile);
    query.addBindValue(flash.requestedMS);
    query.addBindValue(flash.onScreenMS);
    // The enum's number goes into the database and is read back through
    // flashConfirmationFromNumber(), as the mark is through readingMarkFromNumber(). Renumbering
    // either enum would change the meaning of rows already stored.
    query.addBindValue(int(flash.confirmedBy));
    query.addBindValue(optionalValue(flash.framesPlanned));
    query.addBindValue(optionalValue(flash.framesShown));
    query.addBindValue(int(flash.frameLocked));
    query.addBindValue(int(flash.prioritiesRaised));
    query.addBindValue(int(flash.cutShort));
    query.addBindValue(int(flash.mark));
    query.addBindValue(int(flash.didNotFit));
    if (!run(query))
        return false;
    succeeded();
    return true;
}

// Changes only the mark of a flash already written and does not insert one, so writeFlash() for it
// has to come first.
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
    // Zero rows means that no flash has this key. Setting the mark it already has still matches
    // one row and succeeds.
    if (query.numRowsAffected() == 0)
        return refuse(QStringLiteral("Diesen Blitz gibt es im Verlauf nicht."));
    succeeded();
    return true;
}
