#pragma once

// How a word is presented besides its display time: a fixation mark before it,
// a mask after it, its syllables in colour, and long words made to fit.

#include "core/Appearance.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <vector>

struct TPresentationSettings
{
    // "Fixierpunkt": a small cross where the word will be, before it.
    bool fixationMark = false;
    std::int32_t fixationMarkMS = 500;
    // Its time varied at random per flash, by up to kMaxMarkVariationPercent.
    bool varyFixationMark = false;
    // "Maske nach dem Wort": a row of '#' as wide as the word, after it.
    bool mask = false;
    std::int32_t maskMS = 100;
    // "Silben farbig": the syllables in two alternating colours (colour values).
    bool syllableColors = false;
    std::uint32_t firstSyllableColor = colors::fromRgb(0, 0, 255);
    std::uint32_t secondSyllableColor = colors::fromRgb(255, 0, 0);
    // "Zu lange Wörter verkleinern".
    bool shrinkLongWords = true;

    bool operator==(const TPresentationSettings &) const = default;
};

namespace presentation {

inline constexpr std::int32_t kMaxFixationMarkMS = 5000;
inline constexpr std::int32_t kMaxMaskMS = 2000;
inline constexpr std::int32_t kMaxMarkVariationPercent = 50;

// The settings with every time inside its range (a hand-edited file may hold anything).
TPresentationSettings clamped(TPresentationSettings settings);

enum class TFlashPartKind
{
    Mark,
    Word,
    Mask,
    Blank
};

// One part of a flash and how long it stays: in ms for the counter timing, in
// whole refreshes for the refresh-locked timing. The closing blank stays until
// the next flash (0).
struct TFlashPart
{
    TFlashPartKind kind = TFlashPartKind::Blank;
    std::int32_t durationMS = 0;
    std::int32_t frames = 0;

    bool operator==(const TFlashPart &) const = default;
};

// The parts of one flash in their order: the mark (when on and its time is not
// 0), the word, the mask (likewise), the blank. markMS is this flash's mark
// time (see markTimeForFlash). refreshPeriodMS > 0 gives each timed part its
// refreshes, rounded as the word's display time is; 0 leaves them at 0.
std::vector<TFlashPart> flashParts(const TPresentationSettings &settings,
                                   std::int32_t displayTimeMS, std::int32_t markMS,
                                   double refreshPeriodMS = 0);

// The lowest and highest mark time a variation of markMS may give: half of it
// less and more, in whole ms (the lower bound rounded up, the upper down).
struct TMarkBounds
{
    std::int32_t lowest = 0;
    std::int32_t highest = 0;
};
TMarkBounds markTimeBounds(std::int32_t markMS);

// This flash's mark time: the set time, or with the variation on, a time drawn
// evenly from its bounds with the generator.
std::int32_t markTimeForFlash(const TPresentationSettings &settings, std::mt19937 &generator);

// The generator of the mark's variation: seeded anew each run, so the reader
// cannot learn its sequence, and apart from the orderings' generator, whose
// sequence must not depend on how many words were flashed.
std::mt19937 &markRandom();

// The largest pixel size, at most pixelSize, at which a text whose width at a
// size is widthAt(size) is no wider than availableWidth; the sizes are tried
// down to minimumPixelSize. pixelSize itself when the text fits at it, and
// std::nullopt when it fits at none.
std::optional<int> fittingPixelSize(const std::function<int(int)> &widthAt, int pixelSize,
                                    int availableWidth, int minimumPixelSize);

// The width a word may take on a surface of surfaceWidth: all of it less a
// margin at each side.
inline constexpr int kFitMargin = 8;
int fitWidth(int surfaceWidth);

} // namespace presentation
