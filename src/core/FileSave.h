#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A path as messages quote it: with the platform's separators, in German quotes.
QString quotedPath(const QString &path);

// Writes the bytes through a temporary file that replaces the file at path only
// once all of them are written, so that a failure leaves the old file, or none,
// as it was. Nothing on success; otherwise the reason, in German, for a message.
std::optional<QString> saveFileAtomically(const QString &path, const QByteArray &bytes);
