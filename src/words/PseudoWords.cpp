#include "words/PseudoWords.h"

#include "words/ListConditions.h"
#include "words/WordFeatures.h"

#include "core/ProgramRandom.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <random>
#include <string_view>

namespace {

// The places a piece of a pseudo-word comes from.
enum TPlace : std::size_t
{
    Onset,  // a word of one syllable up to its vowel ("schw" of "schwer")
    Rime,   // the rest of it ("er")
    First,  // the first syllable of a longer word
    Middle, // a syllable between its first and last
    Last,   // its last syllable
    PlaceCount
};

using TPool = std::vector<QString>;
using TPools = std::array<TPool, PlaceCount>;

// The syllables of more than this many make no word a reader takes for one.
constexpr int kMaxSyllables = 8;
// Each pseudo-word asked for is tried this many times at most.
constexpr int kTriesPerWord = 60;
// The ranked forms whose syllables are used at least, whatever the frequency limit.
constexpr std::int32_t kLeastSourceRank = 5000;

bool beginsWithConsonant(QStringView piece)
{
    return !piece.isEmpty() && !wordfeatures::isVowel(piece.front().unicode());
}

bool hasVowel(QStringView piece)
{
    return std::any_of(piece.begin(), piece.end(),
                       [](QChar c) { return wordfeatures::isVowel(c.unicode()); });
}

} // namespace

bool hasOffensiveStem(QStringView lower)
{
    // Made of syllables of everyday spoken words, a pseudo-word can still spell
    // a swear word inside it ("arsch|tus"); a reading lesson has no use for it.
    static const std::u16string_view stems[] = {
        u"arsch", u"fick", u"fotz",   u"geil",   u"hure",   u"kack",    u"kotz", u"muschi", u"nazi",
        u"nutte", u"piss", u"pimmel", u"scheis", u"scheiß", u"schlamp", u"titt", u"wichs"};
    const std::u16string_view word(reinterpret_cast<const char16_t *>(lower.utf16()),
                                   static_cast<std::size_t>(lower.size()));
    return std::any_of(std::begin(stems), std::end(stems), [&word](std::u16string_view stem) {
        return word.find(stem) != std::u16string_view::npos;
    });
}

bool isGermanSpelling(QStringView piece)
{
    static const std::u16string_view vowelRuns[] = {u"a",  u"e",  u"i",  u"o",  u"u",  u"ä",
                                                    u"ö",  u"ü",  u"aa", u"ee", u"oo", u"ie",
                                                    u"ei", u"ai", u"au", u"eu", u"äu"};
    for (qsizetype k = 0; k < piece.size(); ++k) {
        const char16_t c = piece[k].unicode();
        const char16_t next = k + 1 < piece.size() ? piece[k + 1].unicode() : 0;
        if (c == u'y' || (c == u'c' && next != u'h' && next != u'k') || (c == u'q' && next != u'u'))
            return false;
        if (!((c >= u'a' && c <= u'z') || wordfeatures::isUmlaut(c) || c == u'ß'))
            return false;
        if (!wordfeatures::isVowel(c) || (k > 0 && wordfeatures::isVowel(piece[k - 1].unicode())))
            continue;
        qsizetype end = k;
        while (end < piece.size() && wordfeatures::isVowel(piece[end].unicode()))
            ++end;
        const std::u16string_view run(reinterpret_cast<const char16_t *>(piece.utf16()) + k,
                                      static_cast<std::size_t>(end - k));
        if (std::find(std::begin(vowelRuns), std::end(vowelRuns), run) == std::end(vowelRuns))
            return false;
    }
    return true;
}

