#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <optional>

class THyphenationPatterns;

// The spoken syllables of German words, as a reading lesson colours and counts
// them: the hyphenation patterns of the system's dictionary (hyphen-de) find
// the joints of compounds and the typographic splits, and a pass of our own
// adds what reading needs beyond typography. A single vowel at the start or end
// is a syllable ("O-ma", "A-mei-se", "Bi-o"), vowels that meet without forming
// one sound are split ("Ra-di-o", "Ka-ka-o", "Mu-se-um", "The-a-ter",
// "Fa-mi-li-e"), diphthongs and long vowels stay together (ei, ai, au, eu, äu,
// ie, aa, ee, oo). A piece without a vowel is no syllable. Each run of letters
// is split on its own and begins a syllable ("Tee-|Kan|ne", "E-|Mail").
class TSyllabifier
{
public:
    // Reads the pattern file; an empty or unreadable path leaves it unloaded,
    // and every word then stays whole.
    explicit TSyllabifier(const QString &patternPath);
    ~TSyllabifier();
    TSyllabifier(const TSyllabifier &) = delete;
    TSyllabifier &operator=(const TSyllabifier &) = delete;

    bool isLoaded() const { return FPatterns != nullptr; }
    QString path() const { return FPath; }
    // Why the patterns could not be read; empty when they were.
    QString error() const { return FError; }

    // Where the word splits into syllables, in code units, ascending, each
    // strictly inside the word. Empty when it stays whole.
    QList<qsizetype> splitPositions(QStringView word) const;
    QStringList syllables(QStringView word) const;
    qsizetype syllableCount(QStringView word) const { return splitPositions(word).size() + 1; }

private:
    QList<qsizetype> splitLetterRun(QStringView run) const;

    QString FPath;
    QString FError;
    std::unique_ptr<THyphenationPatterns> FPatterns;
};

// A line of a word list may give its syllables itself, with '|' between them
// ("Ra|di|o"): the word is shown without the marks, split there. Empty pieces
// (a mark at either end, two in a row) split nothing. nullopt for a line
// without marks, or of marks alone, which is shown as it stands.
struct TMarkedSyllables
{
    QString text;
    QList<qsizetype> splits;
};
std::optional<TMarkedSyllables> markedSyllables(QStringView line);

// The German patterns of the system, looked for where Debian's hyphen-de puts
// them and read once in the background from the first
// startLoadingGermanSyllables() on.
QString germanHyphenationPath();
void startLoadingGermanSyllables();
// The German syllables once they are read, else nullptr: a word never waits
// for them.
const TSyllabifier *germanSyllablesIfReady();
// The same, waiting until they are read (tests, the word table's tools).
const TSyllabifier &germanSyllables();
// The message for a system without the patterns, naming the package.
QString missingHyphenationText();
