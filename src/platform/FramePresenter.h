#pragma once

// Showing frames in step with the screen's refresh, through the display server:
// frames are put into the server before anything changes on the screen, handed
// over with the refresh at which each is to appear, and the server reports when
// each one did.

#include "platform/PresentCompletions.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRgb>
#include <QString>
#include <QWindow>

#include <cstdint>
#include <memory>
#include <optional>

namespace platform {

using TFrameStamp = ::TFrameStamp;

// Why frames cannot be shown in step with the refresh in this window (German,
// for the user); empty when they can.
QString framePresentUnavailableReason(QWindow *window);

// The platform counter's reading on the clock of the display's reports
// (microseconds, CLOCK_MONOTONIC), and back.
std::int64_t displayClockNow();
std::int64_t counterFromDisplayClock(std::int64_t microseconds);

// A pixel of a window as it stands, in the window's device pixels: presented,
// it changes nothing on the screen, but the window has a new frame.
struct TUnchangedPixel
{
    QPoint position;
    QRgb colour = 0;
};

// Through a compositor that has drawn nothing new of a window for a while, the
// window's next frame reaches the screen a refresh or more after the one the
// display server reports for it. Presenting the unchanged pixel for the next
// refresh keeps the compositor drawing the window. Nothing is presented when no
// compositor stands between the window and the screen, or a frame of the window
// still waits for a refresh (it would be replaced); false then.
bool keepCompositorDrawing(QWindow *window, const TUnchangedPixel &pixel);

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

// One flash's frames of a part of a window, a word frame and a blank frame, and
// where asked for a mark frame before the word and a mask frame after it, kept
// in the display server and shown by it at refreshes. Whatever the flash handed
// over and the screen has not shown yet is withdrawn when the flash is
// cancelled, given up or destroyed: nothing of it reaches the screen later.
class TPresentedFlash
{
public:
    // area: the part of the window the frames cover, in the window's device
    // pixels; the images are that size. A null mark or mask frame: none.
    TPresentedFlash(QWindow *window, const QRect &area, const QImage &wordFrame,
                    const QImage &blankFrame, const QImage &markFrame = {},
                    const QImage &maskFrame = {});
    ~TPresentedFlash();
    TPresentedFlash(const TPresentedFlash &) = delete;
    TPresentedFlash &operator=(const TPresentedFlash &) = delete;

    // False when the frames could not be put into the server.
    bool isValid() const;
    // True when a compositor stands between the window and the screen (Xwayland,
    // or an X11 compositing manager): what the server draws reaches the screen
    // only with the compositor's next refresh.
    bool composited() const { return FComposited; }

    // The refreshes the mark and the mask stay (0: not shown), before showing.
    void setPartRefreshes(std::int32_t markRefreshes, std::int32_t maskRefreshes);

    // Hands every frame over at once: the mark, if any, for the earliest refresh
    // that can still be met, the word after the mark's refreshes (or in its
    // place), the mask, if any, `refreshes` refreshes after the word, and the
    // blank after the mask's refreshes (or in its place).
    void showLocked(std::int32_t refreshes, double refreshPeriodMS);
    // The word at the next refresh; with a mark, the mark then and the word after
    // the mark's refreshes of refreshPeriodMS.
    void showWord(double refreshPeriodMS = 0);
    // The blank at the next refresh.
    void showBlank();
    // Once the word is on the screen: the blank (or the mask, and the blank
    // after it) `refreshes` refreshes after the word's, or at the first refresh
    // after that the request can still reach.
    void showBlankAfterWord(std::int32_t refreshes, double refreshPeriodMS);
    // Draws the mask frame into the window now, past the display server's
    // presents (no compositor); false when there is none.
    bool drawMaskNow();
    // The blank (or the mask) was drawn into the window past the display server's
    // presents (no compositor): nothing more is awaited.
    void blankDrawn();
    // The blank at the next refresh, and whatever is still waiting for a later
    // refresh is withdrawn.
    void cancel();

    // Takes in what the server reported.
    void poll();
    // The word's report is in, or will never come.
    bool wordSettled() const;
    // Every report is in, or will never come.
    bool finished() const;
    // The server did not answer in time: what was shown is not known.
    bool givenUp() const { return FGivenUp; }
    // When the next report is due, on the display clock.
    std::int64_t nextReportDue() const;

    // The refresh the word was aimed at (-1: the next one at the time) and when
    // the word and the blank reached the screen.
    std::int64_t wordTarget() const { return FWordTarget; }
    TFrameStamp wordShown() const { return FWord; }
    TFrameStamp blankShown() const { return FBlank; }

private:
    struct TData;
    void present(std::uint32_t pixmap, std::uint32_t serial, std::uint64_t refresh,
                 bool offWindow = false);
    std::uint32_t presentExpected(std::uint32_t pixmap, std::uint64_t refresh);
    // Withdraws a present still waiting for this refresh.
    void withdraw(std::uint64_t refresh);
    // Withdraws the locked blank (or mask, and the blank after it) still waiting
    // for its refresh.
    void withdrawBlank();
    // The frame that ends the word: the mask, or the blank.
    std::uint32_t endPixmap() const;
    // With a mask: the blank after it, for its refreshes after endRefresh.
    void presentBlankAfterMask(std::uint64_t endRefresh);
    // Hands the blank over for that refresh, or for the first after it that the
    // request can still reach, due periods after the word's refresh.
    void aimBlank(std::uint64_t refresh);
    // The word came later than aimed at: its blank follows it by the planned refreshes.
    void reaimBlank();
    // Through a compositor: wakes it a few refreshes before a frame that comes
    // long after the one before it, at refresh `after`.
    void wakeBefore(std::uint64_t after, std::uint64_t refresh);
    void giveUp();

    std::unique_ptr<TData> d;
    bool FComposited = false;
    bool FGivenUp = false;
    std::int64_t FWordTarget = -1;
    TFrameStamp FWord;
    TFrameStamp FBlank;
};

} // namespace platform
