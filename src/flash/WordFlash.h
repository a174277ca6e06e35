#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// Shows one word for an exactly timed interval. The steps and their order are
// fixed here; the window and the operating system come in through TFlashHost,
// and the way the frames reach the screen through TFlashScreen, so the timing
// logic can be tested with a counter and a screen of the test's own.
class TFlashHost
{
public:
    virtual ~TFlashHost() = default;

    virtual void setHighPriorityClass(bool high) = 0;
    virtual void setPriorityBoostDisabled(bool disabled) = 0;
    virtual void setTimeCriticalThread(bool timeCritical) = 0;

    // Blanks the surface, and with it the word of whichever flash shows one.
    virtual void clearCanvas() = 0;
    virtual void textExtent(const QString &text, std::int32_t &width, std::int32_t &height) = 0;
    virtual void canvasSize(std::int32_t &width, std::int32_t &height) = 0;
    // Called once, shortly before the display time ends: wakes the display server
    // up now, so the clearing frame does not wait for it, with requests it answers
    // at once. Returns in counter counts how much earlier the wait may end (0 when
    // unknown): the display's delay, see kMaxDisplayDelayMS.
    virtual std::int64_t wakeDisplay() = 0;

    virtual std::int64_t readCounter() = 0;
    virtual void processPendingEvents() = 0;
    // Handles the window's events as processPendingEvents() does, but sleeps
    // until one comes or the counter reaches wakeAt, whichever is first.
    virtual void waitForEvents(std::int64_t wakeAt) = 0;
    // True once the window is closing: the wait ends at once.
    virtual bool flashAborted() = 0;
};

// What a flash shows besides the word: a fixation mark where the word will be,
// before it, and a mask over its place after it. 0 ms: none.
struct TFlashParts
{
    std::int32_t markMS = 0;
    std::int32_t maskMS = 0;
};

// The way a flash's frames reach the screen: painted by the program itself, or
// handed to the display server, which shows them at a refresh and reports when.
class TFlashScreen
{
public:
    virtual ~TFlashScreen() = default;

    // Makes the word's frame, with the top-left corner of the word's text box at
    // (x, y), the blank frame, and the mark's and the mask's frames when the
    // parts ask for them. Nothing changes on the screen yet.
    virtual void prepareFrames(std::int32_t x, std::int32_t y, const QString &word,
                               const TFlashParts &parts) = 0;
    // The refresh-locked timing: hands both frames over at once, the word for the
    // whole number of refreshes nearest to the display time. False when this
    // screen cannot lock to the refresh now; the counter timing then shows the word.
    virtual bool showLocked(std::int32_t displayTimeMS) = 0;
    // The counter timing with a mark, where the screen cannot hand the mark over
    // together with the word: shows the mark now and returns when it reached the
    // screen. Nothing where showWord() shows the mark before the word itself.
    virtual std::optional<std::int64_t> showMarkAlone() { return std::nullopt; }
    // The counter timing: puts the word on the screen as soon as it can, after
    // the mark's refreshes where it shows the mark.
    virtual void showWord() = 0;
    // The counter timing, once the word is on the screen: where the screen is
    // refreshed by a compositor, hands the blank frame over for the refresh that
    // ends the whole number of refreshes nearest to the display time after the
    // word's. False where the blank frame is drawn when the display time has
    // passed on the counter instead.
    virtual bool showBlankAfter(std::int32_t displayTimeMS) = 0;
    // The counter timing: the display time has passed on the counter. A word
    // blanked before this (by a key, a dialog, a flash inside this one) was cut short.
    virtual void displayTimeOver() = 0;
    // The counter timing, its display time over, with a mask: replaces the word by
    // the mask now and returns when; the mask's time counts from there. Nothing
    // where the screen has the mask handed over already or cannot show it.
    virtual std::optional<std::int64_t> showMaskNow() { return std::nullopt; }
    // The counter value at which the word reached the screen; nothing while it is
    // still on its way. The display time counts from here.
    virtual std::optional<std::int64_t> wordOnset() = 0;
    // True once every frame handed over is on the screen, or will never be, and
    // what was shown is known; the word is blanked by TFlashHost::clearCanvas().
    virtual bool settled() = 0;
    // The counter value at which the display's next report is due; the wait
    // for it may sleep until then.
    virtual std::int64_t nextReportDue() = 0;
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

enum class TFlashTiming
{
    // The display time on the counter, from the word's onset; blanked at once after it.
    Counter,
    // Locked to the screen's refresh, where the screen can; the counter timing elsewhere.
    RefreshLocked
};

void runWordFlash(TFlashHost &host, TFlashScreen &screen, const QString &word,
                  std::int32_t displayTimeMS, std::int64_t counterFrequency,
                  TFlashTiming timing = TFlashTiming::Counter, const TFlashParts &parts = {});
