#include "core/Syllables.h"

#include <QFile>

#include <hyphen.h>

#include <cstdlib>
#include <future>
#include <mutex>
#include <vector>

namespace {

// Longer runs of letters are no words anyone reads at a glance; the patterns
// are not asked about them.
constexpr qsizetype kMaxRunLength = 200;

bool isVowel(QChar c)
{
    static const QString vowels =
        QStringLiteral("aeiouyäöüáàâéèêëíìîïóòôúùûAEIOUYÄÖÜÁÀÂÉÈÊËÍÌÎÏÓÒÔÚÙÛ");
    return vowels.contains(c);
}

bool hasVowel(QStringView text)
{
    for (QChar c : text)
        if (isVowel(c))
            return true;
    return false;
}

// A letter as the patterns see it: one code unit of a letter, or a pair.
bool isLetterAt(const QString &text, qsizetype index)
{
    const QChar c = text.at(index);
    if (c.isSurrogate())
        return false;
    return c.isLetter();
}

} // namespace

THyphenator::THyphenator(const QString &path) : FPath(path)
{
    if (path.isEmpty() || !QFile::exists(path))
        return;
    FDictionary = hnj_hyphen_load(QFile::encodeName(path).constData());
}

THyphenator::~THyphenator()
{
    if (FDictionary)
        hnj_hyphen_free(FDictionary);
}

QList<qsizetype> THyphenator::splitPositions(const QString &word) const
{
    QList<qsizetype> positions;
    if (!FDictionary)
        return positions;
    // Runs of letters are hyphenated on their own, and each begins a syllable
    // ("Tee-|Kan|ne"); digits, hyphens and the like stay with the syllable before them.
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
        for (qsizetype position : splitLetterRun(word.mid(index, end - index)))
            positions.append(index + position);
        index = end;
    }
    return positions;
}

QList<qsizetype> THyphenator::splitLetterRun(const QString &run) const
{
    if (run.size() < 2 || run.size() > kMaxRunLength)
        return {};
    // The patterns are lower case. The library gives the splits by byte for a
    // dictionary in an 8-bit encoding and by character for one in UTF-8; each
    // such unit remembers the code unit of the run it came from, so the splits
    // map back onto the word as written (a capital may become more than one
    // character in lower case).
    QByteArray bytes;
    std::vector<qsizetype> origin;
    for (qsizetype index = 0; index < run.size(); ++index) {
        const QString lower = run.at(index).toLower();
        qsizetype units = 0;
        if (FDictionary->utf8) {
            bytes.append(lower.toUtf8());
            units = lower.toUcs4().size();
        } else {
            for (QChar c : lower) {
                if (c.unicode() > 0xFF)
                    return {}; // not a word of this dictionary's alphabet
                bytes.append(static_cast<char>(c.unicode()));
            }
            units = lower.size();
        }
        origin.insert(origin.end(), static_cast<std::size_t>(units), index);
    }

    const int size = static_cast<int>(bytes.size());
    const auto unitCount = static_cast<qsizetype>(origin.size());
    std::vector<char> hyphens(static_cast<std::size_t>(size) + 5, '0');
    char **replacements = nullptr;
    int *replacementPositions = nullptr;
    int *cuts = nullptr;
    const int failed =
        hnj_hyphen_hyphenate3(FDictionary, bytes.constData(), size, hyphens.data(), nullptr,
                              &replacements, &replacementPositions, &cuts, 1, 1, 1, 1);
    QList<qsizetype> positions;
    if (!failed) {
        for (qsizetype unit = 0; unit + 1 < unitCount; ++unit) {
            if ((hyphens[static_cast<std::size_t>(unit)] & 1) == 0)
                continue;
            // A split after this unit, where the next unit starts another code unit.
            const qsizetype position = origin[static_cast<std::size_t>(unit) + 1];
            if (position != origin[static_cast<std::size_t>(unit)] && position > 0 &&
                (positions.isEmpty() || positions.last() < position))
                positions.append(position);
        }
    }
    if (replacements) {
        for (int byte = 0; byte < size; ++byte)
            std::free(replacements[byte]);
        std::free(replacements);
    }
    std::free(replacementPositions);
    std::free(cuts);

    // A piece without a vowel ("Mau-e-r") is no syllable: it joins the one before
    // it, or the first one after it at the start of the word.
    QList<qsizetype> syllableStarts;
    qsizetype start = 0;
    for (qsizetype position : positions) {
        if (!hasVowel(QStringView(run).sliced(start, position - start)))
            continue; // the piece so far joins the next one
        syllableStarts.append(position);
        start = position;
    }
    if (!syllableStarts.isEmpty() && !hasVowel(QStringView(run).sliced(syllableStarts.last())))
        syllableStarts.removeLast();
    return syllableStarts;
}

QStringList THyphenator::syllables(const QString &word) const
{
    QStringList result;
    qsizetype start = 0;
    for (qsizetype position : splitPositions(word)) {
        result.append(word.mid(start, position - start));
        start = position;
    }
    result.append(word.mid(start));
    return result;
}

QString germanHyphenationPath()
{
    for (const char *path : {"/usr/share/hyphen/hyph_de_DE.dic", "/usr/share/hyphen/hyph_de.dic"})
        if (QFile::exists(QString::fromLatin1(path)))
            return QString::fromLatin1(path);
    return {};
}

namespace {

std::shared_future<std::shared_ptr<THyphenator>> &germanLoading()
{
    static std::shared_future<std::shared_ptr<THyphenator>> loading;
    return loading;
}

} // namespace

void startLoadingGermanHyphenator()
{
    static std::once_flag started;
    std::call_once(started, [] {
        germanLoading() = std::async(std::launch::async, [] {
                              return std::make_shared<THyphenator>(germanHyphenationPath());
                          }).share();
    });
}

THyphenator &germanHyphenator()
{
    startLoadingGermanHyphenator();
    return *germanLoading().get();
}
