#include "core/FrameTiming.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace frames {

std::int32_t framesForDisplayTime(std::int32_t displayTimeMS, double refreshPeriodMS)
{
    if (!(refreshPeriodMS > 0) || !std::isfinite(refreshPeriodMS))
        return 0;
    const double frames = std::floor(double(displayTimeMS) / refreshPeriodMS + 0.5);
    if (frames < 1)
        return 1;
    // A hand-edited display time with a very short period cannot overflow.
    return frames >= double(std::numeric_limits<std::int32_t>::max())
               ? std::numeric_limits<std::int32_t>::max()
               : static_cast<std::int32_t>(frames);
}

QString refreshStatusTip(double refreshPeriodMS, std::int32_t displayTimeMS)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    const std::int32_t count = framesForDisplayTime(displayTimeMS, refreshPeriodMS);
    return QStringLiteral("%1 Hz: %2 ms werden als %3 %4 = %5 ms gezeigt")
        .arg(german.toString(1000.0 / refreshPeriodMS, 'f', 1))
        .arg(german.toString(displayTimeMS))
        .arg(german.toString(count))
        .arg(count == 1 ? QStringLiteral("Bild") : QStringLiteral("Bilder"))
        .arg(german.toString(count * refreshPeriodMS, 'f', 1));
}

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
