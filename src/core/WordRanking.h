#pragma once

#include <QByteArrayView>
#include <QLocale>

#include <cstdint>
#include <functional>
#include <vector>

// The alphabetical ranks of many words at once, in the order of TCollation for the
// locale (case-insensitive, on the words as they are shown, empty words first):
// words that compare equal share a rank, and ranks compare as their words do,
// numbered 0, 1, 2, ... without gaps. The sort keys are made, and sorted, on
// several threads; comparing ranks then gives for every pair of words what the
// collation gives.
struct TWordRanking
{
    std::vector<std::uint32_t> ranks;
    // Each word's length in Unicode characters (wordLength), when asked for.
    std::vector<std::int32_t> lengths;
};

TWordRanking rankWords(const std::vector<QByteArrayView> &words, const QLocale &locale,
                       bool withLengths = false);
// The same for count words given one by one (called from several threads at once).
using TWordAt = std::function<QByteArrayView(std::size_t index)>;
TWordRanking rankWords(std::size_t count, const TWordAt &wordAt, const QLocale &locale,
                       bool withLengths = false);
