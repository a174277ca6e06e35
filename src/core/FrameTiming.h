#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// The refresh-locked timing: a word is shown for a whole number of the screen's
// refreshes, handed to the display server ahead of time and confirmed by it.
namespace frames {

// How many refreshes of refreshPeriodMS come nearest to a display time of
// displayTimeMS (a half rounds up); at least one. 0 when the period is unknown.
std::int32_t framesForDisplayTime(std::int32_t displayTimeMS, double refreshPeriodMS);

// The menu item's status tip for a known period: the refresh rate and what a
// display time becomes at it, e.g. "60,0 Hz: 35 ms werden als 2 Bilder = 33,3 ms gezeigt".
QString refreshStatusTip(double refreshPeriodMS, std::int32_t displayTimeMS);

// The length of one refresh in ms from the display server's reports of
// consecutive refreshes (refresh counter, time in microseconds). Single reports
// may come late or early, so the period is the median over pairs of reports half
// the series apart. Reports that share a refresh came at once, not at their
// refresh, and are left out. 0 when the reports do not tell (fewer than two, no
// advance).
double refreshPeriodMS(const std::vector<std::int64_t> &refreshes,
                       const std::vector<std::int64_t> &microseconds);

// value × numerator / denominator for a clock reading (a count since the machine
// started) taken to another clock's unit, e.g. nanoseconds to microseconds. The
// product alone would overflow 64 bits after a few hours of uptime, so the
// whole units and the remainder are scaled apart; the result is truncated like
// the plain formula. denominator > 0, numerator >= 0.
std::int64_t rescale(std::int64_t value, std::int64_t numerator, std::int64_t denominator);

} // namespace frames
