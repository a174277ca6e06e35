#pragma once

#include "core/ProgramRandom.h"
#include "core/WordList.h"

#include <QByteArray>
#include <QLocale>

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

// The orderings rewrite the word list itself. Each works on a working copy of the
// words, split from the list's text by the list's own rule, and writes it back
// with CR LF after every word, the last one too (no words give an empty text):
// every word comes back, and no empty word is added.

// Compares the words at indices i and j of a working copy: negative when word i
// comes first, positive when it comes after word j, 0 when neither.
using TIndexCompare = std::function<int(std::int32_t i, std::int32_t j)>;

// The alphabetical order, made for one working copy at a time so that it can
// prepare every word once. The comparison it returns may keep referring to the
// words, which stay in place while it is used, and must be a consistent order,
// as every collation is.
using TAlphabeticalCompare = std::function<TIndexCompare(const std::vector<QByteArray> &words)>;

// Locale-aware and case-insensitive, on the words as they are shown
// (wordDisplayText); the default is the user's collation.
TAlphabeticalCompare
localeAlphabeticalCompare(const QLocale &locale = QLocale::system().collation());

// Shorter words first (lengths in Unicode characters, wordLength), words of equal
// length in alphabetical order: -1, 0 or +1 unless the alphabetical comparison
// gives other values.
int CompareWordLength(const std::vector<std::int32_t> &lengths, const TIndexCompare &alphabetical,
                      std::int32_t i, std::int32_t j);

// Sorts a working copy with sortRange. compare(i, j) compares the words by their
// index in the copy as it was given and must be a consistent order; the sort sees
// for every pair of words the same result as the comparison gives.
void sortWords(std::vector<QByteArray> &words, const TIndexCompare &compare,
               std::mt19937 &generator);

// Descending is the exact reverse of ascending, also for words that compare equal.
// With a locale, the alphabetical order is localeAlphabeticalCompare's for it, made
// for all words at once on several threads (rankWords): the same result, faster.
void SortAlphabetical(TWordList &list, bool ascending, std::mt19937 &generator,
                      const QLocale &locale = QLocale::system().collation());
void SortAlphabetical(TWordList &list, bool ascending, std::mt19937 &generator,
                      const TAlphabeticalCompare &alphabetical);
void SortByLength(TWordList &list, bool ascending, std::mt19937 &generator,
                  const QLocale &locale = QLocale::system().collation());
void SortByLength(TWordList &list, bool ascending, std::mt19937 &generator,
                  const TAlphabeticalCompare &alphabetical);
// From the last word down to the second: exchange it with a word at or before it,
// chosen by RandomBelow.
void ShuffleWords(TWordList &list, std::mt19937 &generator);
void ReverseWords(TWordList &list);
