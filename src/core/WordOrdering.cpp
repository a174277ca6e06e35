#include "core/WordOrdering.h"

#include "core/WordRanking.h"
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

// The order that sortRange gives to words with these ranks: the words' indices,
// first to last. Ranks of any unsigned type; only how they compare matters.
template <typename Rank>
std::vector<std::uint32_t> orderByRanks(const std::vector<Rank> &ranks, std::mt19937 &generator)
{
    struct Entry
    {
        Rank rank;
        std::uint32_t index;
    };
    std::vector<Entry> entries(ranks.size());
    for (std::size_t k = 0; k < ranks.size(); ++k)
        entries[k] = Entry{ranks[k], static_cast<std::uint32_t>(k)};
    sortRange(
        static_cast<std::int32_t>(entries.size()),
        [&](std::int32_t i, std::int32_t j) {
            const Rank first = entries[static_cast<std::size_t>(i)].rank;
            const Rank second = entries[static_cast<std::size_t>(j)].rank;
            return int(first > second) - int(first < second);
        },
        [&](std::int32_t i, std::int32_t j) {
            std::swap(entries[static_cast<std::size_t>(i)], entries[static_cast<std::size_t>(j)]);
        },
        generator);
    std::vector<std::uint32_t> order(entries.size());
    for (std::size_t k = 0; k < entries.size(); ++k)
        order[k] = entries[k].index;
    return order;
}

// The fast way for the locale's collation: all words ranked at once, then put in
// order in the list itself. Descending is the reverse of the ascending order, the
// very order that ReverseWords would make of the ascending list.
template <typename MakeRanks>
void sortByRanking(TWordList &list, bool ascending, std::mt19937 &generator, MakeRanks makeRanks)
{
    const auto count = static_cast<std::size_t>(list.count());
    const TWordAt wordAt = [&list](std::size_t index) {
        return list.wordView(static_cast<std::int32_t>(index));
    };
    std::vector<std::uint32_t> order;
    if (count >= 2) {
        order = orderByRanks(makeRanks(count, wordAt), generator);
    } else {
        order.resize(count);
        std::iota(order.begin(), order.end(), 0u);
    }
    if (!ascending)
        std::reverse(order.begin(), order.end());
    list.reorder(order);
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
                      const QLocale &locale)
{
    sortByRanking(list, ascending, generator, [&](std::size_t count, const TWordAt &wordAt) {
        return rankWords(count, wordAt, locale).ranks;
    });
}

void SortByLength(TWordList &list, bool ascending, std::mt19937 &generator, const QLocale &locale)
{
    sortByRanking(list, ascending, generator, [&](std::size_t count, const TWordAt &wordAt) {
        const TWordRanking ranking = rankWords(count, wordAt, locale, true);
        // The length decides, the alphabetical rank breaks ties.
        std::vector<std::uint64_t> ranks(count);
        for (std::size_t k = 0; k < count; ++k)
            ranks[k] = std::uint64_t(static_cast<std::uint32_t>(ranking.lengths[k])) << 32 |
                       ranking.ranks[k];
        return ranks;
    });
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
    std::vector<std::uint32_t> order(static_cast<std::size_t>(list.count()));
    std::iota(order.begin(), order.end(), 0u);
    for (auto i = static_cast<std::int64_t>(order.size()) - 1; i >= 1; --i) {
        const std::uint32_t j = RandomBelow(generator, static_cast<std::uint32_t>(i + 1));
        std::swap(order[static_cast<std::size_t>(i)], order[j]);
    }
    list.reorder(order);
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
