/*
 * Takes session, flash and mark entries from the caller, offers each to a local file, queues it,
 * and lets a worker thread move the queue into the database in order. add() posts a pass of
 * process(), which copies a chunk from the queue's front, writes it with FMutex released and only
 * then drops it, so the caller does not wait for the database. A database out of reach leaves the
 * rest queued and starts the retry timer, one that is off ends the writing, and refused entries
 * are set apart. The thread reports back through signals posted to the owner.
 */
#include "history/HistoryWriter.h"
#include "history/HistoryPendingFile.h"
#include "history/TSqlHistoryStore.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <utility>

namespace {

// Entries written in one transaction: one commit for a backlog of many.
constexpr std::size_t kBatchSize = 200;
// Entries written before the local file is cut down to those still waiting.
constexpr int kRewriteAfter = 1000;

QString entriesText(int count)
{
    return count == 1 ? QStringLiteral("1 Eintrag") : QStringLiteral("%1 Einträge").arg(count);
}

} // namespace

// The caller's side (add, pending, flush) and the thread's side (write) meet in
// the queue under FMutex; the store lives in the thread only.
class THistoryWriter::TWorker
{
public:
    TWorker(THistoryWriter *owner, THistoryConnection connection, QString pendingPath,
            const QString &earlierPendingPath);
    ~TWorker();

    void add(THistoryEntry entry);
    void addFlash(THistoryFlash flash);
    void setMark(const QString &sessionId, std::uint64_t exerciseFlash, TReadingMark mark);
    int pending() const;
    int unkept() const;
    bool keepWhatWaits();
    QString pendingPath() const { return FPendingFile.path(); }
    QString refusedPath() const { return FPendingFile.refusedPath(); }
    THistoryStatus status() const;
    // status() for a caller that holds FMutex.
    THistoryStatus statusLocked() const;
    bool flush(int timeoutMS);
    void setRetryInterval(int milliseconds) { FRetryIntervalMS = milliseconds; }

private:
    enum class TOutcome
    {
        Written,
        Waiting,
        Off
    };
    struct TChunkResult
    {
        // Entries at the chunk's front that are dealt with, written or refused: with the third of
        // five refused and the fifth left waiting it is 4, and dropFront() takes those off.
        std::size_t done = 0;
        TOutcome outcome = TOutcome::Written;
        // Given up for good, with the database's reason.
        std::vector<THistoryEntry> refused;
        QString reason;
    };
    void schedule();
    // In the thread: writes what waits, until all is written or the database fails.
    void process();
    TChunkResult writeChunk(const std::vector<THistoryEntry> &chunk);
    // Tells the owner of the entries the database refused (kept: in their file).
    void tellRefused(const TChunkResult &result, bool kept);
    // With FMutex held: removes the first count entries from the queue.
    void dropFront(std::size_t count);
    bool writeEntry(const THistoryEntry &entry);
    void notify(const THistoryStatus &before, int pendingBefore);

    THistoryWriter *FOwner;
    THistoryConnection FConnection;
    QString FConnectionName;

    mutable QMutex FMutex;
    QWaitCondition FChanged;
    // The caller adds only at the back and the thread removes only at the front, so a chunk copied
    // under the lock is still the front after it was written without it.
    std::deque<THistoryEntry> FQueue;
    // For each entry of FQueue: whether the local file has it.
    std::deque<bool> FInFile;
    THistoryPendingFile FPendingFile;
    THistoryStatus FStatus;
    bool FScheduled = false;
    // Counts refused entries as well as written ones. The file may still list them, so a program
    // killed before the next rewrite tries them again at the next start.
    int FWrittenSinceRewrite = 0;

    // The caller's: the flashes handed over, and marks given before their
    // flash was (a mark can come while the word is still on the screen).
    std::set<std::pair<QString, std::uint64_t>> FFlashesAdded;
    // Used without FMutex, as FFlashesAdded is: addFlash() and setMark() must be called from one
    // thread.
    std::map<std::pair<QString, std::uint64_t>, TReadingMark> FEarlyMarks;

