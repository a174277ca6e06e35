#include "words/Syllables.h"

#include "words/HyphenationPatterns.h"
#include "words/WordFeatures.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Longer runs of letters are no words anyone reads at a glance; they stay whole.
constexpr qsizetype kMaxRunLength = 200;

// A letter as the patterns see it: one code unit of a letter.
bool isLetterAt(QStringView text, qsizetype index)
{
    const QChar c = text.at(index);
    return !c.isSurrogate() && c.isLetter();
}

// The letters of a run in lower case, each at the index of the letter it
// stands for.
using TLower = std::u16string;

bool isVowelAt(const TLower &w, std::size_t at)
{
    const char16_t c = w[at];
    if (!wordfeatures::isVowel(c))
        return false;
    // The u of "qu" is part of the consonant; a y before a vowel at the start is one too.
    if (c == u'u' && at > 0 && w[at - 1] == u'q')
        return false;
    if (c == u'y' && at == 0 && at + 1 < w.size() && wordfeatures::isVowel(w[at + 1]))
        return false;
    return true;
}

// Two vowel letters that are read as one sound: diphthongs and long vowels.
bool isOneSound(char16_t first, char16_t second)
{
    static const std::u16string_view pairs[] = {u"ai", u"au", u"ay", u"ei", u"eu", u"ey",
                                                u"äu", u"ie", u"aa", u"ee", u"oo", u"ou"};
    const char16_t pair[] = {first, second};
    const std::u16string_view wanted(pair, 2);
    return std::find(std::begin(pairs), std::end(pairs), wanted) != std::end(pairs);
}

bool endsWith(const TLower &w, std::size_t end, std::u16string_view ending)
{
    return end >= ending.size() &&
           std::u16string_view(w).substr(end - ending.size(), ending.size()) == ending;
}

bool hasVowelBefore(const TLower &w, std::size_t end)
{
    for (std::size_t at = 0; at < end; ++at)
        if (isVowelAt(w, at))
            return true;
    return false;
}

// Vowels that end a word (or a part of a compound) in two syllables although
// they look like one sound: "Fe-ri-en", "Mu-se-um", and the unstressed -ie of
// "Fa-mi-li-e", "Li-ni-e", "Ka-sta-ni-e", "Tra-gö-di-e". The stressed -ie of
// "Har-mo-nie", "Me-lo-die", "Ge-nie" stays one sound. Adds the split to forced.
void splitWordEnd(const TLower &w, std::size_t end, std::vector<bool> &forced)
{
    if ((endsWith(w, end, u"ien") || endsWith(w, end, u"eum") || endsWith(w, end, u"äum")) &&
        hasVowelBefore(w, end - 3)) {
        forced[end - 2] = true;
        return;
    }
    static const std::u16string_view unstressedIe[] = {u"ilie", u"inie", u"anie", u"unie", u"azie",
                                                       u"ödie", u"udie", u"ämie", u"umie", u"stie"};
    for (std::u16string_view ending : unstressedIe)
        if (endsWith(w, end, ending)) {
            forced[end - 1] = true;
            return;
        }
}

// The consonant letters from..to as their graphemes, and where the last one begins.
std::size_t lastConsonantStart(const TLower &w, std::size_t from, std::size_t to)
{
    std::size_t last = from;
    std::size_t at = from;
    while (at < to) {
        last = at;
        const std::u16string_view rest = std::u16string_view(w).substr(at, to - at);
        if (rest.starts_with(u"sch"))
            at += 3;
        else if (rest.starts_with(u"ch") || rest.starts_with(u"ck") || rest.starts_with(u"ph") ||
                 rest.starts_with(u"qu") || rest.starts_with(u"th"))
            at += 2;
        else
            at += 1;
    }
    return last;
}

} // namespace

TSyllabifier::TSyllabifier(const QString &patternPath) : FPath(patternPath)
{
    if (patternPath.isEmpty()) {
        FError = missingHyphenationText();
        return;
    }
    FPatterns = THyphenationPatterns::load(patternPath, &FError);
}

TSyllabifier::~TSyllabifier() = default;

QList<qsizetype> TSyllabifier::splitPositions(QStringView word) const
{
    QList<qsizetype> positions;
    if (!FPatterns)
        return positions;
    // Runs of letters are split on their own, and each begins a syllable;
    // digits, hyphens and the like stay with the syllable before them.
    qsizetype index = 0;
    bool afterRun = false;
    while (index < word.size()) {
        if (!isLetterAt(word, index)) {
            ++index;
            continue;
        }
        qsizetype end = index;
        while (end < word.size() && isLetterAt(word, end))
            ++end;
        if (afterRun)
            positions.append(index);
        afterRun = true;
        for (qsizetype position : splitLetterRun(word.sliced(index, end - index)))
            positions.append(index + position);
        index = end;
    }
    return positions;
}

