#pragma once

// Showing frames in step with the screen's refresh, through the display server:
// both frames of a flash are handed to the server before anything changes on
// the screen, each with the refresh at which it is to appear, and the server
// reports when each one did.

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QWindow>

#include <cstdint>
#include <memory>
#include <optional>

namespace platform {

// When a frame reached the screen: the server's refresh counter and its time in
// microseconds on the monotonic clock (that of performanceCounter()).
struct TFrameStamp
{
    std::int64_t refresh = -1;
    std::int64_t microseconds = 0;
    bool known() const { return refresh >= 0; }
};

// Why frames cannot be shown in step with the refresh in this window (German,
// for the user); empty when they can.
QString framePresentUnavailableReason(QWindow *window);

// Learns the length of one refresh of the screen a window is on from the display
// server's own refresh counter, watching it for a few dozen refreshes without
// holding up the program.
class TRefreshClock
{
public:
    TRefreshClock();
    ~TRefreshClock();
    TRefreshClock(const TRefreshClock &) = delete;
    TRefreshClock &operator=(const TRefreshClock &) = delete;

    // Starts watching the window's refreshes anew.
    void start(QWindow *window);
    // The period in ms once it is known; nothing while it is being measured or
    // when it cannot be (an error, no answer).
    std::optional<double> period();
    // Waits up to timeoutMS for the measurement to end, then returns period().
    std::optional<double> waitForPeriod(int timeoutMS);
    bool measuring() const;

private:
    struct TData;
    std::unique_ptr<TData> d;
};

// One flash shown in step with the refresh: a word frame and a blank frame of a
// part of the window, kept in the display server.
class TPresentedFlash
{
public:
    // area: the part of the window both frames cover, in the window's own
    // coordinates; changed: the part of area the flash may change (without the
    // controls that lie on it). The images are area's size in device pixels.
    TPresentedFlash(QWindow *window, const QRect &area, const QRegion &changed,
                    const QImage &wordFrame, const QImage &blankFrame);
    ~TPresentedFlash();
    TPresentedFlash(const TPresentedFlash &) = delete;
    TPresentedFlash &operator=(const TPresentedFlash &) = delete;

    // False when the frames could not be put into the server.
    bool isValid() const;
    // Shows the word frame at the next refresh and the blank frame `refreshes`
    // refreshes after the one at which the word appeared.
    void start(std::int32_t refreshes);
    // Takes in what the server reported; true once the blank frame is on the
    // screen, or the flash was given up (no answer from the server in time).
    bool finished();
    // Shows the blank frame at the next refresh.
    void cancel();

    TFrameStamp wordShown() const;
    TFrameStamp blankShown() const;

private:
    struct TData;
    std::unique_ptr<TData> d;
};

// Shows the blank frame of every flash still running at the next refresh (a
// dialog opens over the word).
void cancelPresentedFlashes();

} // namespace platform
