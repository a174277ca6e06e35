#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringView>

#include <cstdint>
#include <vector>

// How a word is shown, measured and compared. Words are kept as the bytes of the
// file; bytes that are not valid UTF-8 come from lists saved in a Western
// single-byte code page and are read as Windows-1252, so that "Bär" saved that
// way still reads "Bär".
QString wordDisplayText(const QByteArray &word);

// The number of Unicode characters of a word as it is shown (a surrogate pair
// counts as one).
std::int32_t wordLength(const QByteArray &word);

// The number of Unicode characters of a text (a surrogate pair counts as one).
std::int32_t textLength(QStringView text);

// wordDisplayText for many words in a row, into a buffer that is used again for
// every word instead of a new string each time. One decoder per thread.
class TWordTextDecoder
{
public:
    // The text of the word, valid until the next call.
    QStringView decode(QByteArrayView word);

private:
    QStringDecoder FDecoder{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                      QStringDecoder::Flag::ConvertInitialBom};
    std::vector<QChar> FBuffer;
};

// A word as a message quotes it: a word longer than kQuotedWordLength code units
// (a file of one long line, say) is cut there, without splitting a character,
// and ends in "…", so that the message stays readable and quick to lay out.
inline constexpr qsizetype kQuotedWordLength = 100;
QString wordForMessage(const QString &text);