namespace {

// The pieces in a fixed order (never a hash's), each once. Where enough pieces
// come from two source words or more, only those: a piece of a single word is
// often a rare one.
void keepCommon(TPool &pool)
{
    constexpr std::size_t kEnoughCommon = 30;
    std::sort(pool.begin(), pool.end());
    TPool common;
    TPool once;
    for (std::size_t k = 0; k < pool.size();) {
        std::size_t next = k + 1;
        while (next < pool.size() && pool[next] == pool[k])
            ++next;
        (next - k >= 2 ? common : once).push_back(pool[k]);
        k = next;
    }
    if (common.size() < kEnoughCommon)
        common.insert(common.end(), once.begin(), once.end());
    std::sort(common.begin(), common.end());
    pool = std::move(common);
}

// The pieces of the source words, each once, in a fixed order (never a hash's).
TPools sourcePieces(const TWordTable &table, const TListCriteria &criteria)
{
    const std::int32_t limit =
        criteria.frequencyLimit > 0
            ? std::max<std::int32_t>(criteria.frequencyLimit, kLeastSourceRank)
            : INT32_MAX;
    TPools pools;
    for (std::uint32_t index : table.byRank()) {
        if (table.rank(index) > limit)
            break;
        if ((criteria.wordClass == TListCriteria::TWordClass::Nouns && !table.isNoun(index)) ||
            (criteria.wordClass == TListCriteria::TWordClass::Others && table.isNoun(index)))
            continue;
        const QStringView lower = table.lowerWord(index);
        const auto splits = table.splits(index);
        if (splits.empty()) {
            const auto vowel = std::find_if(lower.begin(), lower.end(), [](QChar c) {
                return wordfeatures::isVowel(c.unicode());
            });
            if (vowel == lower.end())
                continue;
            const qsizetype at = vowel - lower.begin();
            pools[Onset].push_back(lower.first(at).toString());
            pools[Rime].push_back(lower.sliced(at).toString());
            continue;
        }
        qsizetype start = 0;
        for (std::size_t k = 0; k <= splits.size(); ++k) {
            const qsizetype end = k < splits.size() ? splits[k] : lower.size();
            const QStringView piece = lower.sliced(start, end - start);
            start = end;
            if (!hasVowel(piece))
                continue;
            const TPlace place = k == 0 ? First : k == splits.size() ? Last : Middle;
            if (place != First && !beginsWithConsonant(piece))
                continue;
            pools[place].push_back(piece.toString());
        }
    }
    for (TPool &pool : pools) {
        std::erase_if(pool, [](const QString &piece) { return !isGermanSpelling(piece); });
        keepCommon(pool);
    }
    return pools;
}

// The consonant sounds at the end or start of a piece: sch, ch and ck count as one.
qsizetype consonantSounds(QStringView letters)
{
    qsizetype sounds = 0;
    for (qsizetype k = 0; k < letters.size(); ++k) {
        if (letters.sliced(k).startsWith(u"sch"))
            k += 2;
        else if (letters.sliced(k).startsWith(u"ch") || letters.sliced(k).startsWith(u"ck"))
            k += 1;
        ++sounds;
    }
    return sounds;
}

// Whether two pieces meet badly: letters that read otherwise together ("s|ch"
// as sch), an h after a vowel that is no lengthening h ("ih|schenk"), or more
// than three consonant sounds in a row ("hung|mens").
bool badJoint(QStringView before, QStringView after)
{
    if (before.back() == u's' && after.startsWith(u"ch"))
        return true;
    const auto consonants = [](QChar c) {
        return !wordfeatures::isVowel(c.unicode());
    };
    const qsizetype coda =
        std::find_if_not(before.rbegin(), before.rend(), consonants) - before.rbegin();
    const qsizetype onset =
        std::find_if_not(after.begin(), after.end(), consonants) - after.begin();
    if (coda == 1 && before.size() > 1 && before.back() == u'h' &&
        !QStringView(u"lmnr").contains(after.front()))
        return true;
    return consonantSounds(before.last(coda)) + consonantSounds(after.first(onset)) > 3;
}

// What one condition asks a piece in a place to have: a beginning, an
// alternative of "enthält", an umlaut. Its pools: the pieces that have it.
struct TRequirement
{
    TPools pools;
    bool firstPlaceOnly = false; // a beginning
};

class TPseudoWordMaker
{
public:
    TPseudoWordMaker(const TWordTable &table, const TListCriteria &criteria)
        : FTable(table), FCriteria(criteria), FConditions(criteria),
          FGenerator(criteria.seed ^ 0x5eed5eedU)
    {
        FPools = sourcePieces(table, criteria);
        // A piece with what "enthält nicht" names, or an umlaut where none may
        // be, can never be part of a word of the list.
        for (TPool &pool : FPools)
            std::erase_if(pool, [this](const QString &piece) {
                const std::uint8_t features = wordFeatures(piece);
                if (FConditions.umlauts == TListCriteria::TUmlauts::Excluded &&
                    (features & TWordTable::HasUmlaut))
                    return true;
                return std::any_of(FConditions.containsNot.begin(), FConditions.containsNot.end(),
                                   [&](const TLetterConditions::TAlternative &alternative) {
                                       return !alternative.letters.isEmpty() &&
                                              alternative.isIn(piece, features);
                                   });
            });
        for (const QString &start : FConditions.startsWith)
            FStarts.push_back(requirement(true, [&start](const QString &piece, TPlace place) {
                // A beginning of one syllable may be longer than its onset ("schl" + "au").
                return piece.startsWith(start) || (place == Onset && start.startsWith(piece));
            }));
        for (const TLetterConditions::TAlternative &alternative : FConditions.contains)
            FContains.push_back(requirement(false, [&alternative](const QString &piece, TPlace) {
                return alternative.isIn(piece, wordFeatures(piece));
            }));
        if (FConditions.umlauts == TListCriteria::TUmlauts::Required)
            FUmlaut = requirement(
                false, [](const QString &piece, TPlace) { return wordfeatures::hasUmlaut(piece); });
    }

