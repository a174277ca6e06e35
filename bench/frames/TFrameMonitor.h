#pragma once

#include "TFlashProbe.h"
#include "TPresentClock.h"

#include <cstdint>
#include <functional>
#include <random>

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

private:
    // Sleeps until the middle of the frame and samples it.
    bool sample(std::uint64_t msc, std::int64_t &lateNs);

    TPresentClock &FClock;
    const TFlashProbe &FProbe;
    std::mt19937 FRandom{std::random_device{}()};
};
