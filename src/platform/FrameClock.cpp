#include "platform/FrameClock.h"

#include <algorithm>

namespace frames {

double refreshPeriodMS(const std::vector<std::int64_t> &refreshes,
                       const std::vector<std::int64_t> &microseconds)
{
    const std::size_t all = std::min(refreshes.size(), microseconds.size());
    // Reports of one refresh counter value together came at once, not at the
    // refresh: the server answered for refreshes it counted as past (a window just
    // shown starts behind). Only reports of a refresh of their own count.
    std::vector<std::int64_t> counted;
    std::vector<std::int64_t> times;
    for (std::size_t i = 0; i < all; ++i) {
        const bool sameAsBefore = i > 0 && refreshes[i - 1] == refreshes[i];
        const bool sameAsAfter = i + 1 < all && refreshes[i + 1] == refreshes[i];
        if (!sameAsBefore && !sameAsAfter) {
            counted.push_back(refreshes[i]);
            times.push_back(microseconds[i]);
        }
    }
    const std::size_t count = counted.size();
    const std::size_t step = std::max<std::size_t>(count / 2, 1);
    std::vector<double> periods;
    for (std::size_t first = 0; first + step < count; ++first) {
        const std::int64_t frames = counted[first + step] - counted[first];
        if (frames > 0)
            periods.push_back(double(times[first + step] - times[first]) / double(frames) / 1000.0);
    }
    if (periods.empty())
        return 0;
    const auto middle = periods.begin() + std::ptrdiff_t(periods.size() / 2);
    std::nth_element(periods.begin(), middle, periods.end());
    return *middle > 0 ? *middle : 0;
}

std::int64_t rescale(std::int64_t value, std::int64_t numerator, std::int64_t denominator)
{
    // value = whole × denominator + rest with |rest| < denominator, so neither
    // product below can overflow for the clocks at hand (rest × numerator stays
    // below denominator × numerator).
    const std::int64_t whole = value / denominator;
    const std::int64_t rest = value % denominator;
    return whole * numerator + rest * numerator / denominator;
}

} // namespace frames