QList<qsizetype> TSyllabifier::splitLetterRun(QStringView run) const
{
    if (run.size() < 2 || run.size() > kMaxRunLength)
        return {};
    TLower w;
    w.reserve(static_cast<std::size_t>(run.size()));
    for (QChar c : run) {
        const char16_t lower = c.toLower().unicode();
        if (lower > 0xFF)
            return {}; // not a word of the patterns' alphabet
        w.push_back(lower);
    }
    const std::size_t size = w.size();
    const THyphenationPatterns::TPoints points = FPatterns->points(w);

    // Where a piece may end: the patterns' splits, and the splits our own rules
    // force at the end of the word and of each part of a compound.
    std::vector<bool> bound(size + 1, false);
    std::vector<bool> forced(size + 1, false);
    for (qsizetype position : points.hyphens)
        bound[static_cast<std::size_t>(position)] = true;
    splitWordEnd(w, size, forced);
    for (qsizetype joint : points.joints)
        splitWordEnd(w, static_cast<std::size_t>(joint), forced);

    // The vowels of each syllable: one letter, or two (three for "eau") read as
    // one sound, never across a split.
    struct TNucleus
    {
        std::size_t start;
        std::size_t end;
    };
    std::vector<TNucleus> nuclei;
    for (std::size_t at = 0; at < size;) {
        if (!isVowelAt(w, at)) {
            ++at;
            continue;
        }
        std::size_t length = 1;
        const auto joined = [&](std::size_t next) {
            return next < size && !bound[next] && !forced[next] && isVowelAt(w, next);
        };
        // A doubled vowel is one long vowel even where the patterns split it ("I-dee").
        const bool doubled = at + 1 < size && !forced[at + 1] && w[at + 1] == w[at] &&
                             (w[at] == u'a' || w[at] == u'e' || w[at] == u'o');
        if (joined(at + 1) && joined(at + 2) && std::u16string_view(w).substr(at, 3) == u"eau")
            length = 3;
        else if (doubled || (joined(at + 1) && isOneSound(w[at], w[at + 1])))
            length = 2;
        nuclei.push_back({at, at + length});
        at += length;
    }

    // One split between each two vowels' syllables: where our rules force it,
    // else the last of the patterns' splits between them, else before the one
    // consonant (or the last of several) ahead of the second ("A-mei-se"), or
    // between the vowels themselves ("Ka-ka-o").
    QList<qsizetype> splits;
    for (std::size_t k = 1; k < nuclei.size(); ++k) {
        const std::size_t from = nuclei[k - 1].end;
        const std::size_t to = nuclei[k].start;
        std::size_t split = 0;
        for (std::size_t position = from; position <= to; ++position)
            if (forced[position])
                split = position;
        if (split == 0)
            for (std::size_t position = from; position <= to; ++position)
                if (bound[position])
                    split = position;
        if (split == 0)
            split = from == to ? to : lastConsonantStart(w, from, to);
        splits.append(static_cast<qsizetype>(split));
    }
    return splits;
}

QStringList TSyllabifier::syllables(QStringView word) const
{
    QStringList result;
    qsizetype start = 0;
    for (qsizetype position : splitPositions(word)) {
        result.append(word.sliced(start, position - start).toString());
        start = position;
    }
    result.append(word.sliced(start).toString());
    return result;
}

std::optional<TMarkedSyllables> markedSyllables(QStringView line)
{
    if (!line.contains(u'|'))
        return std::nullopt;
    TMarkedSyllables marked;
    marked.text.reserve(line.size());
    for (QChar c : line) {
        if (c != u'|') {
            marked.text.append(c);
            continue;
        }
        const qsizetype position = marked.text.size();
        if (position > 0 && (marked.splits.isEmpty() || marked.splits.last() != position))
            marked.splits.append(position);
    }
    if (marked.text.isEmpty())
        return std::nullopt;
    if (!marked.splits.isEmpty() && marked.splits.last() == marked.text.size())
        marked.splits.removeLast();
    return marked;
}

QString germanHyphenationPath()
{
    for (const char *path : {"/usr/share/hyphen/hyph_de_DE.dic", "/usr/share/hyphen/hyph_de.dic"})
        if (QFile::exists(QString::fromLatin1(path)))
            return QString::fromLatin1(path);
    return {};
}

QString missingHyphenationText()
{
    return QStringLiteral("Die deutschen Trennmuster (Paket hyphen-de) sind nicht installiert: "
                          "die Wörter bleiben einfarbig.");
}

namespace {

std::shared_future<std::shared_ptr<const TSyllabifier>> &germanLoading()
{
    static std::shared_future<std::shared_ptr<const TSyllabifier>> loading;
    return loading;
}

} // namespace

void startLoadingGermanSyllables()
{
    static std::once_flag started;
    std::call_once(started, [] {
        germanLoading() = std::async(std::launch::async, [] {
                              return std::make_shared<const TSyllabifier>(germanHyphenationPath());
                          }).share();
    });
}

const TSyllabifier *germanSyllablesIfReady()
{
    startLoadingGermanSyllables();
    const auto &loading = germanLoading();
    if (loading.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return nullptr;
    return loading.get().get();
}

const TSyllabifier &germanSyllables()
{
    startLoadingGermanSyllables();
    return *germanLoading().get();
}
