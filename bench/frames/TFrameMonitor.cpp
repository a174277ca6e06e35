/*
 * Plays the part of a screen: it sleeps to the middle of one frame after another on the Present
 * clock and notes what is visible there. Both follow functions take one sample, wait for a random
 * moment, fire the trigger, then step the frame number by one per sample until the flash has ended
 * or time runs out. Sampling also updates the shared clock, so a pause between samples would hold
 * up its notifications. The global stopRequested ends the sleeps and the loops early.
 */
#include "TFrameMonitor.h"

#include <algorithm>
#include <time.h>

namespace {

// Nanoseconds in a millisecond, 64 bits wide so that products with an int do not overflow.
constexpr std::int64_t kMs = 1'000'000;

void sleepUntilNs(std::int64_t ns)
{
    const timespec until{static_cast<time_t>(ns / 1'000'000'000),
                         static_cast<long>(ns % 1'000'000'000)};
    // A signal ends the sleep early with a nonzero result. The end is an absolute time, so going
    // round again adds no drift, and a time already past returns at once.
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) != 0 &&
           !stopRequested) {
    }
}

} // namespace

TFrameMonitor::TFrameMonitor(TPresentClock &clock, const TFlashProbe &probe)
    : FClock(clock), FProbe(probe)
{
}

bool TFrameMonitor::sample(std::uint64_t msc, std::int64_t &lateNs)
{
    const std::int64_t due =
        FClock.frameStartNs(msc) + static_cast<std::int64_t>(FClock.periodNs() / 2);
    sleepUntilNs(due);
    // Taken before the probe reads, so it holds the wake-up delay alone.
    lateNs = monotonicNs() - due;
    const bool visible = FProbe.wordVisible();
    // The clock's own work comes after the sample, which is what has to be on time.
    FClock.update();
    return visible;
}

TFrameFlash TFrameMonitor::follow(const std::function<void()> &trigger, int requestedMs,
                                  int timeoutMs, int afterMs)
{
    TFrameFlash result;
    const double period = FClock.periodNs();
    // The next frame, whose middle is still ahead.
    std::uint64_t msc = FClock.frameAt(monotonicNs()) + 1;
    std::int64_t lateNs = 0;
    sample(msc, lateNs);
    std::uniform_real_distribution<double> phase(0.05, 0.95);
    // With a 10 ms period this wakes 5.5 to 14.5 ms after the frame's start: after its sample at 5
    // ms and before the next one at 15 ms.
    sleepUntilNs(FClock.frameStartNs(msc) +
                 static_cast<std::int64_t>(period * (0.5 + phase(FRandom))));
    // Read before the trigger, so the latency includes the time the trigger itself takes.
    result.keyTime = monotonicNs();
    trigger();

    const std::int64_t onsetDeadline = result.keyTime + timeoutMs * kMs;
    // Gives up on a word that never goes: 50 ms requested with a 1000 ms timeout at a 10 ms period
    // allows 105 frames.
    const auto longest = static_cast<int>((requestedMs + timeoutMs) * 1e6 / period);
    const auto afterFrames = static_cast<int>(afterMs * 1e6 / period) + 1;
    int blankFrames = 0;
    while (!stopRequested) {
        const bool visible = sample(++msc, lateNs);
        // The first blank frame is still checked, as cleared is set further down; lateness after
        // it cannot change the count.
        if (!result.cleared && lateNs > period / 4) {
            result.late = true;
            result.worstLateMs = std::max(result.worstLateMs, lateNs / 1e6);
        }
        if (!result.shown) {
            if (visible) {
                result.shown = true;
                result.onsetMsc = msc;
                result.onsetFrameStart = FClock.frameStartNs(msc);
                result.frames = 1;
            } else if (monotonicNs() > onsetDeadline) {
                break;
            }
        } else if (!result.cleared) {
            if (!visible) {
                result.cleared = true;
                result.offsetMsc = msc;
            } else if (++result.frames > longest)
                break;
        } else if (visible) {
            result.cameBack = true;
            break;
        } else if (++blankFrames >= afterFrames) {
            break;
        }
    }
    // Their notifications have come by now: the frames after the flash lie between.
    result.serverLate = result.cleared && !result.cameBack &&
                        (FClock.wasOffGrid(result.onsetMsc) || FClock.wasOffGrid(result.offsetMsc));
    return result;
}

std::optional<std::array<int, 3>> TPartsFlash::parts() const
{
    // The word and the mask are not compared with each other. A frame with any other ink makes a
    // fourth run and so gives no answer.
    if (runs.size() != 3 || runs[0].first >= runs[1].first || runs[0].first >= runs[2].first)
        return std::nullopt;
    return std::array<int, 3>{runs[0].second, runs[1].second, runs[2].second};
}

int TFrameMonitor::sampleInk(std::uint64_t msc, std::int64_t &lateNs, const TFramebuffer &screen,
                             const QRect &band)
{
    const std::int64_t due =
        FClock.frameStartNs(msc) + static_cast<std::int64_t>(FClock.periodNs() / 2);
    sleepUntilNs(due);
    lateNs = monotonicNs() - due;
    const int ink = screen.darkPixels(band);
    FClock.update();
    return ink;
}

TPartsFlash TFrameMonitor::followParts(const std::function<void()> &trigger,
                                       const TFramebuffer &screen, const QRect &band, int timeoutMs,
                                       int afterMs)
{
    TPartsFlash result;
    const double period = FClock.periodNs();
    std::uint64_t msc = FClock.frameAt(monotonicNs()) + 1;
    std::int64_t lateNs = 0;
    sampleInk(msc, lateNs, screen, band);
    std::uniform_real_distribution<double> phase(0.05, 0.95);
    sleepUntilNs(FClock.frameStartNs(msc) +
                 static_cast<std::int64_t>(period * (0.5 + phase(FRandom))));
    // One limit for the whole flash and the blank after it, four times the timeout: 1000 ms allows
    // 4 s.
    const std::int64_t deadline = monotonicNs() + std::int64_t(timeoutMs) * 1'000'000 * 4;
    const auto afterFrames = static_cast<int>(afterMs * 1e6 / period) + 1;
    trigger();
    std::uint64_t firstMsc = 0;
    std::uint64_t lastMsc = 0;
    int blankFrames = 0;
    while (!stopRequested && monotonicNs() < deadline) {
        const int ink = sampleInk(++msc, lateNs, screen, band);
        const bool started = !result.runs.empty();
        if (blankFrames == 0 && lateNs > period / 4)
            result.late = true;
        if (ink == 0) {
            // Blank frames before the first ink are only waiting. Unlike in follow, the first
            // blank frame counts towards afterFrames here.
            if (started && ++blankFrames >= afterFrames) {
                result.complete = true;
                break;
            }
            continue;
        }
        if (blankFrames > 0) // ink again after the blank: not one flash
            break;
        if (!started)
            firstMsc = msc;
        // Ends up as the first blank frame: ink in frames 100 to 107 leaves 108.
        lastMsc = msc + 1;
        // Inks 12, 12, 80, 80, 80 become the runs (12, 2) and (80, 3).
        if (!started || result.runs.back().first != ink)
            result.runs.emplace_back(ink, 0);
        ++result.runs.back().second;
    }
    result.serverLate =
        result.complete && (FClock.wasOffGrid(firstMsc) || FClock.wasOffGrid(lastMsc));
    return result;
}
