#pragma once

// The display time that follows the reader: one step shorter or longer, the
// 1-up/2-down rule that decides the step from the marks, and the threshold it
// finds.

#include "core/ReadingMark.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace staircase {

inline constexpr std::int32_t kMinDisplayTimeMS = 35;
inline constexpr std::int32_t kMaxDisplayTimeMS = 20'000;
// The threshold is the mean display time at this many of the last reversals.
inline constexpr int kThresholdReversals = 6;

enum class TDirection
{
    Shorter,
    Longer
};

// One step from displayTimeMS, always within 35..20,000 ms.
// With the counter timing (refreshPeriodMS 0): shorter round(T × 0.9), longer
// round(T / 0.9), halves rounded up, and at least 1 ms away from T (which matters
// near 35 ms, where 10 % is less than a millisecond's rounding).
// With the refresh lock (refreshPeriodMS > 0): one refresh less or more than the
// N refreshes that T shows as now, round((N ∓ 1) × period), never below one refresh.
std::int32_t step(std::int32_t displayTimeMS, TDirection direction, double refreshPeriodMS = 0);

// The 1-up/2-down rule: two words in a row read right make the display time one
// step shorter, one word read wrong makes it one step longer. It settles where
// about 71 % of the words are read right (the probability p with p² = 1 - p²).
class TUpDownRule
{
public:
    // The step that the mark of the last flash calls for, if any. A flash without
    // a mark neither steps nor breaks a run of right words.
    std::optional<TDirection> afterMark(TReadingMark mark);
    // A new run of right words begins (the rule was switched on).
    void restart() { FRightInRow = 0; }

private:
    int FRightInRow = 0;
};

// The mean of the last six of the display times at reversals, oldest first;
// nothing while there are fewer than six.
std::optional<double> thresholdMS(const std::vector<std::int32_t> &reversalTimesMS);

} // namespace staircase
