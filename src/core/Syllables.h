#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

struct _HyphenDict;

// German syllables from the hyphenation patterns of the system's dictionary
// (libhyphen). One-letter syllables at either end count ("O-fen", "E-sel"); a
// piece without a vowel is no syllable and stays with its neighbour. A word the
// patterns find no split in stays whole, and so does every word while no
// dictionary could be loaded.
class THyphenator
{
public:
    // Loads the dictionary at path; an empty or unreadable path leaves it unloaded.
    explicit THyphenator(const QString &path);
    ~THyphenator();
    THyphenator(const THyphenator &) = delete;
    THyphenator &operator=(const THyphenator &) = delete;

    bool isLoaded() const { return FDictionary != nullptr; }
    QString path() const { return FPath; }

    // Where the word splits into syllables, in code units, ascending, each
    // strictly inside the word. Empty when it stays whole.
    QList<qsizetype> splitPositions(const QString &word) const;
    QStringList syllables(const QString &word) const;

private:
    QList<qsizetype> splitLetterRun(const QString &run) const;

    QString FPath;
    _HyphenDict *FDictionary = nullptr;
};

// The German dictionary of the system, looked for once where Debian's hyphen-de
// puts it and kept for the run. Reading its patterns takes seconds, so it is
// read in the background from the first startLoadingGermanHyphenator() (or
// germanHyphenator()) on; germanHyphenator() waits until it is read.
void startLoadingGermanHyphenator();
THyphenator &germanHyphenator();
// The path germanHyphenator() loads, empty when none of the usual places has one.
QString germanHyphenationPath();
