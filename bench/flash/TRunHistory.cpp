/*
 * Sets up the database for one run's history, describes it as settings lines for the program, and
 * reads it back. Either a local file or a server is chosen first; that choice fills the connection
 * which the settings and each later reading share. Readings open a store for themselves and drop
 * it again, first to wait for the reader's session and, after the program has ended, to count its
 * flashes.
 */
#include "TRunHistory.h"

#include "TXSession.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <optional>
#include <unistd.h>

namespace {

// The store's Qt SQL connection; one at a time, on the benchmark's thread.
const QString kConnectionName = QStringLiteral("flash-benchmark");

// Gives the first reader with exactly this name, as a copy, since the list it is found in ends
// with this function.
std::optional<THistoryReader> readerNamed(THistoryStore &store, const QString &name)
{
    const std::vector<THistoryReader> readers = store.readers();
    const auto found = std::find_if(readers.begin(), readers.end(),
                                    [&name](const THistoryReader &r) { return r.name == name; });
    if (found == readers.end())
        return std::nullopt;
    return *found;
}

} // namespace

bool TRunHistory::useLocalFile(const QString &parent, const QString &user, QString &error)
{
    // The folder lasts as long as this object and is deleted with it, so the flashes must be
    // counted before then.
    FFolder = std::make_unique<QTemporaryDir>(parent + QStringLiteral("/tarvenau-history-XXXXXX"));
    if (!FFolder->isValid()) {
        error = QStringLiteral("cannot make a folder for the history in %1").arg(parent);
        return false;
    }
    uint uid = 0;
    uint gid = 0;
    // The new folder is open to its owner only, and SQLite puts its journal beside the database,
    // so the program's user must own the folder and not just the file. The ids are used only after
    // accountIds has filled them in.
    if (!user.isEmpty() &&
        (!accountIds(user, uid, gid) ||
         ::chown(QFile::encodeName(FFolder->path()).constData(), uid, gid) != 0)) {
        error =
            QStringLiteral("cannot hand the history's folder %1 to %2").arg(FFolder->path(), user);
        return false;
    }
    // Starting from a fresh connection drops whatever an earlier useServer left.
    FConnection = THistoryConnection();
    FConnection.localPath = FFolder->filePath(QStringLiteral("Verlauf.sqlite"));
    FOn = true;
    return true;
}

void TRunHistory::useServer(const THistoryConnection &connection)
{
    FConnection = connection;
    FOn = true;
}

std::unique_ptr<THistoryStore> TRunHistory::openStore(QString &error) const
{
    // The store would make a missing file, as root, and the program could not
    // write to it; the program makes it when a reader is chosen.
    if (FConnection.kind == THistoryConnection::TKind::Local &&
        !QFileInfo::exists(FConnection.localPath)) {
        error = QStringLiteral("the program made no history file %1").arg(FConnection.localPath);
        return nullptr;
    }
    std::unique_ptr<THistoryStore> store = openHistoryStore(FConnection, kConnectionName);
    if (store->status().state != THistoryStatus::TState::Ready) {
        error = QStringLiteral("the history database cannot be read: ") + store->status().message;
        return nullptr;
    }
    return store;
}

QByteArray TRunHistory::settings() const
{
    if (!FOn)
        return {};
    if (FConnection.kind == THistoryConnection::TKind::Local)
        return "HistoryDatabase=local\r\nHistoryFile=" + FConnection.localPath.toUtf8() + "\r\n";
    return "HistoryDatabase=server\r\nHistoryHost=" + FConnection.host.toUtf8() +
           "\r\nHistoryPort=" + QByteArray::number(FConnection.port) +
           "\r\nHistoryName=" + FConnection.database.toUtf8() +
           "\r\nHistoryUser=" + FConnection.user.toUtf8() + "\r\n";
}

// Tries at least once, even with a timeout of 0, then every 100 ms. The time is checked only after
// a failed try, so the call can outlast the timeout by a try and a pause. On false, error tells
// why the last try failed; on true it may still hold the reason of an earlier one.
bool TRunHistory::waitForSession(const QString &readerName, int timeoutMs, QString &error) const
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        // A store of its own each time: nothing of the benchmark's stays open
        // in the database while the program writes.
        if (const std::unique_ptr<THistoryStore> store = openStore(error)) {
            const std::optional<THistoryReader> reader = readerNamed(*store, readerName);
            // A reader alone is not enough: the session shows that the program's writing has
            // reached the database.
            if (reader && !store->sessions(reader->id).empty())
                return true;
            error = QStringLiteral("no session of the reader \"%1\" reached the history database")
                        .arg(readerName);
        }
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(100);
    }
}

// Counts once, without waiting, so the program must have ended first; flashes it had yet to write
// would be missing from the number.
int TRunHistory::storedFlashes(const QString &readerName, QString &error) const
{
    const std::unique_ptr<THistoryStore> store = openStore(error);
    if (!store)
        return -1;
    const std::optional<THistoryReader> reader = readerNamed(*store, readerName);
    if (!reader) {
        error = QStringLiteral("the history database has no reader \"%1\"").arg(readerName);
        return -1;
    }
    const std::vector<THistoryFlash> flashes = store->readerFlashes(reader->id);
    // Checked again after the query, so that a list left empty by a failed read becomes -1 and is
    // not taken for a true count of 0.
    if (store->status().state != THistoryStatus::TState::Ready) {
        error = QStringLiteral("the history database cannot be read: ") + store->status().message;
        return -1;
    }
    return int(flashes.size());
}
