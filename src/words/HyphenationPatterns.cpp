#include "words/HyphenationPatterns.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <utility>

// Collects the patterns of one level and lays them out as a trie: sorted,
// each node's edges side by side.
class THyphenationPatterns::TLevelBuilder
{
public:
    void add(std::u16string_view letters, const std::vector<std::uint8_t> &digits)
    {
        FPatterns.push_back({static_cast<std::uint32_t>(FLetters.size()),
                             static_cast<std::uint32_t>(letters.size()),
                             static_cast<std::uint32_t>(FDigits.size())});
        FLetters += letters;
        FDigits.insert(FDigits.end(), digits.begin(), digits.end());
    }

    bool isEmpty() const { return FPatterns.empty(); }

    TLevel build()
    {
        const auto lettersOf = [this](const TPattern &pattern) {
            return std::u16string_view(FLetters).substr(pattern.letters, pattern.length);
        };
        // Sorted, a pattern shares its path in the trie with the one before it
        // as far as their letters agree. A pattern given twice: the later counts.
        std::stable_sort(
            FPatterns.begin(), FPatterns.end(),
            [&](const TPattern &a, const TPattern &b) { return lettersOf(a) < lettersOf(b); });
        TLevel level;
        level.patterns = static_cast<qsizetype>(FPatterns.size());
        level.nodes.emplace_back();
        struct TParentEdge
        {
            std::uint32_t parent;
            TLevel::TEdge edge;
        };
        std::vector<TParentEdge> edges;
        std::vector<std::uint32_t> path{0}; // the nodes of the previous pattern's letters
        std::u16string_view previous;
        for (const TPattern &pattern : FPatterns) {
            const std::u16string_view letters = lettersOf(pattern);
            std::size_t shared = 0;
            while (shared < letters.size() && shared < previous.size() &&
                   letters[shared] == previous[shared])
                ++shared;
            path.resize(shared + 1);
            for (std::size_t k = shared; k < letters.size(); ++k) {
                const auto node = static_cast<std::uint32_t>(level.nodes.size());
                level.nodes.emplace_back();
                level.nodes.back().depth = static_cast<std::uint32_t>(k + 1);
                edges.push_back({path.back(), {letters[k], node}});
                path.push_back(node);
            }
            level.nodes[path.back()].values = static_cast<std::int32_t>(pattern.digits);
            previous = letters;
        }
        // Each node's edges side by side, in the order they came: by letter.
        for (const TParentEdge &edge : edges)
            ++level.nodes[edge.parent].edgeCount;
        std::uint32_t first = 0;
        for (TLevel::TNode &node : level.nodes) {
            node.firstEdge = first;
            first += node.edgeCount;
            node.edgeCount = 0;
        }
        level.edges.resize(edges.size());
        for (const TParentEdge &edge : edges) {
            TLevel::TNode &parent = level.nodes[edge.parent];
            level.edges[parent.firstEdge + parent.edgeCount++] = edge.edge;
        }
        level.values = std::move(FDigits);
        return level;
    }

private:
    struct TPattern
    {
        std::uint32_t letters;
        std::uint32_t length;
        std::uint32_t digits;
    };
    std::vector<TPattern> FPatterns;
    std::u16string FLetters;
    std::vector<std::uint8_t> FDigits;
};

const THyphenationPatterns::TLevel::TNode *
THyphenationPatterns::TLevel::child(const TLevel::TNode &node, char16_t letter) const
{
    const auto first = edges.begin() + node.firstEdge;
    const auto last = first + node.edgeCount;
    const auto edge =
        std::lower_bound(first, last, letter, [](const TLevel::TEdge &edge, char16_t wanted) {
            return edge.letter < wanted;
        });
    return edge == last || edge->letter != letter ? nullptr : &nodes[edge->node];
}

