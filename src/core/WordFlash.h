#pragma once

#include <QString>

#include <cstdint>

// Shows one word for an exactly timed interval. The steps and their order are
// fixed here; the window and the operating system come in through TFlashHost, so
// the timing logic can be tested with a counter of the test's own.
class TFlashHost
{
public:
    virtual ~TFlashHost() = default;

    virtual void setHighPriorityClass(bool high) = 0;
    virtual void setPriorityBoostDisabled(bool disabled) = 0;
    virtual void setTimeCriticalThread(bool timeCritical) = 0;

    virtual void clearCanvas() = 0;
    virtual void textExtent(const QString &text, std::int32_t &width, std::int32_t &height) = 0;
    virtual void canvasSize(std::int32_t &width, std::int32_t &height) = 0;
    virtual void drawText(std::int32_t x, std::int32_t y, const QString &text) = 0;
    // Puts everything drawn so far on the screen before it returns.
    virtual void refreshCanvas() = 0;
    // Called once, shortly before the display time ends: wakes the display server
    // up now, so the clearing frame does not wait for it, with requests it answers
    // at once. Returns in counter counts how long an answer took (0 when unknown):
    // the display's delay, see kMaxDisplayDelayMS.
    virtual std::int64_t wakeDisplay() = 0;

    virtual std::int64_t readCounter() = 0;
    virtual void processPendingEvents() = 0;
    // True once the window is closing: the wait ends at once.
    virtual bool flashAborted() = 0;

    // The refresh-locked timing. When it is in use, drawText() and refreshCanvas()
    // only prepare the word's frame off the screen; showLockedFrames() hands it to
    // the display server for the display time's whole number of refreshes, and
    // the wait lasts until lockedFramesShown() says the blank frame is there.
    virtual bool frameLocked() { return false; }
    virtual void showLockedFrames(std::int32_t /*displayTimeMS*/) {}
    virtual bool lockedFramesShown() { return true; }
};

// What a flash showed, as far as the program knows it. With the counter timing
// the time on the screen is the program's own counter from the confirmed drawing
// of the word to the confirmed blanking; with the refresh lock it is the
// difference of the display server's completion times, and the refreshes are
// counted by the server.
struct TShownFlash
{
    bool frameLocked = false;
    // Refreshes planned and shown; -1 with the counter timing or when unknown.
    std::int32_t framesPlanned = -1;
    std::int32_t framesShown = -1;
    double onScreenMS = 0;
};

struct TFlashPosition
{
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// Top-left corner of the word's text box: 2 pixels left of and 20 pixels above
// the centre of the canvas, in 64-bit arithmetic with division towards zero.
TFlashPosition flashPosition(std::int32_t canvasWidth, std::int32_t canvasHeight,
                             std::int32_t textWidth, std::int32_t textHeight);

// How long before the end of the display time the display server is woken. An
// idle server may take most of a millisecond to wake; one that has just been
// busy draws the clearing frame within a tenth of that.
inline constexpr std::int32_t kWakeDisplayLeadMS = 2;

// The word reaches the screen before the program hears that it is there, and the
// clearing frame reaches it after the program sent it: together about one round
// trip to the display server. The wait therefore ends earlier by the delay
// measured when the server is woken, but by this much at most, so that a slow
// answer on a busy machine cannot cut a flash short.
inline constexpr std::int32_t kMaxDisplayDelayMS = 1;

// The counter value after which a display time of displayTimeMS has passed.
std::int64_t flashTarget(std::int64_t start, std::int32_t displayTimeMS,
                         std::int64_t counterFrequency);

void runWordFlash(TFlashHost &host, const QString &word, std::int32_t displayTimeMS,
                  std::int64_t counterFrequency);
