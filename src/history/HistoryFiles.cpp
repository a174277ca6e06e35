/*
 * Works out the paths of the local history and of the files where entries wait, and makes folders
 * and files that only their owner can read. The paths follow from the connection alone and create
 * nothing on disk, so the same connection finds the same waiting file at the next start.
 */
#include "history/HistoryFiles.h"
#include "history/HistoryStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <atomic>

namespace {

// The user's data folder of this program, whatever the application object was
// named (tests and tools name it otherwise).
QString dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Velmora/Tarvenau");
}

} // namespace

QString defaultHistoryDatabasePath()
{
    return dataFolder() + QStringLiteral("/Verlauf.sqlite");
}

QString defaultHistoryPendingPath()
{
    return dataFolder() + QStringLiteral("/Verlauf-ausstehend.jsonl");
}

QString historyPendingPath(const THistoryConnection &connection)
{
    const bool local = connection.kind == THistoryConnection::TKind::Local;
    if (local && connection.localPath.isEmpty())
        return defaultHistoryPendingPath();
    // The path is made absolute and cleaned, so that data/../a.sqlite and a.sqlite give one key.
    // The line feeds keep the fields apart: ab, c and a, bc differ.
    const QString key =
        local ? QStringLiteral("local\n") +
                    QDir::cleanPath(QFileInfo(connection.localPath).absoluteFilePath())
              : QStringList{QStringLiteral("server"),
                            connection.host,
                            QString::number(connection.port),
                            connection.database,
                            connection.user,
                            connection.service}
                    .join(u'\n');
    const QByteArray hash =
        QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return dataFolder() + QStringLiteral("/Verlauf-ausstehend-%1.jsonl").arg(QLatin1String(hash));
}

QString earlierHistoryPendingPath(const THistoryConnection &connection)
{
    // Empty for a server or the default database; read() and holdEntries() then skip it.
    if (connection.kind != THistoryConnection::TKind::Local || connection.localPath.isEmpty())
        return QString();
    return connection.localPath + QStringLiteral(".pending");
}

QString uniqueHistoryConnectionName(const QString &prefix)
{
    // Atomic, so that two threads do not get one number: the first calls give prefix-0 and
    // prefix-1, whatever the prefix.
    static std::atomic<int> next{0};
    return QStringLiteral("%1-%2").arg(prefix).arg(next++);
}

namespace historyfiles {

bool makePrivateFolder(const QString &folder)
{
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (QFileInfo(path).isDir())
        return true;
    const QString parent = QFileInfo(path).path();
    // The recursion climbs until a folder exists; a root is its own parent and ends it with false.
    if (parent == path || !makePrivateFolder(parent))
        return false;
    // Another program may make it at the same moment.
    return QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) ||
           QFileInfo(path).isDir();
}

bool createPrivateFile(const QString &path)
{
    QFile file(path);
    // NewOnly fails on an existing file, whose content and rights thus stay as they are.
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
        return true;
    return QFileInfo(path).isFile();
}

} // namespace historyfiles
