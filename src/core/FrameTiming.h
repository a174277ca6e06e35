#pragma once

#include <QString>

#include <cstdint>

// The refresh-locked timing: a word is shown for a whole number of the screen's
// refreshes, handed to the display server ahead of time and confirmed by it.
namespace frames {

// How many refreshes of refreshPeriodMS come nearest to a display time of
// displayTimeMS (a half rounds up); at least one. 0 when the period is unknown.
std::int32_t framesForDisplayTime(std::int32_t displayTimeMS, double refreshPeriodMS);

// The menu item's status tip for a known period: the refresh rate and what a
// display time becomes at it, e.g. "60,0 Hz: 35 ms werden als 2 Bilder = 33,3 ms gezeigt".
QString refreshStatusTip(double refreshPeriodMS, std::int32_t displayTimeMS);

} // namespace frames
