#pragma once

#include "words/WordTable.h"

// Pseudo-words: pronounceable forms that are no word of the dictionary, made of
// syllables that real words have in the same place. A word of one syllable
// joins the beginning (the consonants before the vowel) of one real word of one
// syllable to the rest of another; a longer word joins a first syllable, middle
// ones and a last one of real words of two syllables or more, a middle or last
// one beginning with a consonant, so that no two vowels meet. The syllables come
// from the ranked words of the word class asked for, up to the frequency limit
// but at least from the 5,000 most frequent forms (all ranked forms for "alle").
//
// Each obeys the syllables and letters asked for and every condition on the
// letters ("beginnt mit", "enthält", "enthält nicht", the umlauts): a syllable
// that has what "enthält" asks for (one alternative, drawn for each word), one
// that begins as asked and one with an umlaut, if asked, are put in a place
// where real words have them. None is a form of the table in any case, none
// comes twice, none spells a swear word inside it (hasOffensiveStem), and the
// same criteria and seed give the same words. Nouns begin
// with a capital letter, the other classes and "alle" are lower case; they have
// no rank. matching: how many could be made, at most the count; each word is
// tried a bounded number of times.
TMadeList makePseudoWords(const TWordTable &table, const TListCriteria &criteria);

// Whether a word or syllable in lower case is spelled as German syllables are:
// the letters a to z, the umlauts and ß, c only in ch and ck, q only in qu, no
// y, and each run of vowels one vowel, a doubled one, ie or a diphthong. Loan
// words' syllables ("cow", "con", "sym", "lou") read otherwise.
bool isGermanSpelling(QStringView lower);

// Whether a word in lower case has a swear word's stem in it ("arsch", "fick", ...).
bool hasOffensiveStem(QStringView lower);
