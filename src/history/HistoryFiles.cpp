#include "history/HistoryFiles.h"
#include "history/HistoryStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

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

namespace historyfiles {

bool makePrivateFolder(const QString &folder)
{
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (QFileInfo(path).isDir())
        return true;
    const QString parent = QFileInfo(path).path();
    if (parent == path || !makePrivateFolder(parent))
        return false;
    // Another program may make it at the same moment.
    return QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) ||
           QFileInfo(path).isDir();
}

bool createPrivateFile(const QString &path)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
        return true;
    return QFileInfo(path).isFile();
}

} // namespace historyfiles