    std::atomic<int> FRetryIntervalMS{kDefaultRetryIntervalMS};
    QThread FThread;
    QObject *FContext = nullptr;
    QTimer *FRetryTimer = nullptr;
    std::unique_ptr<TSqlHistoryStore> FStore;
};

THistoryWriter::TWorker::TWorker(THistoryWriter *owner, THistoryConnection connection,
                                 QString pendingPath, const QString &earlierPendingPath)
    : FOwner(owner), FConnection(std::move(connection)),
      FConnectionName(uniqueHistoryConnectionName(QStringLiteral("tarvenau-history-writer"))),
      FPendingFile(std::move(pendingPath))
{
    // What an earlier run could not write comes first.
    FQueue = FPendingFile.read(earlierPendingPath);
    FInFile.assign(FQueue.size(), true);
    FThread.setObjectName(QStringLiteral("history writer"));
    FContext = new QObject;
    FContext->moveToThread(&FThread);
    FThread.start();
    // Posted, since FContext lives in the other thread: the timer is made where it has to run, and
    // ahead of the first process(), which schedule() posts after it.
    QMetaObject::invokeMethod(FContext, [this] {
        FRetryTimer = new QTimer(FContext);
        FRetryTimer->setSingleShot(true);
        QObject::connect(FRetryTimer, &QTimer::timeout, FContext, [this] { process(); });
    });
    schedule();
}

THistoryWriter::TWorker::~TWorker()
{
    // The store's connection belongs to the thread: closed there.
    QMetaObject::invokeMethod(FContext, [this] {
        FStore.reset();
        delete FRetryTimer;
        FRetryTimer = nullptr;
        FThread.quit();
    });
    // Calls of process() posted before the closing still run, so this can last as long as their
    // writes to the database; what stays unwritten is left to the local file.
    FThread.wait();
    delete FContext;
}

void THistoryWriter::TWorker::schedule()
{
    // Called with FMutex held, or before the thread has work.
    if (FScheduled)
        return;
    FScheduled = true;
    // Queued rather than direct, since process() locks FMutex and the caller may hold it. One
    // posted call is enough for several entries, as it works through the whole queue.
    QMetaObject::invokeMethod(
        FContext, [this] { process(); }, Qt::QueuedConnection);
}

void THistoryWriter::TWorker::add(THistoryEntry entry)
{
    bool waiting = false;
    {
        QMutexLocker lock(&FMutex);
        // In the file first: a program killed from here on keeps the entry.
        FInFile.push_back(FPendingFile.append(entry));
        FQueue.push_back(std::move(entry));
        // Noted under the lock and signalled after it: a slot that asks for status() or pending()
        // would otherwise lock FMutex twice and hang.
        waiting = FStatus.state != THistoryStatus::TState::Ready;
        schedule();
    }
    // The console counts the entries that wait.
    if (waiting)
        emit FOwner->stateChanged();
}

void THistoryWriter::TWorker::addFlash(THistoryFlash flash)
{
    const auto key = std::make_pair(flash.sessionId, flash.exerciseFlash);
    FFlashesAdded.insert(key);
    // A mark given early goes into the flash itself, so no mark entry is queued ahead of its
    // flash.
    if (const auto early = FEarlyMarks.find(key); early != FEarlyMarks.end()) {
        flash.mark = early->second;
        FEarlyMarks.erase(early);
    }
    THistoryEntry entry;
    entry.kind = THistoryEntry::TKind::Flash;
    entry.flash = std::move(flash);
    add(std::move(entry));
}

void THistoryWriter::TWorker::setMark(const QString &sessionId, std::uint64_t exerciseFlash,
                                      TReadingMark mark)
{
    const auto key = std::make_pair(sessionId, exerciseFlash);
    if (!FFlashesAdded.contains(key)) {
        FEarlyMarks[key] = mark;
        return;
    }
    THistoryEntry entry;
    entry.kind = THistoryEntry::TKind::Mark;
    entry.flash.sessionId = sessionId;
    entry.flash.exerciseFlash = exerciseFlash;
    entry.flash.mark = mark;
    add(std::move(entry));
}

