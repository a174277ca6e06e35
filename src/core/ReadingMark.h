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

// The mark as the record of flashes and its CSV file write it: "richtig gelesen",
// "falsch gelesen", or empty for a word without a mark. Never a bare "falsch":
// German spreadsheet programs read that as the logical value FALSCH.
inline QString readingMarkText(TReadingMark mark)
{
    switch (mark) {
    case TReadingMark::Right:
        return QStringLiteral("richtig gelesen");
    case TReadingMark::Wrong:
        return QStringLiteral("falsch gelesen");
    default:
        return QString();
    }
}
