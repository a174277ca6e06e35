/*
 * Computes the next display time, decides from the marks when to take a step, and averages the
 * reversals into a threshold. TUpDownRule only names a direction, which step turns into a time;
 * the rule's count of right words is the only state.
 */
#include "core/Staircase.h"

#include "core/FrameTiming.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace staircase {

namespace {

// Halves rounded up; values far beyond the range are clamped before they could
// overflow the integer.
std::int64_t roundHalfUp(double value)
{
    return static_cast<std::int64_t>(std::floor(std::clamp(value, -1e12, 1e12) + 0.5));
}

constexpr double kFactor = 0.9;

} // namespace

std::int32_t step(std::int32_t displayTimeMS, TDirection direction, double refreshPeriodMS)
{
    const bool shorter = direction == TDirection::Shorter;
    std::int64_t next = 0;
    const std::int32_t frames = frames::framesForDisplayTime(displayTimeMS, refreshPeriodMS);
    // A frame count of 0 selects the proportional rule below.
    if (frames > 0) {
        const std::int64_t nextFrames =
            shorter ? std::max(frames - 1, 1) : std::int64_t{frames} + 1;
        next = roundHalfUp(double(nextFrames) * refreshPeriodMS);
    } else {
        const std::int64_t time = displayTimeMS;
        // From 100 ms, shorter gives 90 and longer 111 (111.1 rounded).
        next = roundHalfUp(shorter ? double(time) * kFactor : double(time) / kFactor);
        next = shorter ? std::min(next, time - 1) : std::max(next, time + 1);
    }
    // The limits come last and override the step: 36 ms shortened gives 32, which is raised to 35.
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(next, kMinDisplayTimeMS, kMaxDisplayTimeMS));
}

std::optional<TDirection> TUpDownRule::afterMark(TReadingMark mark)
{
    switch (mark) {
    case TReadingMark::Wrong:
        FRightInRow = 0;
        return TDirection::Longer;
    case TReadingMark::Right:
        if (++FRightInRow < 2)
            return std::nullopt;
        // Starting again from 0 means that four right words in a row give two steps, not three.
        FRightInRow = 0;
        return TDirection::Shorter;
    default:
        return std::nullopt;
    }
}

std::optional<double> thresholdMS(const std::vector<std::int32_t> &reversalTimesMS)
{
    if (reversalTimesMS.size() < std::size_t{kThresholdReversals})
        return std::nullopt;
    // With eight reversals the first two are left out, so the early approach weighs nothing.
    const auto first = reversalTimesMS.end() - kThresholdReversals;
    const double sum = std::accumulate(first, reversalTimesMS.end(), 0.0);
    return sum / kThresholdReversals;
}

} // namespace staircase
