#pragma once

// Arithmetic on the display server's clocks: the refresh period from its
// reports of consecutive refreshes, and a clock reading taken to another unit.

#include <cstdint>
#include <vector>

namespace frames {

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
