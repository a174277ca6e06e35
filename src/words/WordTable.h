#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The German word table: every form of the system's German dictionary
// (/usr/share/dict/ngerman of the package wngerman) that is a word of letters,
// with its spoken syllables, its rank among the 50,000 most frequent forms of
// spoken German (film and TV subtitles, CC BY-SA 4.0; none for the rest) and
// whether it is a noun (a capital first letter). Made once from those sources
// into a derived table (a text file of one word a line, "Ra|di|o<TAB>rank"),
// which the program reads.
struct TWordEntry
{
    QString word;
    // Where its syllables begin, after the first: positions in code units.
    std::vector<std::uint16_t> splits;
    // 1 for the most frequent form; 0 for a form outside the frequency list.
    std::int32_t rank = 0;
    bool noun = false;

    qsizetype letters() const { return word.size(); }
    qsizetype syllableCount() const { return static_cast<qsizetype>(splits.size()) + 1; }
    // The word with '|' between its syllables ("Ra|di|o").
    QString marked() const;
};

class TWordTable
{
public:
    // The derived table; nullptr and the reason (German, for a message) when it
    // cannot be read.
    static std::unique_ptr<TWordTable> load(const QString &path, QString *error);
    // From entries given directly (tests, the tool that makes the derived table).
    explicit TWordTable(std::vector<TWordEntry> entries);

    const std::vector<TWordEntry> &entries() const { return FEntries; }
    qsizetype size() const { return static_cast<qsizetype>(FEntries.size()); }
    // Whether the table has this form, in any case.
    bool containsAnyCase(QStringView word) const;

private:
    std::vector<TWordEntry> FEntries;
    // ... whatever the lookup in any case needs
};

// What the list is made of. Ranges are inclusive; the dialog keeps from <= to.
struct TListCriteria
{
    int minSyllables = 1;
    int maxSyllables = 2;
    int minLetters = 3;
    int maxLetters = 8;
    // Only the most frequent forms up to this rank; 0 for all.
    int frequencyLimit = 5000;
    enum class TWordClass
    {
        All,
        Nouns,
        Others
    } wordClass = TWordClass::All;
    // Alternatives, each matched ignoring case; empty: no condition. Besides
    // letters, "contains" and "containsNot" know two classes by their names in
    // the pick list: "doppelte Konsonanten" and "Dehnungs-h".
    QStringList startsWith;
    QStringList contains;
    QStringList containsNot;
    enum class TUmlauts
    {
        Any,
        Required,
        Excluded
    } umlauts = TUmlauts::Any;
    int count = 40; // 5..1000
    enum class TOrder
    {
        Random,
        MostFrequentFirst,
        ByLength,
        Alphabetical
    } order = TOrder::Random;
    bool pseudoWords = false;
    // The random order and the pseudo-words follow this seed.
    std::uint32_t seed = 1;
};

// The alternatives of a text field: split at commas, blanks trimmed, empty ones dropped.
QStringList criteriaAlternatives(const QString &text);

// The graphemes and clusters of the pick list, in its order.
QStringList trainingGraphemes();

struct TMadeList
{
    // How many words of the table match (for pseudo-words: how many could be made,
    // at most the count asked for).
    qsizetype matching = 0;
    // The list: at most criteria.count entries, in the order asked for.
    std::vector<TWordEntry> words;
};

TMadeList makeWordList(const TWordTable &table, const TListCriteria &criteria);
