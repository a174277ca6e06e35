#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <vector>

// Hyphenation patterns in the format of the pattern files of the hyphen-de
// package: the first line names the encoding (ISO8859-1 or UTF-8), then one
// pattern a line (letters with the digits of Liang's algorithm between them, '.'
// for the edge of the word), comments after '#' or '%', a few keywords, and
// NEXTLEVEL between the patterns that find the joints of compounds and those
// that split each part. Kept in a trie, one per level.
class THyphenationPatterns
{
public:
    // Reads the file; an empty result and the reason when it cannot be read or
    // holds no pattern.
    static std::unique_ptr<THyphenationPatterns> load(const QString &path, QString *error);
    // The same from the file's bytes (tests and files already read).
    static std::unique_ptr<THyphenationPatterns> fromBytes(const QByteArray &bytes, QString *error);

    // The joints of a compound (first level) and the hyphenation points of each
    // part (second level) of a word in lower case, as the positions where a new
    // piece begins: strictly inside the word, ascending. A file of one level only
    // has no joints.
    struct TPoints
    {
        std::vector<qsizetype> joints;
        std::vector<qsizetype> hyphens; // the joints included
    };
    TPoints points(std::u16string_view lowerWord) const;

    qsizetype patternCount() const;

private:
    struct TLevel
    {
        struct TNode
        {
            std::uint32_t firstEdge = 0;
            std::uint32_t edgeCount = 0;
            // Into values: the pattern's digits, one more than its letters; -1 for none.
            std::int32_t values = -1;
            // The node's letters: as many as its depth.
            std::uint32_t depth = 0;
        };
        struct TEdge
        {
            char16_t letter;
            std::uint32_t node;
        };
        std::vector<TNode> nodes;
        std::vector<TEdge> edges;
        std::vector<std::uint8_t> values;
        qsizetype patterns = 0;
        const TNode *child(const TNode &node, char16_t letter) const;
        // The digits for the gaps of '.' + word + '.'. As the library the German
        // files were made for reads them, a position takes the digits of the
        // pattern that is the longest beginning of a pattern ending there, if it
        // is one, and of no shorter pattern ending there: the joints of compounds
        // rely on it ("fort1schritt" overrules "orts1" in "Fortschritt").
        void apply(std::u16string_view dotted, std::vector<std::uint8_t> &gaps) const;
    };
    class TLevelBuilder;

    // The digit of each gap after a letter of word (none after the last), by
    // the level and those below it.
    std::vector<std::uint8_t> digits(std::size_t level, std::u16string_view word, bool atStart,
                                     bool atEnd) const;
    static void clearEdge(std::vector<std::uint8_t> &after, qsizetype letters, bool atStart);

    std::vector<TLevel> FLevels;
    qsizetype FCompoundLeftMin = 2;
    qsizetype FCompoundRightMin = 2;
    qsizetype FLeftMin = 1;
    qsizetype FRightMin = 1;
};
