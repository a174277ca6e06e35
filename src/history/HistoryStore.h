#pragma once

// A reader's history across sessions: readers, their sessions and every flash
// of a session with its mark, kept in a database that outlives the run. No
// window here: the dialogs and the history window read it, the main window hands
// the writer what its record already knows.

#include "core/FlashRecord.h"
#include "core/Presentation.h"
#include "core/ReadingMark.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// Where the history lives: the local file, or a practice's PostgreSQL server.
struct THistoryConnection
{
    enum class TKind
    {
        Local,
        Server
    };
    TKind kind = TKind::Local;
    // The local database file; empty: the user's data folder.
    QString localPath;
    QString host;
    // libpq's default 5432 is not passed on: the service's port or PGPORT then
    // apply, if any.
    int port = 5432;
    QString database;
    QString user;
    // libpq's sslmode ("prefer", "require", "verify-full", ...). Empty and libpq's
    // default "prefer" are not passed on: the service's mode or PGSSLMODE then
    // apply, if any.
    QString sslMode;
    // Never written anywhere; empty: libpq's password or service file.
    QString password;
    // A service of libpq's service file (pg_service.conf); empty: none named,
    // libpq's PGSERVICE still applies.
    QString service;
};

struct THistoryReader
{
    // Made by the program (a UUID) when the reader is added: the same on every
    // workstation that shares the database. A session is stored only for a
    // reader the database has.
    QString id;
    QString name;
    int sessions = 0;
    std::int64_t flashes = 0;
    // The start of the newest session; invalid while there is none.
    QDateTime lastSessionStart;
};

// What a reader works with, as it stood when it was taken: what choosing the
// reader again brings back.
struct THistoryWorkingState
{
    // When it was taken (the session's start, a flash, its end).
    QDateTime takenAt;
    // The word list with its folder; empty: none was loaded.
    QString listPath;
    // The list's ordering (0 as in the file, 1 alphabetical, 2 by length,
    // 3 shuffled) and direction, and the index of the word shown last in it.
    std::int32_t sortOrder = 0;
    bool sortAscending = true;
    std::int32_t place = 0;
    std::int32_t displayTimeMS = 250;
    bool frameLocked = false;
    bool adaptDisplayTime = false;
    bool advanceAfterMark = false;
    std::int32_t wordsPerExercise = 40;
    TPresentationSettings presentation;

    bool operator==(const THistoryWorkingState &) const = default;
};

// What a session was run with and what it came to.
struct THistorySession
{
    // A UUID made when the session starts.
    QString id;
    QString readerId;
    QDateTime start;
    // Invalid while the session runs (or when the program ended without closing it).
    QDateTime end;
    // The word list's file name without its folder.
    QString listFile;
    std::int32_t displayTimeAtStartMS = 0;
    std::int32_t displayTimeAtEndMS = 0;
    bool frameLocked = false;
    bool adaptDisplayTime = false;
    std::int64_t shown = 0;
    std::int64_t right = 0;
    std::int64_t wrong = 0;
    std::int64_t cutShort = 0;
    std::optional<double> thresholdMS;
    // The reader's working state as the session left it (at its end, or at its
    // last flash when it never ended); none for sessions of earlier versions.
    // Written with the session; sessions() leaves it out, workingState() reads it.
    std::optional<THistoryWorkingState> workingState;
};

// One flash of a session, as the record of flashes keeps it, with its date, its
// session and its word list. With the session, exerciseFlash is its key.
struct THistoryFlash : TFlashEntry
{
    QString sessionId;
    QDateTime shownAt;
    QString listFile;
};

// Why the history cannot be used now; empty when it can.
struct THistoryStatus
{
    enum class TState
    {
        Ready,
        // The database cannot be reached now (server down, file locked, disk
        // full): entries wait and are written when it is back.
        Waiting,
        // A file that is not a history or is damaged, or one from a later
        // version: left as it is, the history is off for this run.
        Off
    };
    TState state = TState::Ready;
    QString message;
};

// The history's database. Every call runs on the thread that made the store,
// with its own connection; a failing call returns false (or nothing) and
// status() says why.
class THistoryStore
{
public:
    virtual ~THistoryStore() = default;

    virtual THistoryStatus status() const = 0;

    // Readers, newest session first (readers without sessions last, by name).
    virtual std::vector<THistoryReader> readers() = 0;
    // False with status() saying why for an empty name or a failing database.
    virtual bool addReader(const THistoryReader &reader) = 0;
    virtual bool renameReader(const QString &readerId, const QString &name) = 0;
    // Removes the reader with every session and flash, from the file's bytes too.
    virtual bool deleteReader(const QString &readerId) = 0;

    // The reader's sessions, oldest first, without their working state.
    virtual std::vector<THistorySession> sessions(const QString &readerId) = 0;
    // The session's flashes, in the order shown.
    virtual std::vector<THistoryFlash> flashes(const QString &sessionId) = 0;
    // All of the reader's flashes, oldest first.
    virtual std::vector<THistoryFlash> readerFlashes(const QString &readerId) = 0;
    // The working state the reader left last (of their sessions, the one taken
    // last); nothing when none of them has one, or with status() saying why
    // when the database fails.
    virtual std::optional<THistoryWorkingState> workingState(const QString &readerId) = 0;

    // Writing, as the writer hands it over; each may come again after a failure
    // and then changes nothing twice.
    virtual bool writeSession(const THistorySession &session) = 0;
    virtual bool writeFlash(const THistoryFlash &flash) = 0;
    virtual bool writeMark(const QString &sessionId, std::uint64_t exerciseFlash,
                           TReadingMark mark) = 0;
};

// Opens the history where `connection` says, with a Qt SQL connection of that
// name for the calling thread (each thread needs its own). Never null: a store
// that cannot be used says why in status() and tries again at its next call
// unless it is off.
// A local file that is not there is made, empty, unless file says it must exist
// (it is then waited for: the drive it is on may be away).
enum class THistoryFile
{
    MakeIfMissing,
    MustExist
};
std::unique_ptr<THistoryStore> openHistoryStore(const THistoryConnection &connection,
                                                const QString &connectionName,
                                                THistoryFile file = THistoryFile::MakeIfMissing);

// The local database in the user's data folder
// (~/.local/share/Velmora/Tarvenau/Verlauf.sqlite on Linux).
QString defaultHistoryDatabasePath();
// The file beside it that keeps the writer's entries until they are written.
QString defaultHistoryPendingPath();
// The file that keeps the entries waiting for this database, and for it alone:
// for the local database in the user's data folder the one above, for any other
// (a file chosen in the settings, a server) one of its own in the same folder,
// on this computer even when the database's file is on a network drive.
QString historyPendingPath(const THistoryConnection &connection);
// Where an earlier version kept the entries waiting for a file chosen in the
// settings (beside it); empty for the other databases.
QString earlierHistoryPendingPath(const THistoryConnection &connection);

// A name for a Qt SQL connection that no other connection of this program has.
QString uniqueHistoryConnectionName(const QString &prefix);
