#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// How a word is shown, measured and compared. Words are kept as the bytes of the
// file; bytes that are not valid UTF-8 come from lists saved in a Western
// single-byte code page and are read as Windows-1252, so that "Bär" saved that
// way still reads "Bär".
QString wordDisplayText(const QByteArray &word);

// The number of Unicode characters of a word as it is shown (a surrogate pair
// counts as one).
std::int32_t wordLength(const QByteArray &word);
