/*
 * Makes a word list from the table by criteria and holds the tests and orderings that go with it.
 * The texts of the criteria are first turned into lower-case letters or feature flags, then each
 * candidate entry is tested by its numbers and its letters. From the matches a number is drawn by
 * the seed, or taken from the front when the most frequent are wanted, and only the chosen words
 * are sorted. Pseudo-words take another path and share the conditions, the flags and the final
 * ordering.
 */
#include "words/ListConditions.h"
#include "words/PseudoWords.h"
#include "words/WordFeatures.h"
#include "words/WordTable.h"

#include "core/ProgramRandom.h"
#include "platform/Collation.h"

#include <QLocale>

#include <algorithm>
#include <random>

namespace {

bool isClassName(const QString &alternative, const QString &name)
{
    return alternative.compare(name, Qt::CaseInsensitive) == 0;
}

// Turns typed texts into alternatives that carry either a feature flag or letters, never both,
// which is what isIn relies on to choose its test.
std::vector<TLetterConditions::TAlternative> alternativesOf(const QStringList &texts)
{
    std::vector<TLetterConditions::TAlternative> alternatives;
    for (const QString &text : texts) {
        TLetterConditions::TAlternative alternative;
        // The class names are compared before the text is taken as letters, else the name itself
        // would be searched for in the words. Empty texts are dropped, since every word contains
        // the empty string.
        if (isClassName(text, doubleConsonantsName()))
            alternative.feature = TWordTable::HasDoubleConsonant;
        else if (isClassName(text, lengtheningHName()))
            alternative.feature = TWordTable::HasLengtheningH;
        else if (!text.isEmpty())
            alternative.letters = text.toLower();
        else
            continue;
        alternatives.push_back(alternative);
    }
    return alternatives;
}

} // namespace

TLetterConditions::TLetterConditions(const TListCriteria &criteria)
    : contains(alternativesOf(criteria.contains)),
      containsNot(alternativesOf(criteria.containsNot)), umlauts(criteria.umlauts)
{
    // An empty beginning would fit every word and so switch the condition off. Class names have no
    // special meaning here.
    for (const QString &start : criteria.startsWith)
        if (!start.isEmpty())
            startsWith.push_back(start.toLower());
}

// The conditions must all hold, while within one list a single alternative is enough. With "sch"
// and "ie" to contain and "ß" not to contain, "schiff" passes and "spieß" fails.
bool TLetterConditions::matches(QStringView lower, std::uint8_t features) const
{
    if (umlauts == TListCriteria::TUmlauts::Required && !(features & TWordTable::HasUmlaut))
        return false;
    if (umlauts == TListCriteria::TUmlauts::Excluded && (features & TWordTable::HasUmlaut))
        return false;
    // An empty list sets no condition; without this check none_of would be true for it and reject
    // every word.
    if (!startsWith.empty() &&
        std::none_of(startsWith.begin(), startsWith.end(),
                     [lower](const QString &start) { return lower.startsWith(start); }))
        return false;
    if (!contains.empty() &&
        std::none_of(contains.begin(), contains.end(), [&](const TAlternative &alternative) {
            return alternative.isIn(lower, features);
        }))
        return false;
    // For an empty list none_of is true, so no check for emptiness is needed here.
    return std::none_of(
        containsNot.begin(), containsNot.end(),
        [&](const TAlternative &alternative) { return alternative.isIn(lower, features); });
}

std::uint8_t wordFeatures(QStringView lower)
{
    using namespace wordfeatures;
    return static_cast<std::uint8_t>(
        (hasUmlaut(lower) ? TWordTable::HasUmlaut : 0) |
        (hasDoubleConsonant(lower) ? TWordTable::HasDoubleConsonant : 0) |
        (hasLengtheningH(lower) ? TWordTable::HasLengtheningH : 0));
}

void orderWords(std::vector<TWordEntry> &words, TListCriteria::TOrder order)
{
    if (order != TListCriteria::TOrder::Alphabetical && order != TListCriteria::TOrder::ByLength)
        return;
    // German order whatever the user's language: umlauts beside their base
    // letters, case only where the letters are the same.
    const platform::TCollation collation(QLocale(QLocale::German, QLocale::Germany));
    // std::sort is not stable, so words the collation holds equal are told apart by their code
    // units. The result then does not depend on the order they were drawn in.
    const auto alphabetical = [&collation](const TWordEntry &a, const TWordEntry &b) {
        const int compared = collation.compare(a.word, b.word);
        return compared != 0 ? compared < 0 : a.word < b.word;
    };
    if (order == TListCriteria::TOrder::Alphabetical)
        std::sort(words.begin(), words.end(), alphabetical);
    else
        std::sort(words.begin(), words.end(), [&](const TWordEntry &a, const TWordEntry &b) {
            if (a.letters() != b.letters())
                return a.letters() < b.letters();
            return alphabetical(a, b);
        });
}

// The name is both an entry of the choice and the text alternativesOf recognises. It is also what
// the settings keep, so after a change of wording a kept entry would be searched for as plain
// letters. It must hold no comma, because criteriaAlternatives splits there.
QString doubleConsonantsName()
{
    return QStringLiteral("doppelte Konsonanten");
}

QString lengtheningHName()
{
    return QStringLiteral("Dehnungs-h");
}

