#include "core/WordRanking.h"

#include "core/WordText.h"
#include "platform/Collation.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

namespace {

// Fewer words than this are not worth a thread of their own.
constexpr std::size_t kWordsPerThread = 4096;

struct TKeyRef
{
    const std::uint8_t *data;
    std::size_t length;
};

// A word in the sort: the first eight bytes of its key, big-endian and padded with
// zeros, decide most comparisons without reading the key itself. A smaller head
// means a smaller key; equal heads need the whole keys.
struct TSortEntry
{
    std::uint64_t head;
    std::uint32_t index;
};

std::uint64_t headOf(const TKeyRef &key)
{
    std::uint64_t head = 0;
    const std::size_t count = std::min<std::size_t>(key.length, 8);
    for (std::size_t k = 0; k < count; ++k)
        head |= std::uint64_t(key.data[k]) << (56 - 8 * k);
    return head;
}

// Byte by byte; of two keys where one begins the other, the shorter comes first.
int compareKeys(const TKeyRef &first, const TKeyRef &second)
{
    const std::size_t common = std::min(first.length, second.length);
    // Empty keys may have no bytes at all to point to.
    const int bytes = common == 0 ? 0 : std::memcmp(first.data, second.data, common);
    if (bytes != 0)
        return bytes;
    return int(first.length > second.length) - int(first.length < second.length);
}

// One thread's share of the words, begin .. end - 1: their keys one after the
// other, and the words sorted by key.
class TKeyedPart
{
public:
    TKeyedPart(const QLocale &locale, std::size_t begin, std::size_t end)
        : FMaker(locale), FBegin(begin), FEnd(end)
    {
    }

    bool isValid() const { return FMaker.isValid(); }
    std::size_t begin() const { return FBegin; }

    TKeyRef key(std::size_t index) const
    {
        const std::size_t offset = FOffsets[index - FBegin];
        return TKeyRef{FBytes.data() + offset, FOffsets[index - FBegin + 1] - offset};
    }

    void make(const TWordAt &wordAt, std::vector<std::int32_t> *lengths)
    {
        TWordTextDecoder decoder;
        FOffsets.reserve(FEnd - FBegin + 1);
        // Room for keys of usual length; only what is written is touched.
        FBytes.reserve((FEnd - FBegin) * 32);
        for (std::size_t i = FBegin; i < FEnd; ++i) {
            const QStringView text = decoder.decode(wordAt(i));
            if (lengths)
                (*lengths)[i] = textLength(text);
            FOffsets.push_back(FBytes.size());
            FMaker.appendKey(text, FBytes);
        }
        FOffsets.push_back(FBytes.size());
        FEntries.reserve(FEnd - FBegin);
        for (std::size_t i = FBegin; i < FEnd; ++i)
            FEntries.push_back(TSortEntry{headOf(key(i)), static_cast<std::uint32_t>(i)});
        std::sort(FEntries.begin(), FEntries.end(),
                  [this](const TSortEntry &first, const TSortEntry &second) {
                      if (first.head != second.head)
                          return first.head < second.head;
                      return compareKeys(key(first.index), key(second.index)) < 0;
                  });
    }

    const std::vector<TSortEntry> &entries() const { return FEntries; }

private:
    platform::TSortKeyMaker FMaker;
    std::size_t FBegin;
    std::size_t FEnd;
    std::vector<std::size_t> FOffsets;
    std::vector<std::uint8_t> FBytes;
    std::vector<TSortEntry> FEntries;
};

// Without a collator of our own: the collation's keys, one word after the other.
std::vector<std::uint32_t> ranksByCollation(std::size_t count, const TWordAt &wordAt,
                                            const QLocale &locale)
{
    const platform::TCollation collation(locale);
    std::vector<platform::TCollation::Key> keys;
    keys.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        keys.push_back(collation.key(wordDisplayText(wordAt(i).toByteArray())));
    std::vector<std::uint32_t> order(count);
    for (std::size_t k = 0; k < order.size(); ++k)
        order[k] = static_cast<std::uint32_t>(k);
    std::sort(order.begin(), order.end(), [&](std::uint32_t first, std::uint32_t second) {
        return platform::TCollation::compareKeys(keys[first], keys[second]) < 0;
    });
    std::vector<std::uint32_t> ranks(count);
    std::uint32_t rank = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (k > 0 && platform::TCollation::compareKeys(keys[order[k - 1]], keys[order[k]]) != 0)
            ++rank;
        ranks[order[k]] = rank;
    }
    return ranks;
}

} // namespace

TWordRanking rankWords(const std::vector<QByteArrayView> &words, const QLocale &locale,
                       bool withLengths)
{
    return rankWords(
        words.size(), [&words](std::size_t index) { return words[index]; }, locale, withLengths);
}

TWordRanking rankWords(std::size_t count, const TWordAt &wordAt, const QLocale &locale,
                       bool withLengths)
{
    TWordRanking ranking;
    ranking.ranks.resize(count);
    if (withLengths)
        ranking.lengths.resize(count);
    if (count == 0)
        return ranking;

    const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t partCount =
        std::clamp<std::size_t>(count / kWordsPerThread, 1, std::min<std::size_t>(processors, 8));
    std::vector<std::unique_ptr<TKeyedPart>> parts;
    for (std::size_t part = 0; part < partCount; ++part)
        parts.push_back(std::make_unique<TKeyedPart>(locale, count * part / partCount,
                                                     count * (part + 1) / partCount));
    if (!parts[0]->isValid()) {
        ranking.ranks = ranksByCollation(count, wordAt, locale);
        if (withLengths)
            for (std::size_t i = 0; i < count; ++i)
                ranking.lengths[i] = wordLength(wordAt(i).toByteArray());
        return ranking;
    }
    std::vector<std::int32_t> *lengths = withLengths ? &ranking.lengths : nullptr;
    {
        std::vector<std::jthread> threads;
        for (std::size_t part = 1; part < partCount; ++part)
            threads.emplace_back([&, part] { parts[part]->make(wordAt, lengths); });
        parts[0]->make(wordAt, lengths);
    }
    const auto keyOf = [&](std::uint32_t index) {
        std::size_t part = partCount - 1;
        while (parts[part]->begin() > index)
            --part;
        return parts[part]->key(index);
    };

    // The parts' sorted words merged, ranked on the way: a new rank wherever a word
    // differs from the one before.
    std::vector<std::size_t> next(partCount, 0);
    std::optional<TSortEntry> previous;
    std::uint32_t rank = 0;
    for (std::size_t k = 0; k < count; ++k) {
        std::size_t smallest = partCount;
        for (std::size_t part = 0; part < partCount; ++part) {
            if (next[part] == parts[part]->entries().size())
                continue;
            const TSortEntry &candidate = parts[part]->entries()[next[part]];
            if (smallest == partCount)
                smallest = part;
            else {
                const TSortEntry &best = parts[smallest]->entries()[next[smallest]];
                if (candidate.head < best.head ||
                    (candidate.head == best.head &&
                     compareKeys(keyOf(candidate.index), keyOf(best.index)) < 0))
                    smallest = part;
            }
        }
        const TSortEntry entry = parts[smallest]->entries()[next[smallest]++];
        if (previous && (previous->head != entry.head ||
                         compareKeys(keyOf(previous->index), keyOf(entry.index)) != 0))
            ++rank;
        ranking.ranks[entry.index] = rank;
        previous = entry;
    }
    return ranking;
}