    TMadeList make()
    {
        TMadeList made;
        const int minSyllables = std::clamp(FCriteria.minSyllables, 1, kMaxSyllables);
        const int maxSyllables = std::clamp(FCriteria.maxSyllables, minSyllables, kMaxSyllables);
        const auto count = static_cast<std::size_t>(std::max(0, FCriteria.count));
        QSet<QString> madeWords;
        const std::size_t tries = count * kTriesPerWord;
        for (std::size_t attempt = 0; attempt < tries && made.words.size() < count; ++attempt) {
            const int syllables =
                minSyllables +
                static_cast<int>(RandomBelow(
                    FGenerator, static_cast<std::uint32_t>(maxSyllables - minSyllables + 1)));
            std::optional<TWordEntry> word = tryWord(syllables);
            if (!word || madeWords.contains(word->word))
                continue;
            madeWords.insert(word->word);
            made.words.push_back(std::move(*word));
        }
        made.matching = static_cast<qsizetype>(made.words.size());
        return made;
    }

private:
    template <typename TTest> TRequirement requirement(bool firstPlaceOnly, TTest has) const
    {
        TRequirement result;
        result.firstPlaceOnly = firstPlaceOnly;
        for (std::size_t place = 0; place < PlaceCount; ++place)
            for (const QString &piece : FPools[place])
                if (has(piece, static_cast<TPlace>(place)))
                    result.pools[place].push_back(piece);
        return result;
    }

    std::uint32_t below(std::size_t n)
    {
        return RandomBelow(FGenerator, static_cast<std::uint32_t>(n));
    }

    std::optional<TWordEntry> tryWord(int syllables)
    {
        // The places of the pieces, and the pool each is drawn from.
        std::vector<TPlace> places;
        if (syllables == 1)
            places = {Onset, Rime};
        else {
            places.push_back(First);
            places.insert(places.end(), static_cast<std::size_t>(syllables - 2), Middle);
            places.push_back(Last);
        }
        std::vector<const TPool *> pools;
        for (TPlace place : places)
            pools.push_back(&FPools[place]);
        std::vector<bool> taken(places.size(), false);
        // Each requirement in a place of its own where it can be, drawn among
        // the places whose pieces can have it.
        const auto place = [&](const TRequirement &requirement) {
            std::vector<std::size_t> candidates;
            for (std::size_t k = 0; k < places.size(); ++k)
                if (!taken[k] && !requirement.pools[places[k]].empty() &&
                    (!requirement.firstPlaceOnly || k == 0))
                    candidates.push_back(k);
            if (candidates.empty())
                return; // left to chance and the check of the whole word
            const std::size_t k = candidates[below(candidates.size())];
            taken[k] = true;
            pools[k] = &requirement.pools[places[k]];
        };
        if (!FStarts.empty())
            place(FStarts[below(FStarts.size())]);
        if (!FContains.empty())
            place(FContains[below(FContains.size())]);
        if (FUmlaut)
            place(*FUmlaut);

        TWordEntry entry;
        QString lower;
        for (std::size_t k = 0; k < places.size(); ++k) {
            const TPool &pool = *pools[k];
            if (pool.empty())
                return std::nullopt;
            const QString &piece = pool[below(pool.size())];
            if (!lower.isEmpty() && (piece.isEmpty() || badJoint(lower, piece)))
                return std::nullopt;
            if (k > 0 && places[k] != Rime)
                entry.splits.push_back(static_cast<std::uint16_t>(lower.size()));
            lower += piece;
        }
        if (lower.size() < FCriteria.minLetters || lower.size() > FCriteria.maxLetters)
            return std::nullopt;
        if (!FConditions.matches(lower, wordFeatures(lower)) || FTable.containsAnyCase(lower) ||
            hasOffensiveStem(lower))
            return std::nullopt;
        entry.noun = FCriteria.wordClass == TListCriteria::TWordClass::Nouns;
        entry.word = entry.noun ? lower.front().toUpper() + lower.sliced(1) : lower;
        return entry;
    }

    const TWordTable &FTable;
    const TListCriteria &FCriteria;
    TLetterConditions FConditions;
    std::mt19937 FGenerator;
    TPools FPools;
    std::vector<TRequirement> FStarts;
    std::vector<TRequirement> FContains;
    std::optional<TRequirement> FUmlaut;
};

} // namespace

TMadeList makePseudoWords(const TWordTable &table, const TListCriteria &criteria)
{
    return TPseudoWordMaker(table, criteria).make();
}
