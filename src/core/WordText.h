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

// A word as a message quotes it: a word longer than kQuotedWordLength code units
// (a file of one long line, say) is cut there, without splitting a character,
// and ends in "…", so that the message stays readable and quick to lay out.
inline constexpr qsizetype kQuotedWordLength = 100;
QString wordForMessage(const QString &text);
