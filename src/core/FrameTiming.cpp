/*
 * Converts display times into whole numbers of screen refreshes and words the result for a status
 * tip.
 */
#include "core/FrameTiming.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace frames {

std::int32_t framesForDisplayTime(std::int32_t displayTimeMS, double refreshPeriodMS)
{
    // The negated comparison also catches NaN, which a plain <= 0 would let through.
    if (!(refreshPeriodMS > 0) || !std::isfinite(refreshPeriodMS))
        return 0;
    // With a period of 16.67 ms, 35 ms gives 2.1 + 0.5, so 2 frames; 5 ms gives 0.8, so 0, which
    // is raised to 1.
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
    // The period must be positive and finite, because the rate divides by it.
    const QLocale german(QLocale::German, QLocale::Germany);
    const std::int32_t count = framesForDisplayTime(displayTimeMS, refreshPeriodMS);
    return QStringLiteral("%1 Hz: %2 ms werden als %3 %4 = %5 ms gezeigt")
        .arg(german.toString(1000.0 / refreshPeriodMS, 'f', 1))
        .arg(german.toString(displayTimeMS))
        .arg(german.toString(count))
        .arg(count == 1 ? QStringLiteral("Bild") : QStringLiteral("Bilder"))
        .arg(german.toString(count * refreshPeriodMS, 'f', 1));
}

} // namespace frames