void THyphenationPatterns::TLevel::apply(std::u16string_view dotted,
                                         std::vector<std::uint8_t> &gaps) const
{
    // For each position, the longest run of letters ending there that some
    // pattern begins with: the first start from which the trie reaches it.
    thread_local std::vector<const TNode *> longest;
    longest.assign(dotted.size(), nullptr);
    for (std::size_t start = 0; start < dotted.size(); ++start) {
        const TNode *node = &nodes.front();
        for (std::size_t at = start; at < dotted.size(); ++at) {
            node = child(*node, dotted[at]);
            if (!node)
                break;
            if (!longest[at])
                longest[at] = node;
        }
    }
    gaps.assign(dotted.size() + 1, 0);
    for (std::size_t at = 0; at < dotted.size(); ++at) {
        const TNode *node = longest[at];
        if (!node || node->values < 0)
            continue;
        // The pattern ends here; its digits stand for the gaps from its first letter on.
        const std::size_t start = at + 1 - node->depth;
        for (std::size_t k = 0; k <= node->depth; ++k)
            gaps[start + k] = std::max(gaps[start + k], values[node->values + k]);
    }
}

namespace {

bool isKeyword(QStringView token)
{
    return !token.isEmpty() && std::all_of(token.begin(), token.end(), [](QChar c) {
        return (c >= u'A' && c <= u'Z') || c == u'_';
    });
}

} // namespace

std::unique_ptr<THyphenationPatterns> THyphenationPatterns::load(const QString &path,
                                                                 QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return nullptr;
    }
    return fromBytes(file.readAll(), error);
}

std::unique_ptr<THyphenationPatterns> THyphenationPatterns::fromBytes(const QByteArray &bytes,
                                                                      QString *error)
{
    const qsizetype firstBreak = bytes.indexOf('\n');
    const QByteArray encoding = bytes.left(firstBreak < 0 ? bytes.size() : firstBreak).trimmed();
    const bool utf8 = encoding.compare("UTF-8", Qt::CaseInsensitive) == 0;
    const QString text = utf8 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);

    auto patterns = std::unique_ptr<THyphenationPatterns>(new THyphenationPatterns);
    std::vector<TLevelBuilder> levels(1);
    bool firstLine = true;
    std::u16string letters;
    std::vector<std::uint8_t> digits;
    for (QStringView line : QStringView(text).tokenize(u'\n')) {
        if (std::exchange(firstLine, false))
            continue; // the encoding
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u'%'))
            continue;
        const auto blank =
            std::find_if(line.begin(), line.end(), [](QChar c) { return c.isSpace(); });
        const qsizetype space = blank == line.end() ? -1 : blank - line.begin();
        const QStringView token = space < 0 ? line : line.left(space);
        if (isKeyword(token)) {
            const int value = space < 0 ? 0 : line.sliced(space).trimmed().toInt();
            if (token == u"NEXTLEVEL")
                levels.emplace_back();
            else if (token == u"LEFTHYPHENMIN" && value > 0)
                patterns->FLeftMin = value;
            else if (token == u"RIGHTHYPHENMIN" && value > 0)
                patterns->FRightMin = value;
            else if (token == u"COMPOUNDLEFTHYPHENMIN" && value > 0)
                patterns->FCompoundLeftMin = value;
            else if (token == u"COMPOUNDRIGHTHYPHENMIN" && value > 0)
                patterns->FCompoundRightMin = value;
            continue;
        }
        // "pattern/replacement,index,cut" (spellings that change at the break)
        // counts here as its pattern alone.
        const QStringView pattern = token.left(token.indexOf(u'/'));
        letters.clear();
        digits.assign(1, 0);
        for (QChar c : pattern) {
            if (c.isDigit())
                digits.back() = static_cast<std::uint8_t>(c.digitValue());
            else {
                letters.push_back(c.toLower().unicode());
                digits.push_back(0);
            }
        }
        if (!letters.empty())
            levels.back().add(letters, digits);
    }
    // An empty level (NEXTLEVEL at the very end) is no level.
    std::erase_if(levels, [](const TLevelBuilder &level) { return level.isEmpty(); });
    if (levels.empty()) {
        if (error)
            *error = QStringLiteral("Die Datei enthält keine Trennmuster.");
        return nullptr;
    }
    for (TLevelBuilder &level : levels)
        patterns->FLevels.push_back(level.build());
    return patterns;
}

