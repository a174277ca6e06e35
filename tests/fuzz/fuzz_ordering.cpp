// The orderings on lists of arbitrary byte words, with the alphabetical comparison
// and the comparison by length: a sort keeps every word, puts them in order, does
// the same as the plain sort steps on the comparison itself, and descending is
// the exact reverse of ascending. The orderings by locale, which rank all words at
// once from sort keys, give the very same texts and generator states.
//
// The plain sort steps, the reference here, need quadratic time and one level of
// recursion per word on a list of many equal words (the sort itself takes a
// shortcut there), so the word count is capped.

#include "../common/PlainSortSteps.h"
#include "FuzzCheck.h"

#include "core/WordList.h"
#include "core/WordOrdering.h"
#include "core/WordText.h"

#include <QLocale>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>

namespace {

constexpr std::size_t kMaxInputSize = 16 * 1024;
constexpr std::size_t kMaxWords = 2000;

const TAlphabeticalCompare &germanAlphabetical()
{
    static const TAlphabeticalCompare compare =
        localeAlphabeticalCompare(QLocale(QLocale::German, QLocale::Germany));
    return compare;
}

std::vector<QByteArray> sortedBytes(std::vector<QByteArray> words)
{
    std::sort(words.begin(), words.end());
    return words;
}

// The sort's plain steps applied directly to the comparison of the words.
std::vector<QByteArray> referenceSort(const std::vector<QByteArray> &words,
                                      const TIndexCompare &compare, std::mt19937 &generator)
{
    std::vector<std::int32_t> at(words.size());
    std::iota(at.begin(), at.end(), 0);
    plainSortSteps(
        0, static_cast<std::int32_t>(words.size()) - 1,
        [&](std::int32_t i, std::int32_t j) {
            return compare(at[static_cast<std::size_t>(i)], at[static_cast<std::size_t>(j)]);
        },
        [&](std::int32_t i, std::int32_t j) {
            std::swap(at[static_cast<std::size_t>(i)], at[static_cast<std::size_t>(j)]);
        },
        generator);
    std::vector<QByteArray> result;
    for (const std::int32_t index : at)
        result.push_back(words[static_cast<std::size_t>(index)]);
    return result;
}

QByteArray textOf(const std::vector<QByteArray> &words)
{
    QByteArray text;
    for (const QByteArray &word : words)
        text += word + "\r\n";
    return text;
}

TIndexCompare lengthCompare(const std::vector<QByteArray> &words)
{
    auto lengths = std::make_shared<std::vector<std::int32_t>>();
    for (const QByteArray &word : words)
        lengths->push_back(wordLength(word));
    TIndexCompare alphabetical = germanAlphabetical()(words);
    return [lengths, alphabetical](std::int32_t i, std::int32_t j) {
        return CompareWordLength(*lengths, alphabetical, i, j);
    };
}

using TSort = void (*)(TWordList &, bool, std::mt19937 &, const TAlphabeticalCompare &);
using TLocaleSort = void (*)(TWordList &, bool, std::mt19937 &, const QLocale &);

const QLocale kGerman(QLocale::German, QLocale::Germany);
using TMakeCompare = TIndexCompare (*)(const std::vector<QByteArray> &);

void checkSort(const QByteArray &text, const std::vector<QByteArray> &words, TSort sort,
               TLocaleSort localeSort, TMakeCompare makeCompare, std::uint32_t seed)
{
    TWordList ascending;
    ascending.setText(text);
    std::mt19937 ascendingGenerator(seed);
    sort(ascending, true, ascendingGenerator, germanAlphabetical());
    const std::vector<QByteArray> result = splitWords(ascending.text());
    FUZZ_CHECK(ascending.text() == textOf(result));
    FUZZ_CHECK(sortedBytes(result) == sortedBytes(words));

    const TIndexCompare compare = makeCompare(result);
    for (std::size_t k = 1; k < result.size(); ++k)
        FUZZ_CHECK(compare(static_cast<std::int32_t>(k - 1), static_cast<std::int32_t>(k)) <= 0);

    std::mt19937 referenceGenerator(seed);
    FUZZ_CHECK(result == referenceSort(words, makeCompare(words), referenceGenerator));
    FUZZ_CHECK(referenceGenerator == ascendingGenerator);

    TWordList descending;
    descending.setText(text);
    std::mt19937 descendingGenerator(seed);
    sort(descending, false, descendingGenerator, germanAlphabetical());
    std::vector<QByteArray> reversed = result;
    std::reverse(reversed.begin(), reversed.end());
    FUZZ_CHECK(descending.text() == textOf(reversed));

    for (const bool direction : {true, false}) {
        TWordList ranked;
        ranked.setText(text);
        std::mt19937 rankedGenerator(seed);
        localeSort(ranked, direction, rankedGenerator, kGerman);
        FUZZ_CHECK(ranked.text() == (direction ? ascending.text() : descending.text()));
        FUZZ_CHECK(rankedGenerator == (direction ? ascendingGenerator : descendingGenerator));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1 || size > kMaxInputSize)
        return 0;
    // The first byte chooses the generator's seed, the rest is the list.
    const std::uint32_t seed = data[0];
    const QByteArray text(reinterpret_cast<const char *>(data) + 1,
                          static_cast<qsizetype>(size - 1));
    const std::vector<QByteArray> words = splitWords(text);
    if (words.size() > kMaxWords)
        return 0;

    checkSort(
        text, words, &SortAlphabetical, &SortAlphabetical,
        [](const std::vector<QByteArray> &w) { return germanAlphabetical()(w); }, seed);
    checkSort(text, words, &SortByLength, &SortByLength, &lengthCompare, seed);

    TWordList shuffled;
    shuffled.setText(text);
    std::mt19937 generator(seed);
    ShuffleWords(shuffled, generator);
    FUZZ_CHECK(sortedBytes(splitWords(shuffled.text())) == sortedBytes(words));

    // Reversing keeps every word and, where it can, every line break: twice gives
    // the text back, or the words with CR LF where an empty word would have joined
    // a lone CR and a lone LF.
    TWordList reversed;
    reversed.setText(text);
    ReverseWords(reversed);
    std::vector<QByteArray> backwards = words;
    std::reverse(backwards.begin(), backwards.end());
    FUZZ_CHECK(splitWords(reversed.text()) == backwards);
    FUZZ_CHECK(reversed.count() == static_cast<std::int32_t>(words.size()));
    ReverseWords(reversed);
    FUZZ_CHECK(splitWords(reversed.text()) == words);
    FUZZ_CHECK(reversed.text() == text || reversed.text() == textOf(words));
    return 0;
}
