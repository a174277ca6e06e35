#pragma once

#include "words/WordTable.h"

#include <QString>
#include <QStringView>

#include <memory>

class TSyllabifier;

// Whether a form of the dictionary becomes an entry of the word table: letters
// alone, and no abbreviation. An abbreviation has a capital letter after its
// first (ABC, GmbH, LKWs, and names written so: LaTeX) or no vowel (Bsp).
// The German dictionary has no forms with hyphens, apostrophes, digits or dots;
// such a form would be no entry either (a hyphen joins two words, and each is
// an entry of its own).
bool isTableWord(QStringView form);

// The word table from the German dictionary (one form a line, UTF-8) and the
// frequency list ("form count" a line, lower case, most frequent first): every
// form that isTableWord() allows, in the dictionary's order, with the spoken
// syllables of syllables and the rank of its lower-case form in the frequency
// list (its line; a cased form of the dictionary takes the rank of its lower
// case). The other forms of letters alone (the abbreviations) as the table's
// other forms. nullptr and the reason when a file cannot be read. Splits the
// words on all cores.
std::unique_ptr<TWordTable> buildWordTable(const QString &dictionaryPath,
                                           const QString &frequencyPath,
                                           const TSyllabifier &syllables, QString *error);
