#pragma once

#include <QString>

#include <cstdint>

// How the reader read a flashed word, as the therapist marks it.
enum class TReadingMark : std::uint8_t
{
    None,
    Right,
    Wrong
};

// "richtig", "falsch", or empty for a word without a mark.
inline QString readingMarkText(TReadingMark mark)
{
    switch (mark) {
    case TReadingMark::Right:
        return QStringLiteral("richtig");
    case TReadingMark::Wrong:
        return QStringLiteral("falsch");
    default:
        return QString();
    }
}