int THistoryWriter::TWorker::pending() const
{
    QMutexLocker lock(&FMutex);
    // Includes the chunk being written right now, which leaves the queue only once its outcome is
    // known.
    return int(FQueue.size());
}

int THistoryWriter::TWorker::unkept() const
{
    QMutexLocker lock(&FMutex);
    return int(std::count(FInFile.begin(), FInFile.end(), false));
}

bool THistoryWriter::TWorker::keepWhatWaits()
{
    QMutexLocker lock(&FMutex);
    if (std::find(FInFile.begin(), FInFile.end(), false) == FInFile.end())
        return true;
    if (!FPendingFile.replace(FQueue))
        return false;
    std::fill(FInFile.begin(), FInFile.end(), true);
    return true;
}

void THistoryWriter::TWorker::dropFront(std::size_t count)
{
    FQueue.erase(FQueue.begin(), FQueue.begin() + qsizetype(count));
    FInFile.erase(FInFile.begin(), FInFile.begin() + qsizetype(count));
}

THistoryStatus THistoryWriter::TWorker::status() const
{
    QMutexLocker lock(&FMutex);
    return statusLocked();
}

THistoryStatus THistoryWriter::TWorker::statusLocked() const
{
    // Works on a copy: the counts change with the queue, so FStatus keeps the bare reason and the
    // text is put together at each call.
    THistoryStatus status = FStatus;
    const int waiting = int(FQueue.size());
    if (status.state == THistoryStatus::TState::Waiting) {
        status.message = QStringLiteral("Der Verlauf wartet auf die Datenbank; %1 noch nicht "
                                        "gespeichert. %2")
                             .arg(entriesText(waiting), FStatus.message);
    } else if (status.state == THistoryStatus::TState::Off && waiting > 0) {
        status.message += QStringLiteral(" %1 bleiben in der Datei für den nächsten Start.")
                              .arg(entriesText(waiting));
    }
    const auto unkept = std::count(FInFile.begin(), FInFile.end(), false);
    if (unkept > 0 && status.state != THistoryStatus::TState::Ready) {
        status.message += QStringLiteral(" Davon stehen %1 nur im Arbeitsspeicher: die Datei „%2“ "
                                         "nimmt sie nicht an (Datenträger voll?).")
                              .arg(QString::number(unkept), FPendingFile.path());
    }
    return status;
}

bool THistoryWriter::TWorker::flush(int timeoutMS)
{
    QDeadlineTimer deadline(timeoutMS);
    QMutexLocker lock(&FMutex);
    schedule();
    // FChanged wakes after each chunk, not only the last, hence the loop; the one deadline covers
    // all rounds. Waiting does not end it, as a retry may still succeed in time, but Off does, as
    // nothing more will be written.
    while (!FQueue.empty() && FStatus.state != THistoryStatus::TState::Off) {
        if (!FChanged.wait(&FMutex, deadline))
            break;
    }
    return FQueue.empty();
}

