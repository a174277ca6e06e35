/*
 * Derives the settings file's path from the executable's and picks its folder by looking at the
 * file system, without creating anything.
 */
#include "core/SettingsLocation.h"

#include <QFileInfo>
#include <QStandardPaths>

QString settingsPathBesideExecutable(const QString &executablePath)
{
    const qsizetype nameStart = executablePath.lastIndexOf(u'/') + 1;
    const qsizetype dot = executablePath.lastIndexOf(u'.');
    // In "/opt/a.b/prog" the last dot is at 6 and the name starts at 9, so the dot belongs to a
    // folder.
    if (dot >= nameStart)
        return executablePath.first(dot) + QStringLiteral(".ini");
    return executablePath + QStringLiteral(".ini");
}

QString resolveSettingsPath(const QString &executablePath)
{
    const QString beside = settingsPathBesideExecutable(executablePath);
    const QFileInfo file(beside);
    // An existing file is chosen even when it is read-only.
    if (file.exists() || QFileInfo(file.absolutePath()).isWritable())
        return beside;
    const QString configFolder =
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (configFolder.isEmpty())
        return beside;
    return configFolder + u'/' + file.fileName();
}
