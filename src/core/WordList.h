#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <vector>

// The word list: one text, split into words at its line breaks. CR LF, LF CR, a
// lone CR and a lone LF are each one line break; CR CR and LF LF are two, with an
// empty word between. The text after the last line break is a word only when it
// is not empty. Words are UTF-8 bytes, kept exactly as read (they need not be
// valid UTF-8). Reading the text gives back exactly what was set, with replaced
// words in their new form.
class TWordList
{
public:
    void clear();
    void setText(QByteArray text);
    QByteArray text() const;

    std::int32_t count() const { return static_cast<std::int32_t>(FLines.size()); }
    // 0 <= index < count(); callers check their index first.
    QByteArray word(std::int32_t index) const;
    // The same word without a copy, valid while the list is left unchanged.
    QByteArrayView wordView(std::int32_t index) const;
    // Keeps the line breaks as they are.
    void replaceWord(std::int32_t index, const QByteArray &word);
    // Puts the words in a new order: word k becomes the word that was at order[k]
    // (order holds every index once). The text then has CR LF after every word, the
    // last one too, as if it had been set that way; no text is copied for it.
    void reorder(const std::vector<std::uint32_t> &order);

private:
    struct Line
    {
        qsizetype start = 0;
        std::int32_t length = 0;
        // Index into FReplacements once the word has been replaced, else -1.
        std::int32_t replacement = -1;
    };

    QByteArray FText;
    std::vector<Line> FLines;
    std::vector<QByteArray> FReplacements;
    // After reorder(): every word is followed by CR LF instead of the text's own breaks.
    bool FBreaksRewritten = false;
};

// The words of a text by the same rule, for lists that are worked on as a whole.
std::vector<QByteArray> splitWords(const QByteArray &text);
// The same words without copying them: views into the text, valid while it is
// kept unchanged.
std::vector<QByteArrayView> splitWordViews(const QByteArray &text);