void THistoryWriter::TWorker::process()
{
    {
        QMutexLocker lock(&FMutex);
        // Cleared before the queue is read, so an entry added from here on posts another pass and
        // cannot be left lying.
        FScheduled = false;
        // Off lasts for this writer's life: later entries are only queued and offered to the file.
        // A null timer means the destructor has already closed the store.
        if (FStatus.state == THistoryStatus::TState::Off || !FRetryTimer)
            return;
    }
    FRetryTimer->stop();
    if (!FStore) {
        // The entries belong in the database they were written for: one that
        // is not there (a drive not connected) is waited for, not made anew.
        FStore = std::make_unique<TSqlHistoryStore>(FConnection, FConnectionName,
                                                    THistoryFile::MustExist);
    }
    for (;;) {
        std::vector<THistoryEntry> chunk;
        {
            QMutexLocker lock(&FMutex);
            // Copied, not moved: the entries stay queued until their outcome is known, and add()
            // has to wait only for this copying, not for a whole write to the database.
            for (std::size_t i = 0; i < FQueue.size() && i < kBatchSize; ++i)
                chunk.push_back(FQueue[i]);
            if (chunk.empty()) {
                if (FPendingFile.replace({}))
                    FWrittenSinceRewrite = 0;
                FChanged.wakeAll();
                return;
            }
        }
        const TChunkResult result = writeChunk(chunk);
        const THistoryStatus storeStatus = FStore->status();
        THistoryStatus before;
        int pendingBefore = 0;
        bool refusedKept = true;
        {
            QMutexLocker lock(&FMutex);
            before = statusLocked();
            pendingBefore = int(FQueue.size());
            // Refused entries are in their own file before the pending file
            // lets go of them: a program killed in between keeps them.
            refusedKept =
                result.refused.empty() || FPendingFile.setApart(result.refused, result.reason);
            // Refused entries go as well, even when setApart() failed: left at the front they
            // would be tried and refused again with every pass.
            dropFront(result.done);
            FWrittenSinceRewrite += int(result.done);
            if (result.outcome == TOutcome::Written)
                FStatus = {};
            else
                FStatus = storeStatus;
            // Entries written stay in the file until it is cut down: at once when
            // none are left or the rest must wait, rarely while they flow.
            if (FQueue.empty() || FWrittenSinceRewrite >= kRewriteAfter ||
                (result.outcome != TOutcome::Written && FWrittenSinceRewrite > 0)) {
                // A backlog of 2500 entries written in chunks of 200 is cut at 1000, at 2000 and
                // when the queue is empty. If the rewrite fails, the counter stays and a later
                // chunk tries again.
                if (FPendingFile.replace(FQueue)) {
                    FWrittenSinceRewrite = 0;
                    std::fill(FInFile.begin(), FInFile.end(), true);
                }
            }
        }
        tellRefused(result, refusedKept);
        {
            QMutexLocker lock(&FMutex);
            FChanged.wakeAll();
        }
        notify(before, pendingBefore);
        if (result.outcome == TOutcome::Waiting) {
            FRetryTimer->start(FRetryIntervalMS);
            return;
        }
        if (result.outcome == TOutcome::Off) {
            FStore.reset();
            return;
        }
    }
}

// Tries the chunk as one transaction and falls back to single writes. With the 57th of 200
// refused, the batch is rolled back, 199 entries are written alone, one is refused, and done is
// 200.
THistoryWriter::TWorker::TChunkResult
THistoryWriter::TWorker::writeChunk(const std::vector<THistoryEntry> &chunk)
{
    // Asked after a failed write: the store stays Ready when it refused only the entry, which
    // counts as Written here, so that the chunk goes on.
    const auto outcomeNow = [this] {
        switch (FStore->status().state) {
        case THistoryStatus::TState::Off:
            return TOutcome::Off;
        case THistoryStatus::TState::Waiting:
            return TOutcome::Waiting;
        default:
            return TOutcome::Written;
        }
    };
    TChunkResult result;
    if (chunk.size() > 1 && FStore->beginBatch()) {
        bool allWritten = true;
        for (const THistoryEntry &entry : chunk)
            allWritten = allWritten && writeEntry(entry);
        if (allWritten && FStore->commitBatch()) {
            result.done = chunk.size();
            return result;
        }
        // Takes back what the batch had written, since the loop below begins again with the first
        // entry.
        FStore->rollbackBatch();
    }
    // One by one: an entry the database refuses (its reader deleted meanwhile)
    // is set apart, since no later try can change that; the others wait.
    for (const THistoryEntry &entry : chunk) {
        if (!writeEntry(entry)) {
            // An entry that has to wait is not counted in done, so it and those after it stay
            // queued in their order.
            result.outcome = outcomeNow();
            if (result.outcome != TOutcome::Written)
                return result;
            result.refused.push_back(entry);
            if (result.reason.isEmpty())
                result.reason = FStore->status().message;
        }
        ++result.done;
    }
    return result;
}

