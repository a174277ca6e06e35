/*
 * Keeps a word list as one unchanged text plus a table of lines that point into it, so that
 * loading and reordering copy no words. forEachWord is the single place that knows the line-break
 * rule, and setText and both split functions go through it. Replaced words live in a side list
 * that a line refers to by index. text() puts the whole together again, from the original breaks
 * or, after a reorder, with CR LF throughout.
 */
#include "core/WordList.h"

#include <cstring>
#include <limits>

namespace {

// Calls lineFound(start, length) for every word of the text.
template <typename Callback> void forEachWord(const QByteArray &text, Callback lineFound)
{
    const char *data = text.constData();
    const qsizetype size = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        if (c != '\r' && c != '\n')
            continue;
        lineFound(start, i - start);
        // Only the opposite character completes a pair. In "a", CR, LF, LF, "b" the first LF
        // belongs to the CR and the second is a break of its own, which gives "a", an empty word
        // and "b".
        const char other = c == '\r' ? '\n' : '\r';
        if (i + 1 < size && data[i + 1] == other)
            ++i;
        start = i + 1;
    }
    if (start < size)
        lineFound(start, size - start);
}

// How many words forEachWord finds, to make room for them at once.
qsizetype countWords(const QByteArray &text)
{
    qsizetype count = 0;
    forEachWord(text, [&count](qsizetype, qsizetype) { ++count; });
    return count;
}

std::int32_t checkedLength(qsizetype length)
{
    // One line of more than 2 GiB cannot be a word of a word list.
    return static_cast<std::int32_t>(
        std::min<qsizetype>(length, std::numeric_limits<std::int32_t>::max()));
}

} // namespace

void TWordList::clear()
{
    setText(QByteArray());
}

void TWordList::setText(QByteArray text)
{
    FText = std::move(text);
    FLines.clear();
    FReplacements.clear();
    FBreaksRewritten = false;
    // The extra counting pass lets the table be allocated once instead of growing word by word.
    FLines.reserve(static_cast<std::size_t>(countWords(FText)));
    forEachWord(FText, [this](qsizetype start, qsizetype length) {
        FLines.push_back(Line{start, checkedLength(length), -1});
    });
}

QByteArray TWordList::text() const
{
    if (FBreaksRewritten) {
        qsizetype size = 0;
        for (std::size_t i = 0; i < FLines.size(); ++i)
            size += wordView(static_cast<std::int32_t>(i)).size() + 2;
        // The buffer starts uninitialized, so the loop below must write exactly the bytes counted
        // above: each word plus two for its break.
        QByteArray result(size, Qt::Uninitialized);
        char *out = result.data();
        for (std::size_t i = 0; i < FLines.size(); ++i) {
            const QByteArrayView word = wordView(static_cast<std::int32_t>(i));
            // An empty view may hold a null pointer, which memcpy must not be given even for zero
            // bytes.
            if (!word.isEmpty())
                std::memcpy(out, word.data(), static_cast<std::size_t>(word.size()));
            out += word.size();
            *out++ = '\r';
            *out++ = '\n';
        }
        return result;
    }
    if (FReplacements.empty())
        return FText;
    QByteArray result;
    result.reserve(FText.size());
    for (std::size_t i = 0; i < FLines.size(); ++i) {
        const Line &line = FLines[i];
        result += word(static_cast<std::int32_t>(i));
        // The original break is whatever lies between this word's end and the next word's start:
        // in "ab", CR, LF, "cd" these are bytes 2 and 3. This needs the lines in text order, which
        // holds only until reorder() has run.
        const qsizetype breakStart = line.start + line.length;
        const qsizetype breakEnd = i + 1 < FLines.size() ? FLines[i + 1].start : FText.size();
        result.append(FText.constData() + breakStart, breakEnd - breakStart);
    }
    return result;
}

QByteArray TWordList::word(std::int32_t index) const
{
    const Line &line = FLines[static_cast<std::size_t>(index)];
    if (line.replacement >= 0)
        return FReplacements[static_cast<std::size_t>(line.replacement)];
    return FText.mid(line.start, line.length);
}

QByteArrayView TWordList::wordView(std::int32_t index) const
{
    const Line &line = FLines[static_cast<std::size_t>(index)];
    if (line.replacement >= 0)
        return FReplacements[static_cast<std::size_t>(line.replacement)];
    return QByteArrayView(FText.constData() + line.start, line.length);
}

void TWordList::reorder(const std::vector<std::uint32_t> &order)
{
    // In place, one cycle of the permutation after the other.
    std::vector<bool> placed(FLines.size());
    // With order {2, 0, 1} and words A, B, C, the first cycle keeps A aside, moves C to 0 and B to
    // 2, then puts A at 1, giving C, A, B. An index that occurs twice could keep the inner loop
    // from ever returning to first.
    for (std::size_t first = 0; first < FLines.size(); ++first) {
        if (placed[first])
            continue;
        const Line kept = FLines[first];
        std::size_t to = first;
        for (std::size_t from = order[first]; from != first; from = order[from]) {
            FLines[to] = FLines[from];
            placed[to] = true;
            to = from;
        }
        FLines[to] = kept;
        placed[to] = true;
    }
    // The starts need no longer ascend, so the gaps between neighbouring lines no longer describe
    // their breaks.
    FBreaksRewritten = true;
}

void TWordList::replaceWord(std::int32_t index, const QByteArray &word)
{
    Line &line = FLines[static_cast<std::size_t>(index)];
    // A word replaced again reuses its slot, so FReplacements holds at most one entry per line.
    if (line.replacement >= 0) {
        FReplacements[static_cast<std::size_t>(line.replacement)] = word;
        return;
    }
    line.replacement = static_cast<std::int32_t>(FReplacements.size());
    FReplacements.push_back(word);
}

std::vector<QByteArray> splitWords(const QByteArray &text)
{
    std::vector<QByteArray> words;
    forEachWord(text, [&](qsizetype start, qsizetype length) {
        words.push_back(text.mid(start, checkedLength(length)));
    });
    return words;
}

std::vector<QByteArrayView> splitWordViews(const QByteArray &text)
{
    std::vector<QByteArrayView> words;
    forEachWord(text, [&](qsizetype start, qsizetype length) {
        words.emplace_back(text.constData() + start, checkedLength(length));
    });
    return words;
}
