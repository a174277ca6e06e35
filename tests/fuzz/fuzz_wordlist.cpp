// The word-list file decoder, the splitter and the store on arbitrary bytes: the
// store gives back exactly the text it was given, has as many words as the
// splitter finds, and replacing words keeps every line break where it was.

#include "FuzzCheck.h"

#include "core/WordList.h"
#include "core/WordListFile.h"
#include "core/WordText.h"

#include <QByteArray>
#include <QStringDecoder>

#include <cstddef>
#include <cstdint>

namespace {

// Inputs beyond this size find nothing new and only slow the run down.
constexpr std::size_t kMaxInputSize = 64 * 1024;

bool isValidUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)decoder.decode(bytes);
    return !decoder.hasError();
}

void checkDecoding(const QByteArray &bytes, const QByteArray &text)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        FUZZ_CHECK(isValidUtf8(text));
    else if (bytes.startsWith("\xEF\xBB\xBF"))
        FUZZ_CHECK(text == bytes.mid(3));
    else
        FUZZ_CHECK(text == bytes);
}

void checkStore(const QByteArray &text)
{
    TWordList list;
    list.setText(text);
    FUZZ_CHECK(list.text() == text);

    const std::vector<QByteArray> words = splitWords(text);
    const std::vector<QByteArrayView> views = splitWordViews(text);
    FUZZ_CHECK(list.count() == static_cast<std::int32_t>(words.size()));
    FUZZ_CHECK(views.size() == words.size());
    qsizetype wordBytes = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const QByteArray &word = words[i];
        FUZZ_CHECK(list.word(static_cast<std::int32_t>(i)) == word);
        FUZZ_CHECK(views[i] == word);
        FUZZ_CHECK(!word.contains('\r') && !word.contains('\n'));
        wordBytes += word.size();
        // Every word can be shown and measured.
        FUZZ_CHECK(wordLength(word) <= word.size());
        (void)wordDisplayText(word);
    }
    // Only line breaks lie between the words.
    const qsizetype breakBytes = text.count('\r') + text.count('\n');
    FUZZ_CHECK(wordBytes + breakBytes == text.size());

    // Replacing every word with another and then with itself again gives the same
    // text back; in between, the words are the new ones and the breaks unchanged.
    for (std::size_t i = 0; i < words.size(); ++i)
        list.replaceWord(static_cast<std::int32_t>(i), words[i] + "#" + QByteArray::number(i));
    FUZZ_CHECK(list.count() == static_cast<std::int32_t>(words.size()));
    const QByteArray replaced = list.text();
    FUZZ_CHECK(replaced.count('\r') + replaced.count('\n') == breakBytes);
    const std::vector<QByteArray> replacedWords = splitWords(replaced);
    FUZZ_CHECK(replacedWords.size() == words.size());
    for (std::size_t i = 0; i < words.size(); ++i)
        FUZZ_CHECK(replacedWords[i] == words[i] + "#" + QByteArray::number(i));
    for (std::size_t i = 0; i < words.size(); ++i)
        list.replaceWord(static_cast<std::int32_t>(i), words[i]);
    FUZZ_CHECK(list.text() == text);

    list.clear();
    FUZZ_CHECK(list.count() == 0 && list.text().isEmpty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > kMaxInputSize)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QByteArray text = decodeWordListBytes(bytes);
    checkDecoding(bytes, text);
    checkStore(text);
    // The raw bytes as a text of their own, whatever their encoding.
    checkStore(bytes);
    return 0;
}
