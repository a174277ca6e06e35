#pragma once

#include <QByteArray>
#include <QString>

// The text of a word-list file: UTF-16 with a byte-order mark (either byte order)
// becomes UTF-8, a UTF-8 mark is dropped, anything else is kept byte for byte.
QByteArray decodeWordListBytes(const QByteArray &bytes);

// Reads and decodes a whole word-list file. A file that cannot be opened or read
// throws TCommandError.
QByteArray readWordListFile(const QString &path);
