#pragma once

// Writes the running session's entries to the history off the flash's path: a
// worker thread with its own connection takes them in order. Entries that cannot
// be written yet wait (in memory and in a local file, so that a program killed
// meanwhile loses none) and are written when the database is back, also at the
// next start.

#include "history/HistoryStore.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

class THistoryWriter : public QObject
{
    Q_OBJECT

public:
    // pendingPath: the local file of entries not yet written, for this database
    // alone; the entries it holds from an earlier run are written first. Empty:
    // entries wait in memory only. A local database file that is not there is
    // waited for, never made anew.
    // earlierPendingPath: where an earlier version kept them; taken over.
    THistoryWriter(THistoryConnection connection, QString pendingPath,
                   QString earlierPendingPath = QString(), QObject *parent = nullptr);
    ~THistoryWriter() override;

    void startSession(const THistorySession &session);
    void addFlash(const THistoryFlash &flash);
    void setMark(const QString &sessionId, std::uint64_t exerciseFlash, TReadingMark mark);
    void endSession(const THistorySession &session);
    // The running session as it stands now (its working state after a flash),
    // so that a program killed later leaves it there.
    void updateSession(const THistorySession &session);

    // Entries not yet in the database.
    int pending() const;
    // Of those, the ones the local file could not take either (a full disk):
    // lost if the program ends before the database takes them.
    int unkept() const;
    // Tries once more to put every waiting entry into the local file; false
    // when some remain in memory only.
    bool keepWhatWaits();
    // The local file of waiting entries this writer keeps (empty: none), and
    // the one beside it of entries the database refused.
    QString pendingPath() const;
    QString refusedPath() const;
    THistoryStatus status() const;
    // Waits up to timeoutMS for every entry to be written; false: some wait on.
    bool flush(int timeoutMS);

    // How long entries wait before the next try while the database cannot be
    // reached (new entries try at once).
    void setRetryInterval(int milliseconds);
    static constexpr int kDefaultRetryIntervalMS = 3000;

signals:
    // The database became unreachable or came back, or the entries waiting changed.
    void stateChanged();
    // The database refused entries for good (their reader or session is not in
    // it, a value it cannot take): they are in refusedPath() unless kept is
    // false. sessionIds: the sessions they belong to.
    void entriesRefused(const QStringList &sessionIds, const QString &reason, int count, bool kept);

private:
    class TWorker;
    std::unique_ptr<TWorker> FWorker;
};