// Empty parts vanish: " ie, ,Sch," gives "ie" and "Sch". Case is kept here and lowered when
// TLetterConditions is built.
QStringList criteriaAlternatives(const QString &text)
{
    QStringList alternatives;
    for (QStringView part : QStringView(text).tokenize(u','))
        if (const QStringView trimmed = part.trimmed(); !trimmed.isEmpty())
            alternatives.append(trimmed.toString());
    return alternatives;
}

// Each entry can be used as an alternative just as it stands; the two class names come from their
// functions so that they match the comparison in alternativesOf.
QStringList trainingGraphemes()
{
    return {// Vowels of two letters, the umlauts' diphthong.
            QStringLiteral("ie"), QStringLiteral("ei"), QStringLiteral("ai"), QStringLiteral("au"),
            QStringLiteral("eu"), QStringLiteral("äu"),
            // Consonants of several letters, and ß.
            QStringLiteral("sch"), QStringLiteral("ch"), QStringLiteral("ck"), QStringLiteral("tz"),
            QStringLiteral("ng"), QStringLiteral("nk"), QStringLiteral("pf"), QStringLiteral("qu"),
            QStringLiteral("chs"), QStringLiteral("ß"), QStringLiteral("sp"), QStringLiteral("st"),
            // The two classes.
            doubleConsonantsName(), lengtheningHName(),
            // Clusters at the beginning of a syllable.
            QStringLiteral("bl"), QStringLiteral("br"), QStringLiteral("dr"), QStringLiteral("fl"),
            QStringLiteral("fr"), QStringLiteral("gl"), QStringLiteral("gr"), QStringLiteral("kl"),
            QStringLiteral("kr"), QStringLiteral("pl"), QStringLiteral("pr"),
            QStringLiteral("schl"), QStringLiteral("schm"), QStringLiteral("schn"),
            QStringLiteral("schr"), QStringLiteral("schw"), QStringLiteral("spr"),
            QStringLiteral("str"), QStringLiteral("tr"), QStringLiteral("zw")};
}

TMadeList makeWordList(const TWordTable &table, const TListCriteria &criteria)
{
    // The pseudo-word maker applies the count and the seed itself, so only the ordering is left to
    // do.
    if (criteria.pseudoWords) {
        TMadeList made = makePseudoWords(table, criteria);
        orderWords(made.words, criteria.order);
        return made;
    }
    const TLetterConditions letters(criteria);
    // The numeric limits include both ends and are tested before the letters, which need a search
    // through the word.
    const auto matches = [&](std::uint32_t index) {
        const qsizetype syllables = table.syllableCount(index);
        if (syllables < criteria.minSyllables || syllables > criteria.maxSyllables)
            return false;
        const qsizetype length = table.letters(index);
        if (length < criteria.minLetters || length > criteria.maxLetters)
            return false;
        if ((criteria.wordClass == TListCriteria::TWordClass::Nouns && !table.isNoun(index)) ||
            (criteria.wordClass == TListCriteria::TWordClass::Others && table.isNoun(index)))
            return false;
        return letters.matches(table.lowerWord(index), table.features(index));
    };

    // With a frequency limit only the ranked entries up to it, most frequent
    // first; else all, in table order.
    std::vector<std::uint32_t> found;
    if (criteria.frequencyLimit > 0) {
        // Ranks ascend here, so the first one above the limit ends the search.
        for (std::uint32_t index : table.byRank()) {
            if (table.rank(index) > criteria.frequencyLimit)
                break;
            if (matches(index))
                found.push_back(index);
        }
    } else {
        const auto size = static_cast<std::uint32_t>(table.size());
        for (std::uint32_t index = 0; index < size; ++index)
            if (matches(index))
                found.push_back(index);
        // Only this branch needs the sort, because the ranked walk above already yields this
        // order. Being stable, it leaves entries of equal key in table order.
        if (criteria.order == TListCriteria::TOrder::MostFrequentFirst)
            std::stable_sort(found.begin(), found.end(), [&](std::uint32_t a, std::uint32_t b) {
                const auto key = [&](std::uint32_t index) {
                    const std::int32_t rank = table.rank(index);
                    // Entries without a rank get the largest key and go behind all ranked ones;
                    // their own value would put them in front.
                    return rank > 0 ? rank : INT32_MAX;
                };
                return key(a) < key(b);
            });
    }

    TMadeList made;
    // Counted before the cut to the wanted number, so it can be larger than the list returned.
    made.matching = static_cast<qsizetype>(found.size());
    // A negative count becomes 0 before the cast, which would otherwise turn it into a huge
    // number.
    const std::size_t count =
        std::min(found.size(), static_cast<std::size_t>(std::max(0, criteria.count)));
    if (criteria.order != TListCriteria::TOrder::MostFrequentFirst) {
        // The first `count` of a shuffle by the seed.
        std::mt19937 generator(criteria.seed);
        for (std::size_t k = 0; k < count; ++k) {
            // Swaps a random entry from the part not yet drawn into place k. With 10 matches and a
            // count of 3 the picks come from positions 0 to 9, 1 to 9 and 2 to 9, so no entry is
            // drawn twice. As count is at most the number of matches, the range is never empty.
            const std::size_t other =
                k + RandomBelow(generator, static_cast<std::uint32_t>(found.size() - k));
            std::swap(found[k], found[other]);
        }
    }
    made.words.reserve(count);
    for (std::size_t k = 0; k < count; ++k)
        made.words.push_back(table.entry(found[k]));
    // Sorting comes after the draw: an alphabetical list is a random selection in order, not the
    // first words of the alphabet.
    orderWords(made.words, criteria.order);
    return made;
}
