#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A path as messages quote it: with the platform's separators, in German quotes.
QString quotedPath(const QString &path);

enum class TDirectWrite
{
    Never,
    // Where the folder allows no new file but the file itself may be written.
    WhenFolderIsReadOnly
};

// Writes the bytes through a temporary file that replaces the file at path only
// once all of them are written, so that a failure leaves the old file, or none,
// as it was (unless the file had to be written directly). Nothing on success;
// otherwise the reason, in German, for a message.
std::optional<QString> saveFileAtomically(const QString &path, const QByteArray &bytes,
                                          TDirectWrite directWrite = TDirectWrite::Never);
