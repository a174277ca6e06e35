/*
 * Loads a word-list file and brings its text to UTF-8, choosing the conversion by the leading
 * byte-order mark alone. Bytes without a mark pass through unchecked, so the result need not be
 * valid UTF-8.
 */
#include "core/WordListFile.h"

#include "core/CommandError.h"
#include "platform/Platform.h"

#include <QStringDecoder>

namespace {

QByteArray utf16ToUtf8(const QByteArray &bytes, qsizetype offset, QStringDecoder::Encoding encoding)
{
    // A final odd byte is no character and is left out; broken surrogates become
    // replacement characters.
    const qsizetype length = (bytes.size() - offset) & ~qsizetype(1);
    // The caller's offset has already skipped the mark, so ConvertInitialBom makes a second one
    // count as text instead of being dropped as well.
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless |
                                         QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(QByteArrayView(bytes).sliced(offset, length));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A valid pair is stepped over as a whole; otherwise its low half would be taken for a
        // broken surrogate in the next round.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text.toUtf8();
}

} // namespace

QByteArray decodeWordListBytes(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return utf16ToUtf8(bytes, 2, QStringDecoder::Utf16LE);
    if (bytes.startsWith("\xFE\xFF"))
        return utf16ToUtf8(bytes, 2, QStringDecoder::Utf16BE);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return bytes.mid(3);
    return bytes;
}

QByteArray readWordListFile(const QString &path)
{
    const std::optional<QByteArray> bytes = platform::readWholeFile(path);
    if (!bytes)
        throw TCommandError(QStringLiteral("Unable to open file \"%1\"").arg(path));
    return decodeWordListBytes(*bytes);
}
