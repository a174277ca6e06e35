/*
 * Works out the parts and times of a flash, and the text size that fits a surface. The mark time
 * drawn by markTimeForFlash is what flashParts expects as markMS, so a varied time has to be drawn
 * before the parts are built. Neither of them limits the times; that is left to clamped. The only
 * state kept here is the generator in markRandom.
 */
#include "core/Presentation.h"

#include "core/FrameTiming.h"
#include "core/ProgramRandom.h"

#include <algorithm>

namespace presentation {

TPresentationSettings clamped(TPresentationSettings settings)
{
    settings.fixationMarkMS = std::clamp(settings.fixationMarkMS, 0, kMaxFixationMarkMS);
    settings.maskMS = std::clamp(settings.maskMS, 0, kMaxMaskMS);
    return settings;
}

std::vector<TFlashPart> flashParts(const TPresentationSettings &settings,
                                   std::int32_t displayTimeMS, std::int32_t markMS,
                                   double refreshPeriodMS)
{
    const auto part = [refreshPeriodMS](TFlashPartKind kind, std::int32_t ms) {
        return TFlashPart{kind, ms, frames::framesForDisplayTime(ms, refreshPeriodMS)};
    };
    std::vector<TFlashPart> parts;
    if (settings.fixationMark && markMS > 0)
        parts.push_back(part(TFlashPartKind::Mark, markMS));
    parts.push_back(part(TFlashPartKind::Word, displayTimeMS));
    if (settings.mask && settings.maskMS > 0)
        parts.push_back(part(TFlashPartKind::Mask, settings.maskMS));
    parts.push_back(TFlashPart{TFlashPartKind::Blank, 0, 0});
    return parts;
}

TMarkBounds markTimeBounds(std::int32_t markMS)
{
    const std::int32_t ms = std::max(markMS, 0);
    // The product is formed in 64 bits because a large ms times 50 would overflow 32. The division
    // drops the fraction: 333 ms gives a spread of 166, so 167 to 499.
    const auto spread =
        static_cast<std::int32_t>(std::int64_t{ms} * kMaxMarkVariationPercent / 100);
    return {ms - spread, ms + spread};
}

std::int32_t markTimeForFlash(const TPresentationSettings &settings, std::mt19937 &generator)
{
    if (!settings.varyFixationMark)
        return settings.fixationMarkMS;
    const TMarkBounds bounds = markTimeBounds(settings.fixationMarkMS);
    // The 1 makes the highest time reachable: 500 ms gives bounds of 250 and 750, hence 501
    // possible values.
    const auto span = static_cast<std::uint32_t>(bounds.highest - bounds.lowest) + 1;
    return bounds.lowest + static_cast<std::int32_t>(RandomBelow(generator, span));
}

std::mt19937 &markRandom()
{
    static std::mt19937 generator(std::random_device{}());
    return generator;
}

std::optional<int> fittingPixelSize(const std::function<int(int)> &widthAt, int pixelSize,
                                    int availableWidth, int minimumPixelSize)
{
    if (widthAt(pixelSize) <= availableWidth)
        return pixelSize;
    if (pixelSize <= minimumPixelSize || widthAt(minimumPixelSize) > availableWidth)
        return std::nullopt;
    // Widths grow with the size, though hinting can make a size a pixel wider
    // than the next: search for the boundary, then make sure of it.
    int fits = minimumPixelSize;
    int tooWide = pixelSize;
    // The text was measured to fit at fits and to be too wide at tooWide, and each round keeps
    // that true. From 10 and 40, with 22 the largest that fits, the sizes tried are 25, 17, 21, 23
    // and 22.
    while (tooWide - fits > 1) {
        const int middle = fits + (tooWide - fits) / 2;
        if (widthAt(middle) <= availableWidth)
            fits = middle;
        else
            tooWide = middle;
    }
    return fits;
}

int fitWidth(int surfaceWidth)
{
    // A surface narrower than both margins gives 0 instead of a negative width.
    return std::max(surfaceWidth - 2 * kFitMargin, 0);
}

} // namespace presentation
