#pragma once

#include <QString>

#include <cstdint>

// The texts of the three status-line panels.
namespace status {

inline constexpr int kPositionPanel = 0;
inline constexpr int kFileNamePanel = 1;
inline constexpr int kTotalPanel = 2;

// "a / b". The first number is 64-bit so that callers can add 1 to a position
// without overflow.
QString positionText(std::int64_t a, std::int32_t b);
// Shown when no list was loaded at start.
QString noListPositionText();
// "Gesamtanzahl: n" followed by six blanks.
QString totalText(std::int64_t wordCount);
// The exercise panel beside the three: the display time and the marks so far,
// "250 ms · 12 richtig · 3 falsch".
QString exerciseText(std::int32_t displayTimeMS, std::int64_t right, std::int64_t wrong);

} // namespace status