void THistoryWriter::TWorker::tellRefused(const TChunkResult &result, bool kept)
{
    if (result.refused.empty())
        return;
    QStringList sessionIds;
    for (const THistoryEntry &entry : result.refused) {
        const QString &id =
            entry.kind == THistoryEntry::TKind::Session ? entry.session.id : entry.flash.sessionId;
        if (!sessionIds.contains(id))
            sessionIds << id;
    }
    // Posted to the owner's thread with copies of everything, since result may be gone by the time
    // it runs there.
    QMetaObject::invokeMethod(FOwner, [owner = FOwner, sessionIds, reason = result.reason,
                                       count = int(result.refused.size()), kept] {
        emit owner->entriesRefused(sessionIds, reason, count, kept);
    });
}

bool THistoryWriter::TWorker::writeEntry(const THistoryEntry &entry)
{
    switch (entry.kind) {
    case THistoryEntry::TKind::Session:
        return FStore->writeSession(entry.session);
    case THistoryEntry::TKind::Flash:
        return FStore->writeFlash(entry.flash);
    case THistoryEntry::TKind::Mark:
        return FStore->writeMark(entry.flash.sessionId, entry.flash.exerciseFlash,
                                 entry.flash.mark);
    }
    return false;
}

void THistoryWriter::TWorker::notify(const THistoryStatus &before, int pendingBefore)
{
    THistoryStatus after;
    int pendingAfter = 0;
    {
        QMutexLocker lock(&FMutex);
        after = statusLocked();
        pendingAfter = int(FQueue.size());
    }
    // In state Ready a shrinking queue is no news: 3 waiting before and 0 after gives no signal
    // unless the state or the message changed as well.
    const bool changed =
        after.state != before.state || after.message != before.message ||
        (after.state != THistoryStatus::TState::Ready && pendingAfter != pendingBefore);
    if (changed)
        QMetaObject::invokeMethod(FOwner, [owner = FOwner] { emit owner->stateChanged(); });
}

THistoryWriter::THistoryWriter(THistoryConnection connection, QString pendingPath,
                               QString earlierPendingPath, QObject *parent)
    : QObject(parent), FWorker(std::make_unique<TWorker>(
                           this, std::move(connection), std::move(pendingPath), earlierPendingPath))
{
}

// Defined here, where TWorker is complete. It waits for the thread to end while the QObject part
// still exists, so the thread does not post to an owner already gone.
THistoryWriter::~THistoryWriter() = default;

// Start, update and end of a session all queue the same kind of entry; they differ only in the
// state that session carries, and the order of the calls is the order of writing.
void THistoryWriter::startSession(const THistorySession &session)
{
    THistoryEntry entry;
    entry.kind = THistoryEntry::TKind::Session;
    entry.session = session;
    FWorker->add(std::move(entry));
}

void THistoryWriter::addFlash(const THistoryFlash &flash)
{
    FWorker->addFlash(flash);
}

void THistoryWriter::setMark(const QString &sessionId, std::uint64_t exerciseFlash,
                             TReadingMark mark)
{
    FWorker->setMark(sessionId, exerciseFlash, mark);
}

void THistoryWriter::endSession(const THistorySession &session)
{
    startSession(session);
}

void THistoryWriter::updateSession(const THistorySession &session)
{
    startSession(session);
}

int THistoryWriter::pending() const
{
    return FWorker->pending();
}

int THistoryWriter::unkept() const
{
    return FWorker->unkept();
}

bool THistoryWriter::keepWhatWaits()
{
    return FWorker->keepWhatWaits();
}

QString THistoryWriter::pendingPath() const
{
    return FWorker->pendingPath();
}

QString THistoryWriter::refusedPath() const
{
    return FWorker->refusedPath();
}

THistoryStatus THistoryWriter::status() const
{
    return FWorker->status();
}

bool THistoryWriter::flush(int timeoutMS)
{
    return FWorker->flush(timeoutMS);
}

// Applies when the timer is next started; a wait already running keeps its length.
void THistoryWriter::setRetryInterval(int milliseconds)
{
    FWorker->setRetryInterval(milliseconds);
}
