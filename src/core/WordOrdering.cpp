#include "core/WordOrdering.h"

#include "core/WordSort.h"
#include "core/WordText.h"
#include "platform/Collation.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <utility>

namespace {

// Ranks the words in the order of the comparison: equal words share a rank, and
// ranks compare as their words do. The sort then compares ranks, which gives the
// same result for every comparison as the words themselves, only faster.
std::vector<std::uint32_t> ranksOf(std::size_t count, const TIndexCompare &compare)
{
    std::vector<std::int32_t> byOrder(count);
    std::iota(byOrder.begin(), byOrder.end(), 0);
    std::sort(byOrder.begin(), byOrder.end(),
              [&](std::int32_t a, std::int32_t b) { return compare(a, b) < 0; });
    std::vector<std::uint32_t> ranks(count);
    std::uint32_t rank = 0;
    for (std::size_t k = 0; k < count; ++k) {
        if (k > 0 && compare(byOrder[k - 1], byOrder[k]) != 0)
            ++rank;
        ranks[static_cast<std::size_t>(byOrder[k])] = rank;
    }
    return ranks;
}

int compareNumbers(std::uint32_t first, std::uint32_t second)
{
    return int(first > second) - int(first < second);
}

// The comparison by ranks: the same order as the comparison they were made from.
TIndexCompare rankCompare(std::vector<std::uint32_t> ranks)
{
    return [ranks = std::make_shared<const std::vector<std::uint32_t>>(std::move(ranks))](
               std::int32_t i, std::int32_t j) {
        return compareNumbers((*ranks)[static_cast<std::size_t>(i)],
                              (*ranks)[static_cast<std::size_t>(j)]);
    };
}

// The words of a list, split by the list's own rule. They point into the list's
// text, which the copy keeps alive until the list has its new text.
struct TWorkingCopy
{
    explicit TWorkingCopy(const TWordList &list) : source(list.text())
    {
        const std::vector<QByteArrayView> views = splitWordViews(source);
        words.reserve(views.size());
        for (const QByteArrayView view : views)
            words.push_back(QByteArray::fromRawData(view.data(), view.size()));
    }

    QByteArray source;
    std::vector<QByteArray> words;
};

// Every word followed by CR LF, the last one too.
void writeBack(TWordList &list, const std::vector<QByteArray> &words)
{
    qsizetype size = 0;
    for (const QByteArray &word : words)
        size += word.size() + 2;
    QByteArray text;
    text.reserve(size);
    for (const QByteArray &word : words) {
        text += word;
        text += "\r\n";
    }
    list.setText(std::move(text));
}

void sortList(TWordList &list, bool ascending, std::mt19937 &generator,
              const TAlphabeticalCompare &makeCompare)
{
    TWorkingCopy copy(list);
    if (copy.words.size() >= 2)
        sortWords(copy.words, makeCompare(copy.words), generator);
    // Writing the reverse gives the very text that ReverseWords would make of the
    // ascending list, without a second pass over the whole list.
    if (!ascending)
        std::reverse(copy.words.begin(), copy.words.end());
    writeBack(list, copy.words);
}

} // namespace

TAlphabeticalCompare localeAlphabeticalCompare(const QLocale &locale)
{
    return [collation = platform::TCollation(locale)](const std::vector<QByteArray> &words) {
        auto keys = std::make_shared<std::vector<platform::TCollation::Key>>();
        keys->reserve(words.size());
        for (const QByteArray &word : words)
            keys->push_back(collation.key(wordDisplayText(word)));
        return TIndexCompare([keys](std::int32_t i, std::int32_t j) {
            return platform::TCollation::compareKeys((*keys)[static_cast<std::size_t>(i)],
                                                     (*keys)[static_cast<std::size_t>(j)]);
        });
    };
}

int CompareWordLength(const std::vector<std::int32_t> &lengths, const TIndexCompare &alphabetical,
                      std::int32_t i, std::int32_t j)
{
    const std::int32_t first = lengths[static_cast<std::size_t>(i)];
    const std::int32_t second = lengths[static_cast<std::size_t>(j)];
    if (first == second)
        return alphabetical(i, j);
    return first > second ? 1 : -1;
}

void sortWords(std::vector<QByteArray> &words, const TIndexCompare &compare,
               std::mt19937 &generator)
{
    // Each entry holds a word's rank in its high half and its index in the low half.
    const std::vector<std::uint32_t> ranks = ranksOf(words.size(), compare);
    std::vector<std::uint64_t> entries(words.size());
    for (std::size_t k = 0; k < words.size(); ++k)
        entries[k] = std::uint64_t(ranks[k]) << 32 | k;
    const auto rankAt = [&](std::int32_t position) {
        return static_cast<std::uint32_t>(entries[static_cast<std::size_t>(position)] >> 32);
    };
    sortRange(
        static_cast<std::int32_t>(words.size()),
        [&](std::int32_t i, std::int32_t j) { return compareNumbers(rankAt(i), rankAt(j)); },
        [&](std::int32_t i, std::int32_t j) {
            std::swap(entries[static_cast<std::size_t>(i)], entries[static_cast<std::size_t>(j)]);
        },
        generator);
    std::vector<QByteArray> sorted;
    sorted.reserve(words.size());
    for (const std::uint64_t entry : entries)
        sorted.push_back(std::move(words[static_cast<std::size_t>(entry & 0xFFFFFFFFu)]));
    words = std::move(sorted);
}

void SortAlphabetical(TWordList &list, bool ascending, std::mt19937 &generator,
                      const TAlphabeticalCompare &alphabetical)
{
    sortList(list, ascending, generator, alphabetical);
}

void SortByLength(TWordList &list, bool ascending, std::mt19937 &generator,
                  const TAlphabeticalCompare &alphabetical)
{
    sortList(list, ascending, generator, [&](const std::vector<QByteArray> &words) {
        auto lengths = std::make_shared<std::vector<std::int32_t>>();
        lengths->reserve(words.size());
        for (const QByteArray &word : words)
            lengths->push_back(wordLength(word));
        // Most words share their length with many others, so the alphabetical order
        // is settled once for all words rather than asked again for every tie.
        TIndexCompare byAlphabet = rankCompare(ranksOf(words.size(), alphabetical(words)));
        return TIndexCompare([lengths, byAlphabet](std::int32_t i, std::int32_t j) {
            return CompareWordLength(*lengths, byAlphabet, i, j);
        });
    });
}

void ShuffleWords(TWordList &list, std::mt19937 &generator)
{
    TWorkingCopy copy(list);
    std::vector<QByteArray> &words = copy.words;
    for (auto i = static_cast<std::int64_t>(words.size()) - 1; i >= 1; --i) {
        const std::uint32_t j = RandomBelow(generator, static_cast<std::uint32_t>(i + 1));
        std::swap(words[static_cast<std::size_t>(i)], words[j]);
    }
    writeBack(list, words);
}

void ReverseWords(TWordList &list)
{
    // The list keeps these words, so they are copies rather than views.
    const std::vector<QByteArray> words = splitWords(list.text());
    const std::size_t count = words.size();
    for (std::size_t i = 0; i < count; ++i)
        list.replaceWord(static_cast<std::int32_t>(i), words[count - 1 - i]);
    // An empty word that comes to lie between a lone CR and a lone LF would join
    // them into one line break and so vanish from the text. The words are then
    // written back with CR LF, as every other ordering does.
    if (splitWords(list.text()).size() != count) {
        std::vector<QByteArray> reversed(words.rbegin(), words.rend());
        writeBack(list, reversed);
    }
}
