#pragma once

#include "TFlashProbe.h"
#include "TPresentClock.h"

#include <QRect>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <utility>
#include <vector>

// What the simulated monitor saw of one flash: in how many refreshes the word
// was on the screen. Times are CLOCK_MONOTONIC nanoseconds.
struct TFrameFlash
{
    bool shown = false;
    bool cleared = false;
    // The word was seen again after it had gone.
    bool cameBack = false;
    // The probe woke up more than a quarter frame late for a frame between the key
    // and the word's end: such a flash is left out, its count could be wrong.
    bool late = false;
    // The server's own frame clock ran more than a quarter frame off its grid at
    // the frame the word appeared or went: a change it showed late is the
    // server's miss, not the program's.
    bool serverLate = false;
    int frames = 0;
    std::uint64_t onsetMsc = 0;
    std::uint64_t offsetMsc = 0;
    std::int64_t keyTime = 0;
    // Start of the first frame that showed the word.
    std::int64_t onsetFrameStart = 0;
    double worstLateMs = 0;

    double latencyMs() const { return (onsetFrameStart - keyTime) / 1e6; }
    // Seen from start to end, once, by a probe that was on time.
    bool counted() const { return shown && cleared && !cameBack && !late; }
};

// What the monitor saw of a flash with a fixation mark before the word and a mask
// after it: the frames in order, told apart by the ink in the word's place (the
// mark a small cross, then the word, then the mask, a row of '#').
struct TPartsFlash
{
    // Seen from its first frame back to the blank, which stayed.
    bool complete = false;
    bool late = false;
    bool serverLate = false;
    // Runs of frames with the same ink, in order: the ink and how many frames.
    std::vector<std::pair<int, int>> runs;

    // The frames of the mark, the word and the mask, where there were exactly
    // three runs and the mark's ink was the least.
    std::optional<std::array<int, 3>> parts() const;
    bool counted() const { return complete && !late; }
};

// A monitor on the X server's Present clock: it takes one sample of the word's
// pixels in the middle of every frame, as a screen that shows one picture per
// refresh would, and never skips a frame.
class TFrameMonitor
{
public:
    TFrameMonitor(TPresentClock &clock, const TFlashProbe &probe);

    // Samples a frame, calls trigger (a key, a present) at a random moment of the
    // next one, so that the onsets fall anywhere in a frame, and follows the flash
    // frame by frame until the word has gone and stayed away for afterMs.
    TFrameFlash follow(const std::function<void()> &trigger, int requestedMs, int timeoutMs,
                       int afterMs);

    // The same for a flash with a mark and a mask, sampling the ink in the
    // word's place (band, on the screen) in the middle of every frame.
    TPartsFlash followParts(const std::function<void()> &trigger, const TFramebuffer &screen,
                            const QRect &band, int timeoutMs, int afterMs);

private:
    // Sleeps until the middle of the frame and samples it.
    bool sample(std::uint64_t msc, std::int64_t &lateNs);
    // Sleeps until the middle of the frame and counts the ink in the band.
    int sampleInk(std::uint64_t msc, std::int64_t &lateNs, const TFramebuffer &screen,
                  const QRect &band);

    TPresentClock &FClock;
    const TFlashProbe &FProbe;
    std::mt19937 FRandom{std::random_device{}()};
};
