#pragma once

#include <QStringView>

#include <cstdint>

// What the list maker asks of a word in lower case: its umlauts, doubled
// consonants and lengthening h.
namespace wordfeatures {

// a e i o u y and the umlauts, and the accented vowels of loan words (Latin-1,
// as the hyphenation patterns know them).
inline bool isVowel(char16_t c)
{
    switch (c) {
    case u'ã':
    case u'å':
    case u'æ':
    case u'ì':
    case u'ò':
    case u'õ':
    case u'ø':
    case u'ù':
    case u'ý':
    case u'ÿ':
    case u'a':
    case u'e':
    case u'i':
    case u'o':
    case u'u':
    case u'y':
    case u'ä':
    case u'ö':
    case u'ü':
    case u'à':
    case u'á':
    case u'â':
    case u'é':
    case u'è':
    case u'ê':
    case u'ë':
    case u'í':
    case u'î':
    case u'ï':
    case u'ó':
    case u'ô':
    case u'ú':
    case u'û':
        return true;
    default:
        return false;
    }
}

inline bool isUmlaut(char16_t c)
{
    return c == u'ä' || c == u'ö' || c == u'ü';
}

inline bool hasUmlaut(QStringView lower)
{
    for (QChar c : lower)
        if (isUmlaut(c.unicode()))
            return true;
    return false;
}

// bb dd ff gg kk ll mm nn pp rr ss tt zz.
inline bool hasDoubleConsonant(QStringView lower)
{
    for (qsizetype k = 1; k < lower.size(); ++k) {
        const char16_t c = lower[k].unicode();
        if (c != lower[k - 1].unicode())
            continue;
        switch (c) {
        case u'b':
        case u'd':
        case u'f':
        case u'g':
        case u'k':
        case u'l':
        case u'm':
        case u'n':
        case u'p':
        case u'r':
        case u's':
        case u't':
        case u'z':
            return true;
        default:
            break;
        }
    }
    return false;
}

// A vowel (or ie) followed by h and then l, m, n, r or the end of the word:
// Bahn, Kuh, Stuhl, ihr, Vieh. The h of ch, sch, ph and th follows no vowel.
inline bool hasLengtheningH(QStringView lower)
{
    for (qsizetype k = 1; k < lower.size(); ++k) {
        if (lower[k] != u'h' || !isVowel(lower[k - 1].unicode()))
            continue;
        if (k + 1 == lower.size())
            return true;
        const char16_t next = lower[k + 1].unicode();
        if (next == u'l' || next == u'm' || next == u'n' || next == u'r')
            return true;
    }
    return false;
}

} // namespace wordfeatures
