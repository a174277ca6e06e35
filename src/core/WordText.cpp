/*
 * Turns a word's bytes into text, reading them as UTF-8 and, if any byte is invalid, reading the
 * whole word again as Windows-1252. The single-word function and the reusable decoder take the
 * same two steps and must keep agreeing, or lengths and keys would not match the text shown.
 * Lengths are counted on the decoded text, not on the bytes.
 */
#include "core/WordText.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>

namespace {

// Windows-1252 differs from Latin-1 only in 80..9F; the five bytes it leaves
// undefined keep their C1 control code.
constexpr std::array<char16_t, 32> kWindows1252High{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Writes bytes.size() characters.
void fromWindows1252(QByteArrayView bytes, QChar *out)
{
    for (const char c : bytes) {
        // Plain char may be signed; without the cast, bytes from 80 up could be negative and miss
        // the table.
        const auto byte = static_cast<unsigned char>(c);
        *out++ = byte >= 0x80 && byte < 0xA0 ? QChar(kWindows1252High[byte - 0x80]) : QChar(byte);
    }
}

} // namespace

QString wordDisplayText(const QByteArray &word)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    // Assigning to a QString runs the conversion, so hasError() means something only after this
    // line.
    QString text = decoder.decode(word);
    if (!decoder.hasError())
        return text;
    QString result(word.size(), Qt::Uninitialized);
    fromWindows1252(word, result.data());
    return result;
}

std::int32_t wordLength(const QByteArray &word)
{
    return textLength(wordDisplayText(word));
}

std::int32_t textLength(QStringView text)
{
    std::int32_t length = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate without its partner counts as one character by itself.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++length;
    }
    return length;
}

QStringView TWordTextDecoder::decode(QByteArrayView word)
{
    // The fallback writes one character per byte, so the buffer must hold word.size() even if
    // UTF-8 needs less.
    const auto room =
        static_cast<std::size_t>(std::max(FDecoder.requiredSpace(word.size()), word.size()));
    if (FBuffer.size() < room)
        FBuffer.resize(room);
    // Plain ASCII, most words of most lists, reads the same either way: one
    // character per byte.
    if (std::all_of(word.begin(), word.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::copy(word.begin(), word.end(), FBuffer.begin());
        return QStringView(FBuffer.data(), word.size());
    }
    // Every word on its own, as a new decoder would read it.
    FDecoder.resetState();
    QChar *end = FDecoder.appendToBuffer(FBuffer.data(), word);
    if (!FDecoder.hasError())
        return QStringView(FBuffer.data(), end - FBuffer.data());
    fromWindows1252(word, FBuffer.data());
    return QStringView(FBuffer.data(), word.size());
}

QString wordForMessage(const QString &text)
{
    if (text.size() <= kQuotedWordLength)
        return text;
    qsizetype length = kQuotedWordLength;
    // With a pair at units 99 and 100, the cut moves to 99; text.at(length) exists because the
    // text is longer than the limit.
    if (text.at(length - 1).isHighSurrogate() && text.at(length).isLowSurrogate())
        --length;
    return text.first(length) + QChar(0x2026);
}
