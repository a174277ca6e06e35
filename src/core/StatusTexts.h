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

} // namespace status