qsizetype THyphenationPatterns::patternCount() const
{
    qsizetype count = 0;
    for (const TLevel &level : FLevels)
        count += level.patterns;
    return count;
}

std::vector<std::uint8_t> THyphenationPatterns::digits(std::size_t levelIndex,
                                                       std::u16string_view word, bool atStart,
                                                       bool atEnd) const
{
    const std::size_t size = word.size();
    std::vector<std::uint8_t> after(size, 0);
    if (size < 2)
        return after;
    std::u16string dotted;
    dotted.reserve(size + 2);
    dotted += u'.';
    dotted += word;
    dotted += u'.';
    std::vector<std::uint8_t> gaps;
    FLevels[levelIndex].apply(dotted, gaps);
    // The gap after the word's letter i is the one before dotted[i + 2]; none
    // after the last letter.
    for (std::size_t i = 0; i + 1 < size; ++i)
        after[i] = gaps[i + 2];
    if (levelIndex + 1 == FLevels.size())
        return after;

    // The joints of a compound: each part between them is looked at again as a
    // word of its own, for joints inside it, and a part without any is split by
    // the next level. A part of one letter is left as it is, and no part ends in
    // a piece shorter than the compounds' minimum, the last one neither.
    std::size_t begin = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (!(after[i] & 1) && !(begin > 0 && i + 1 == size))
            continue;
        if (i > begin) {
            const std::vector<std::uint8_t> part =
                digits(levelIndex, word.substr(begin, i - begin + 1), atStart && begin == 0, false);
            std::copy(part.begin(), part.end() - 1, after.begin() + static_cast<qsizetype>(begin));
        }
        begin = i + 1;
    }
    if (begin > 0)
        return after;
    after = digits(levelIndex + 1, word, atStart, atEnd);
    // Inside a compound, a part keeps a few letters on either side of its joints.
    if (!atStart)
        clearEdge(after, FCompoundLeftMin, true);
    if (!atEnd)
        clearEdge(after, FCompoundRightMin, false);
    return after;
}

void THyphenationPatterns::clearEdge(std::vector<std::uint8_t> &after, qsizetype letters,
                                     bool atStart)
{
    // No split leaves fewer than `letters` letters before it (at the start) or
    // after it (at the end).
    const auto size = static_cast<qsizetype>(after.size());
    if (atStart) {
        for (qsizetype k = 0; k + 1 < letters && k < size; ++k)
            after[static_cast<std::size_t>(k)] = 0;
    } else {
        for (qsizetype k = 0; k < letters && size - 1 - k > 0; ++k)
            after[static_cast<std::size_t>(size - 1 - k)] = 0;
    }
}

THyphenationPatterns::TPoints THyphenationPatterns::points(std::u16string_view word) const
{
    TPoints result;
    const auto size = static_cast<qsizetype>(word.size());
    if (size < 2)
        return result;
    std::vector<std::uint8_t> after = digits(0, word, true, true);
    clearEdge(after, FLeftMin, true);
    clearEdge(after, FRightMin, false);
    for (qsizetype i = 0; i + 1 < size; ++i)
        if (after[static_cast<std::size_t>(i)] & 1)
            result.hyphens.push_back(i + 1);
    if (FLevels.size() > 1) {
        std::u16string dotted = u"." + std::u16string(word) + u".";
        std::vector<std::uint8_t> gaps;
        FLevels.front().apply(dotted, gaps);
        for (qsizetype i = 0; i + 1 < size; ++i)
            if (gaps[static_cast<std::size_t>(i) + 2] & 1)
                result.joints.push_back(i + 1);
    }
    return result;
}
