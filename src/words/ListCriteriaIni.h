#pragma once

// The criteria of "Liste zusammenstellen" as the settings file keeps them, after
// the keys it had before: ListSyllablesFrom, ListSyllablesTo, ListLettersFrom,
// ListLettersTo, ListFrequency (the rank limit, 0 for all), ListWordClass (0 all,
// 1 nouns, 2 others), ListStartsWith, ListContains, ListContainsNot (the
// alternatives as typed), ListUmlauts (0 any, 1 required, 2 excluded), ListCount,
// ListOrder (0 random, 1 most frequent first, 2 by length, 3 alphabetical),
// ListPseudoWords.

#include "words/WordTable.h"

#include <optional>

class TIniFile;

// The kept criteria, each value put right into its range; nothing when the file
// has none of the keys (the dialog was never used).
std::optional<TListCriteria> readListCriteria(const TIniFile &ini, const QString &section);
void writeListCriteria(TIniFile &ini, const QString &section, const TListCriteria &criteria);
