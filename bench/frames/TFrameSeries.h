#pragma once

#include "TFrameMonitor.h"

#include <QByteArray>
#include <QString>

#include <vector>

// What the program said of one flash: with TARVENAU_FLASH_LOG set it writes a line
// "flash word=... requested_ms=... locked=0|1 planned=N shown=M onscreen_ms=x.x"
// to its standard error for each, perhaps with more fields ("confirmed=none|server|
// screen", "cut=0|1"). planned and shown are -1 with the counter timing where no
// compositor stands between the program and the screen.
struct TProgramFlash
{
    bool locked = false;
    int planned = -1;
    int shown = -1;
    double onscreenMs = -1;
    // Who confirmed the time on the screen; empty when the line does not say.
    QString confirmedBy;
    bool cutShort = false;
};

// The flash lines among the program's output, in order.
std::vector<TProgramFlash> parseFlashLog(const QByteArray &output);

// Refreshes that show a flash of this length at this period: the nearest whole
// number, at least one.
int framesFor(double ms, double periodMs);

// The flashes of one display time, one timing and one load, and what the
// monitor and the program saw of each.
struct TFrameSeries
{
    // plain (the program on Xvfb) or sway (on sway's Xwayland inside Xvfb).
    QString desktop;
    QString load;
    QString timing;
    // Whom the program ran as (user+rtkit, user, root); empty: the benchmark's own
    // user, or the one the desktop needs.
    QString runAs;
    int requestedMs = 0;
    double periodMs = 0;
    std::vector<TFrameFlash> flashes;
    // In the order of the flashes; shorter when the program said nothing.
    std::vector<TProgramFlash> program;
    double otherLoad = 0;
    // Processor time the program used over the series, seconds; -1 if unknown.
    double programCpuSeconds = -1;

    int expectedFrames() const { return framesFor(requestedMs, periodMs); }
    // Seen from start to end with the probe on time.
    int counted() const;
    // Left out for a late probe.
    int leftOut() const;
    // Counted flashes during which the server's frame clock ran late.
    int serverLate() const;
    // Never appeared, or never went, or came back.
    int missing() const;
    int stuck() const;
    // The frames the program counted for a flash: those Present reported (the
    // lock, and the counter timing through a compositor); its on-screen time in
    // whole frames with the counter elsewhere; -1 if unknown.
    int programFrames(std::size_t flash) const;
    // "2: 25, 3: 5" over the counted flashes.
    QString monitorDistribution() const;
    QString programDistribution() const;
    // Counted flashes whose program count equals the monitor's.
    int agreeing() const;
    int withExpectedFrames() const;
    // Median key-to-onset latency of the counted flashes, ms.
    double medianLatencyMs() const;
    // The program's processor time per second of requested display time over all
    // flashes, percent of a core; -1 if unknown.
    double programCpuPercent() const;
};
