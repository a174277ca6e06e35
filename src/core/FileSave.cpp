#include "core/FileSave.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Qt reports most failures to open a file with the same error code, so the reason
// is found by looking at the file and its folder.
QString openFailureReason(const QString &path, const QString &systemText)
{
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    if (file.isDir())
        return QStringLiteral("Unter diesem Namen gibt es einen Ordner.");
    if (file.exists() && !file.isWritable())
        return QStringLiteral("Die Datei ist schreibgeschützt.");
    if (!folder.isDir())
        return QStringLiteral("Der Ordner %1 existiert nicht.").arg(quotedPath(folder.filePath()));
    if (!folder.isWritable())
        return QStringLiteral("Im Ordner %1 dürfen keine Dateien angelegt werden.")
            .arg(quotedPath(folder.filePath()));
    return QStringLiteral("Systemmeldung: %1").arg(systemText);
}

} // namespace

QString quotedPath(const QString &path)
{
    return QStringLiteral("„") + QDir::toNativeSeparators(path) + QStringLiteral("“");
}

std::optional<QString> saveFileAtomically(const QString &path, const QByteArray &bytes,
                                          TDirectWrite directWrite)
{
    // QSaveFile writes a temporary file and renames it over the old one on commit,
    // so a crash or a full disk never leaves half a file.
    QSaveFile file(path);
    file.setDirectWriteFallback(directWrite == TDirectWrite::WhenFolderIsReadOnly);
    // Unbuffered: a write the disk refuses fails at write(). Buffered, the
    // failure would come in commit()'s flush, which does not report it, and
    // the old file would be replaced by a shorter one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return openFailureReason(path, file.errorString());
    if (file.write(bytes) != bytes.size() || !file.commit())
        return QStringLiteral("Die Daten ließen sich nicht vollständig schreiben "
                              "(ist der Datenträger voll?). Systemmeldung: %1")
            .arg(file.errorString());
    return std::nullopt;
}
