/*
 * Times a flashed word by polling a few screen pixels. calibrate() must run first, while the word
 * is showing, because it chooses the samples that wordVisible() reads; the waits and measure() are
 * all built on that test. The samples are stored relative to FOrigin, so a moved window needs only
 * a new origin. Each loop also watches stopRequested and returns early when it is set.
 */
#include "TFlashProbe.h"

#include <algorithm>
#include <time.h>

namespace {

constexpr std::int64_t kMs = 1'000'000;
// Poll gap while no edge is due: fine enough to catch a word that ends early.
constexpr std::int64_t kCoarsePollNs = 200'000;
// The fine polls start this long before the word is due to go.
constexpr std::int64_t kFineLeadNs = 3 * kMs;
// Half the edge of the square around a sample that must be dark as well, so that
// the sample lies inside a stroke, not on its antialiased border.
constexpr int kStrokeMargin = 3;
constexpr int kWantedSamples = 8;

// All three channels must be below 0x50: 0x4F4F4F is dark, 0x500000 is not.
bool isDark(std::uint32_t rgb)
{
    return ((rgb >> 16) & 0xFF) < 0x50 && ((rgb >> 8) & 0xFF) < 0x50 && (rgb & 0xFF) < 0x50;
}

} // namespace

volatile std::sig_atomic_t stopRequested = 0;

std::int64_t monotonicNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

void sleepNs(std::int64_t ns)
{
    if (ns <= 0)
        return;
    const timespec span{static_cast<time_t>(ns / 1'000'000'000),
                        static_cast<long>(ns % 1'000'000'000)};
    ::clock_nanosleep(CLOCK_MONOTONIC, 0, &span, nullptr);
}

bool TFlashProbe::calibrate(const QRect &area, QPoint origin, QString &error)
{
    FOrigin = origin;
    FSamples.clear();
    std::vector<QPoint> inner;
    // Shrinking the area by the margin keeps the squares tested below inside it: for x from 0 to 9
    // the centres run from 3 to 6, and the reads again from 0 to 9.
    const QRect inside =
        area.adjusted(kStrokeMargin, kStrokeMargin, -kStrokeMargin, -kStrokeMargin);
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            bool allDark = true;
            for (int dy = -kStrokeMargin; dy <= kStrokeMargin && allDark; ++dy)
                for (int dx = -kStrokeMargin; dx <= kStrokeMargin && allDark; ++dx)
                    allDark = isDark(FScreen.pixel(x + dx, y + dy));
            if (allDark)
                inner.emplace_back(x, y);
        }
    }
    if (int(inner.size()) < kWantedSamples) {
        error = QStringLiteral("only %1 pixels inside the word's strokes").arg(inner.size());
        return false;
    }
    // Spread the samples over the whole word, left to right.
    std::sort(inner.begin(), inner.end(),
              [](QPoint a, QPoint b) { return a.x() != b.x() ? a.x() < b.x() : a.y() < b.y(); });
    for (int i = 0; i < kWantedSamples; ++i) {
        // Even steps through the sorted pixels, including both ends: 100 pixels give the indices
        // 0, 14, 28, 42, 56, 70, 84 and 99.
        const std::size_t index = (inner.size() - 1) * std::size_t(i) / (kWantedSamples - 1);
        FSamples.push_back(inner[index] - origin);
    }
    return true;
}

// One dark sample is enough, so the word counts as gone only when every sample is light. Without
// samples the answer is false, as for a blank screen.
bool TFlashProbe::wordVisible() const
{
    for (const QPoint &sample : FSamples) {
        const QPoint at = FOrigin + sample;
        if (isDark(FScreen.pixel(at.x(), at.y())))
            return true;
    }
    return false;
}

bool TFlashProbe::waitUntilBlank(int timeoutMs) const
{
    const std::int64_t end = monotonicNs() + timeoutMs * kMs;
    // -1 means not blank at the last poll. Any sighting resets it, so the 20 ms below must be
    // unbroken.
    std::int64_t blankSince = -1;
    for (;;) {
        const std::int64_t now = monotonicNs();
        if (wordVisible())
            blankSince = -1;
        else if (blankSince < 0)
            blankSince = now;
        if (blankSince >= 0 && now - blankSince >= 20 * kMs)
            return true;
        if (now > end || stopRequested)
            return false;
        sleepNs(kCoarsePollNs);
    }
}

bool TFlashProbe::staysBlank(int ms) const
{
    const std::int64_t end = monotonicNs() + ms * kMs;
    while (monotonicNs() < end && !stopRequested) {
        if (wordVisible())
            return false;
        sleepNs(kCoarsePollNs);
    }
    // A stop request also ends the loop and gives true, although the full time was not watched.
    return true;
}

TFlashMeasurement
TFlashProbe::measure(std::int64_t keyTime, int requestedMs, int timeoutMs,
                     const std::function<void(TFlashMeasurement &)> &whileShown) const
{
    TFlashMeasurement result;
    result.keyTime = keyTime;
    std::int64_t previous = monotonicNs();
    const std::int64_t onsetDeadline = keyTime + timeoutMs * kMs;
    for (;;) {
        const std::int64_t now = monotonicNs();
        if (wordVisible()) {
            result.shown = true;
            // With polls at 100 and 110 µs the edge is set at 105 µs with a gap of 10 µs, so it is
            // known to within 5 µs.
            result.onset = (previous + now) / 2;
            result.onsetGap = now - previous;
            previous = now;
            break;
        }
        // Without an onset the result goes back with shown false and its edge times still 0.
        if (now > onsetDeadline || stopRequested)
            return result;
        previous = now;
        sleepNs(FFinePollNs);
    }
    // previous keeps the time of the poll before this call, so if the word went while the callback
    // ran, offsetGap covers that whole time and the uncertainty shows it.
    if (whileShown)
        whileShown(result);

    // For a 100 ms flash the fine polls begin 97 ms after the onset.
    const std::int64_t fineFrom = result.onset + requestedMs * kMs - kFineLeadNs;
    const std::int64_t offsetDeadline =
        result.onset + (std::int64_t{requestedMs} + timeoutMs) * kMs;
    for (;;) {
        const std::int64_t now = monotonicNs();
        if (!wordVisible()) {
            result.cleared = true;
            result.offset = (previous + now) / 2;
            result.offsetGap = now - previous;
            return result;
        }
        if (now > offsetDeadline || stopRequested)
            return result;
        previous = now;
        // The min() cuts the last coarse sleep short at fineFrom; a full one could run past it and
        // blur the offset.
        sleepNs(now < fineFrom ? std::min(kCoarsePollNs, fineFrom - now) : FFinePollNs);
    }
}
