/*
 * Looks for the word-list folder relative to the executable, testing two places in turn; the path
 * it returns need not exist.
 */
#include "core/WordListLocation.h"

#include <QDir>
#include <QFileInfo>

QString wordListFolder(const QString &executablePath)
{
    const QString executableFolder = QFileInfo(executablePath).absolutePath();
    const QString beside = executableFolder + QStringLiteral("/Wortlisten");
    if (QFileInfo(beside).isDir())
        return beside;
    // For an executable in /usr/bin this gives /usr/share/tarvenau/Wortlisten.
    const QString installed =
        QDir::cleanPath(executableFolder + QStringLiteral("/../share/tarvenau/Wortlisten"));
    if (QFileInfo(installed).isDir())
        return installed;
    return beside;
}
