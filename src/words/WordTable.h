#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

// The German word table: every form of the system's German dictionary
// (/usr/share/dict/ngerman of the package wngerman) that is a word of letters,
// with its spoken syllables, its rank among the 50,000 most frequent forms of
// spoken German (film and TV subtitles, CC BY-SA 4.0; none for the rest) and
// whether it is a noun (a capital first letter). Made once from those sources
// (words/WordTableSources.h) into a derived table, which the program reads.
//
// The derived table is UTF-8 text, one line each, '\n' after every line:
//   #Wortschatz 1 <entries> <other forms>      the first line
//   Ra|di|o<TAB>1234                           an entry: its syllables, its rank
//   Ab|scheu                                   an entry without a rank
//   !NATO                                      another form of the dictionary
// The entries come first, in the dictionary's order, then the other forms: those
// of the dictionary that are no entries (abbreviations), known only so that a
// made-up word is never one of them. An entry is letters alone, with '|' between
// its syllables; a rank is 1 or more. The counts of the first line tell a
// complete file from a cut one.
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
    // An entry from its marked form ("Ra|di|o"): nullopt for an empty piece or a
    // character other than a letter. A capital first letter makes it a noun.
    static std::optional<TWordEntry> fromMarked(QStringView marked, std::int32_t rank = 0);
};

// The table keeps its entries compact (the words in lower case one after the
// other, a record of 16 bytes each, the splits as bytes) and makes a
// TWordEntry when asked: a whole dictionary takes about 16 MB.
class TWordTable
{
public:
    // The longest entry, in letters.
    static constexpr qsizetype kMaxLetters = 200;

    // The derived table; nullptr and the reason (German, for a message) when it
    // cannot be read, is no word table, has a bad line or is cut short.
    static std::unique_ptr<TWordTable> load(const QString &path, QString *error);
    // The same from the file's bytes.
    static std::unique_ptr<TWordTable> fromText(const QByteArray &text, QString *error);
    // From entries given directly (tests, the tool that makes the derived table);
    // otherForms: forms of the dictionary that are no entries. An entry that is
    // empty or longer than kMaxLetters is left out.
    explicit TWordTable(const std::vector<TWordEntry> &entries, const QStringList &otherForms = {});
    ~TWordTable();
    TWordTable(const TWordTable &) = delete;
    TWordTable &operator=(const TWordTable &) = delete;

    qsizetype size() const { return static_cast<qsizetype>(FRecords.size()); }
    TWordEntry entry(qsizetype index) const;
    // All entries, made anew: for the tool and tests, not for the whole table
    // where speed counts.
    std::vector<TWordEntry> entries() const;
    const QStringList &otherForms() const { return FOtherForms; }
    // Whether the table has this form, in any case, as an entry or another form.
    bool containsAnyCase(QStringView word) const;
    // The derived table's text, as load() reads it.
    QByteArray derivedText() const;

    // For the list maker: an entry's parts without making it.
    enum TFeature : std::uint8_t
    {
        HasUmlaut = 1,
        HasDoubleConsonant = 2,
        HasLengtheningH = 4,
    };
    QStringView lowerWord(qsizetype index) const
    {
        const TRecord &record = FRecords[static_cast<std::size_t>(index)];
        return QStringView(FLower).sliced(record.lowerStart, record.letters);
    }
    std::uint8_t features(qsizetype index) const { return record(index).features; }
    std::int32_t rank(qsizetype index) const { return record(index).rank; }
    bool isNoun(qsizetype index) const { return record(index).flags & Noun; }
    qsizetype letters(qsizetype index) const { return record(index).letters; }
    qsizetype syllableCount(qsizetype index) const { return record(index).splitCount + 1; }
    // Where its syllables begin, after the first.
    std::basic_string_view<std::uint8_t> splits(qsizetype index) const
    {
        const TRecord &record = FRecords[static_cast<std::size_t>(index)];
        return {FSplits.data() + record.splitsStart, record.splitCount};
    }
    // The ranked entries' indices, most frequent first (equal ranks in table order).
    const std::vector<std::uint32_t> &byRank() const { return FByRank; }

private:
    TWordTable() = default;
    enum TFlag : std::uint8_t
    {
        Noun = 1,
        CapitalFirst = 2, // the word is its lower case with a capital first letter
        Irregular = 4,    // the word is neither: in FIrregular
    };
    struct TRecord
    {
        std::uint32_t lowerStart = 0;
        std::uint32_t splitsStart = 0;
        std::int32_t rank = 0;
        std::uint8_t letters = 0;
        std::uint8_t splitCount = 0;
        std::uint8_t features = 0;
        std::uint8_t flags = 0;
    };
    const TRecord &record(qsizetype index) const
    {
        return FRecords[static_cast<std::size_t>(index)];
    }
    // Adds an entry: its letters as written, its splits, rank and noun flag.
    void add(QStringView word, const std::uint8_t *splits, std::size_t splitCount,
             std::int32_t rank, bool noun);
    void finish();

    // All entries in lower case, one after the other, then the other forms.
    QString FLower;
    qsizetype FLowerUsed = 0; // while the entries are added
    std::vector<TRecord> FRecords;
    std::vector<std::uint8_t> FSplits;
    QHash<std::uint32_t, QString> FIrregular;
    QStringList FOtherForms;
    std::vector<std::uint32_t> FOtherStarts; // into FLower, one more than the forms
    std::vector<std::uint32_t> FByRank;
    // The lower-case forms, made on the first containsAnyCase().
    mutable std::once_flag FAnyCaseMade;
    mutable QSet<QStringView> FAnyCase;
};

// The places the program looks for the derived table: "Wortschatz.txt" beside
// the executable (a build), else in an installation's data folder
// ("share/tarvenau/Wortschatz.txt" beside the executable's "bin"), else the one
// beside the executable all the same. The executable as QCoreApplication's
// applicationFilePath().
QString wordTablePath(const QString &executablePath);
// The dictionary the table is made from.
QString germanDictionaryPath();
// The message when the table at tablePath could not be loaded for the reason
// loadError: when the file is missing because the dictionary it is made from
// (dictionaryPath) is not installed, that names the package; else which file is
// missing or unreadable, and why.
QString wordTableErrorText(const QString &tablePath, const QString &loadError,
                           const QString &dictionaryPath = germanDictionaryPath());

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
    // The random order, the choice among more matching words than the count,
    // and the pseudo-words follow this seed.
    std::uint32_t seed = 1;
};

// The names of the two classes of "contains" and "containsNot".
QString doubleConsonantsName(); // "doppelte Konsonanten": bb dd ff gg kk ll mm nn pp rr ss tt zz
QString lengtheningHName();     // "Dehnungs-h": a vowel, h, then l m n r or the end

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

// The list. Real words: of all that match, "häufigste zuerst" takes the most
// frequent (unranked ones last, in table order); the other orders take a choice
// by the seed when more match than the count, and put it in their order:
// "zufällig" as drawn, "nach Länge" by letters and then alphabetically,
// "alphabetisch" in German order (umlauts beside their base letters, case only
// after the letters). Pseudo-words: see words/PseudoWords.h.
TMadeList makeWordList(const TWordTable &table, const TListCriteria &criteria);
