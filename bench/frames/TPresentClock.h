#pragma once

#include <QString>

#include <cstdint>
#include <deque>

struct xcb_connection_t;
struct xcb_special_event;

// The X server's frame clock, as the Present extension reports it on the root
// window: a notification for every frame (MSC) with the time it began (UST, on
// CLOCK_MONOTONIC). Single notifications can come milliseconds off the grid (Xvfb
// fires its blanks from millisecond timers), so the clock keeps the grid itself:
// the period from frame pairs far apart, the phase as the median over the last
// frames. It runs on a connection of its own and never blocks once it has learnt.
class TPresentClock
{
public:
    TPresentClock() = default;
    ~TPresentClock();
    TPresentClock(const TPresentClock &) = delete;
    TPresentClock &operator=(const TPresentClock &) = delete;

    bool open(const QString &display, QString &error);
    // Follows the notifications for this long; false if too few came to know the grid.
    bool learn(int ms, QString &error);
    // Takes the notifications that have come and asks for those of the next frames.
    void update();

    double periodNs() const { return FPeriodNs; }
    double periodMs() const { return FPeriodNs / 1e6; }
    // Start of a frame on CLOCK_MONOTONIC, in nanoseconds.
    std::int64_t frameStartNs(std::uint64_t msc) const;
    // The frame running at that time.
    std::uint64_t frameAt(std::int64_t ns) const;
    // Notifications that came at their frame, and those that came late or early
    // by more than a quarter frame against the grid.
    int notifications() const { return FNotifications; }
    int offGrid() const { return FOffGrid; }
    // Whether the notification of a recent frame came off the grid, or not at all.
    bool wasOffGrid(std::uint64_t msc) const;

private:
    struct TTick
    {
        std::uint64_t msc;
        std::int64_t ustNs;
        bool offGrid;
    };

    void request(std::uint64_t msc);
    void take(std::uint64_t msc, std::uint64_t ustUs, std::uint32_t serial);
    void estimate();

    xcb_connection_t *FConnection = nullptr;
    xcb_special_event *FEvents = nullptr;
    std::uint32_t FRoot = 0;
    std::deque<TTick> FTicks;
    // The first answer (to a frame that has passed) tells the running frame.
    bool FStarted = false;
    std::uint64_t FRequestedUpTo = 0;
    std::uint64_t FBaseMsc = 0;
    double FPeriodNs = 0;
    // Start of frame FBaseMsc.
    double FBaseNs = 0;
    int FNotifications = 0;
    int FOffGrid = 0;
};
