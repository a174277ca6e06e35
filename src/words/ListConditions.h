#pragma once

#include "words/WordTable.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

// The conditions of a list on a word's letters ("beginnt mit", "enthält",
// "enthält nicht", the umlauts), prepared once for a whole table: the
// alternatives in lower case, the two classes by their flags.
struct TLetterConditions
{
    explicit TLetterConditions(const TListCriteria &criteria);

    // The alternatives of "enthält": letters, or one of the classes.
    struct TAlternative
    {
        QString letters;          // empty for a class
        std::uint8_t feature = 0; // TWordTable::TFeature of a class
        bool isIn(QStringView lower, std::uint8_t features) const
        {
            return feature ? (features & feature) != 0 : lower.contains(letters);
        }
    };
    std::vector<QString> startsWith;
    std::vector<TAlternative> contains;
    std::vector<TAlternative> containsNot;
    TListCriteria::TUmlauts umlauts = TListCriteria::TUmlauts::Any;

    // lower: the word in lower case; features: its TWordTable::TFeature flags.
    bool matches(QStringView lower, std::uint8_t features) const;
};

// The TWordTable::TFeature flags of a word in lower case.
std::uint8_t wordFeatures(QStringView lower);

// Puts made words in the order asked for; Random and MostFrequentFirst leave
// them as they are.
void orderWords(std::vector<TWordEntry> &words, TListCriteria::TOrder order);
