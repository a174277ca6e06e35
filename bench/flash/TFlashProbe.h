#pragma once

#include "TXSession.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <csignal>
#include <cstdint>
#include <functional>
#include <vector>

// What the probe saw of one flash. Times are CLOCK_MONOTONIC nanoseconds; an edge
// lies between two polls, so it is taken as their midpoint and is known to half
// the gap between them.
struct TFlashMeasurement
{
    bool shown = false;   // the word appeared
    bool cleared = false; // and went again
    std::int64_t keyTime = 0;
    std::int64_t onset = 0;
    std::int64_t offset = 0;
    std::int64_t onsetGap = 0;
    std::int64_t offsetGap = 0;
    // The nice value of the program's showing thread while the word was up
    // (negative: raised priority).
    int niceShown = 0;

    double durationMs() const { return (offset - onset) / 1e6; }
    double latencyMs() const { return (onset - keyTime) / 1e6; }
    // Widest uncertainty of the duration: half of each edge's poll gap.
    double uncertaintyMs() const { return (onsetGap + offsetGap) / 2e6; }
};

// Watches the flashed word in the X server's frame buffer. It reads only a handful
// of pixels inside the glyph strokes, found once from a word on the screen, so one
// poll costs well under a microsecond and the polls can follow each other closely.
class TFlashProbe
{
public:
    explicit TFlashProbe(const TFramebuffer &screen) : FScreen(screen) {}

    // Picks the sample pixels from the word now shown in the area; origin is the
    // point they are kept relative to (the window's top-left corner).
    bool calibrate(const QRect &area, QPoint origin, QString &error);
    // Moves the samples along with a window that now has its corner at origin.
    void setOrigin(QPoint origin) { FOrigin = origin; }
    int sampleCount() const { return int(FSamples.size()); }
    // Sleep between polls while an edge is expected.
    void setFinePollNs(std::int64_t ns) { FFinePollNs = ns; }

    bool wordVisible() const;
    // True once the area has been blank for a moment, false after the timeout.
    bool waitUntilBlank(int timeoutMs) const;
    // False if the word shows at any time within the next milliseconds.
    bool staysBlank(int ms) const;
    // Follows one flash whose key was sent at keyTime: waits for the word, then
    // for its end. Between the edges it polls more slowly, to leave the processor
    // to the program and the X server. whileShown, when given, is called once right
    // after the word appeared, far from the end of the display time.
    TFlashMeasurement
    measure(std::int64_t keyTime, int requestedMs, int timeoutMs,
            const std::function<void(TFlashMeasurement &)> &whileShown = {}) const;

private:
    const TFramebuffer &FScreen;
    std::vector<QPoint> FSamples; // relative to FOrigin
    QPoint FOrigin;
    std::int64_t FFinePollNs = 10'000;
};

// Set when the benchmark is asked to end (SIGINT, SIGTERM): every wait returns at
// once, so that the X server and the program are ended on the normal way out.
extern volatile std::sig_atomic_t stopRequested;

// CLOCK_MONOTONIC in nanoseconds, the clock the program counts with.
std::int64_t monotonicNs();
void sleepNs(std::int64_t ns);
