#include "core/WordRanking.h"

#include "core/WordText.h"
#include "platform/Collation.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>

namespace {

// Fewer words than this are not worth a thread of their own.
constexpr std::size_t kWordsPerThread = 4096;

struct TKeyRef
{
    const std::uint8_t *data;
    std::uint32_t length;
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
    const std::uint32_t count = std::min<std::uint32_t>(key.length, 8);
    for (std::uint32_t k = 0; k < count; ++k)
        head |= std::uint64_t(key.data[k]) << (56 - 8 * k);
    return head;
}

// Byte by byte; of two keys where one begins the other, the shorter comes first.
int compareKeys(const TKeyRef &first, const TKeyRef &second)
{
    const int bytes = std::memcmp(first.data, second.data, std::min(first.length, second.length));
    if (bytes != 0)
        return bytes;
    return int(first.length > second.length) - int(first.length < second.length);
}

struct TEntryLess
{
    const std::vector<TKeyRef> &keys;

    bool operator()(const TSortEntry &first, const TSortEntry &second) const
    {
        if (first.head != second.head)
            return first.head < second.head;
        return compareKeys(keys[first.index], keys[second.index]) < 0;
    }
};

// One thread's share of the words: their keys, and their indices sorted by key.
class TKeyedPart
{
public:
    explicit TKeyedPart(const QLocale &locale) : FMaker(locale) {}

    bool isValid() const { return FMaker.isValid(); }

    void make(const std::vector<QByteArrayView> &words, std::size_t begin, std::size_t end,
              std::vector<TKeyRef> &keys, std::vector<std::int32_t> *lengths)
    {
        TWordTextDecoder decoder;
        std::vector<std::size_t> offsets;
        offsets.reserve(end - begin);
        FBytes.reserve((end - begin) * 24);
        for (std::size_t i = begin; i < end; ++i) {
            const QStringView text = decoder.decode(words[i]);
            if (lengths)
                (*lengths)[i] = textLength(text);
            offsets.push_back(FBytes.size());
            FMaker.appendKey(text, FBytes);
        }
        FEntries.reserve(end - begin);
        for (std::size_t i = begin; i < end; ++i) {
            const std::size_t offset = offsets[i - begin];
            const std::size_t next = i + 1 < end ? offsets[i + 1 - begin] : FBytes.size();
            keys[i] = TKeyRef{FBytes.data() + offset, static_cast<std::uint32_t>(next - offset)};
            FEntries.push_back(TSortEntry{headOf(keys[i]), static_cast<std::uint32_t>(i)});
        }
        std::sort(FEntries.begin(), FEntries.end(), TEntryLess{keys});
    }

    std::vector<TSortEntry> FEntries;

private:
    platform::TSortKeyMaker FMaker;
    std::vector<std::uint8_t> FBytes;
};

// Without a collator of our own: the collation's keys, one word after the other.
std::vector<std::uint32_t> ranksByCollation(const std::vector<QByteArrayView> &words,
                                            const QLocale &locale)
{
    const platform::TCollation collation(locale);
    std::vector<platform::TCollation::Key> keys;
    keys.reserve(words.size());
    for (const QByteArrayView word : words)
        keys.push_back(collation.key(wordDisplayText(word.toByteArray())));
    std::vector<std::uint32_t> order(words.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        order[k] = static_cast<std::uint32_t>(k);
    std::sort(order.begin(), order.end(), [&](std::uint32_t first, std::uint32_t second) {
        return platform::TCollation::compareKeys(keys[first], keys[second]) < 0;
    });
    std::vector<std::uint32_t> ranks(words.size());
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
    const std::size_t count = words.size();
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
        parts.push_back(std::make_unique<TKeyedPart>(locale));
    if (!parts[0]->isValid()) {
        ranking.ranks = ranksByCollation(words, locale);
        if (withLengths)
            for (std::size_t i = 0; i < count; ++i)
                ranking.lengths[i] = wordLength(words[i].toByteArray());
        return ranking;
    }
    std::vector<TKeyRef> keys(count);
    std::vector<std::int32_t> *lengths = withLengths ? &ranking.lengths : nullptr;
    const auto boundary = [&](std::size_t part) {
        return count * part / partCount;
    };
    {
        std::vector<std::jthread> threads;
        for (std::size_t part = 1; part < partCount; ++part)
            threads.emplace_back([&, part] {
                parts[part]->make(words, boundary(part), boundary(part + 1), keys, lengths);
            });
        parts[0]->make(words, 0, boundary(1), keys, lengths);
    }

    // The parts' sorted entries merged into one order.
    std::vector<TSortEntry> order = std::move(parts[0]->FEntries);
    std::vector<TSortEntry> merged;
    for (std::size_t part = 1; part < partCount; ++part) {
        merged.resize(order.size() + parts[part]->FEntries.size());
        std::merge(order.begin(), order.end(), parts[part]->FEntries.begin(),
                   parts[part]->FEntries.end(), merged.begin(), TEntryLess{keys});
        std::swap(order, merged);
    }

    std::uint32_t rank = 0;
    for (std::size_t k = 0; k < count; ++k) {
        if (k > 0 && (order[k - 1].head != order[k].head ||
                      compareKeys(keys[order[k - 1].index], keys[order[k].index]) != 0))
            ++rank;
        ranking.ranks[order[k].index] = rank;
    }
    return ranking;
}
