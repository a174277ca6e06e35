#include "flash/WordFlash.h"

#include <algorithm>

namespace {

// Undoes the raised priorities in reverse order however the flash ends.
class TPriorityRestore
{
public:
    explicit TPriorityRestore(TFlashHost &host) : FHost(host) {}
    ~TPriorityRestore()
    {
        if (FThreadRaised)
            FHost.setTimeCriticalThread(false);
        if (FBoostChanged)
            FHost.setPriorityBoostDisabled(true);
        if (FClassRaised)
            FHost.setHighPriorityClass(false);
    }
    TPriorityRestore(const TPriorityRestore &) = delete;
    TPriorityRestore &operator=(const TPriorityRestore &) = delete;

    void raise()
    {
        FHost.setHighPriorityClass(true);
        FClassRaised = true;
        FHost.setPriorityBoostDisabled(false);
        FBoostChanged = true;
        FHost.setTimeCriticalThread(true);
        FThreadRaised = true;
    }

private:
    TFlashHost &FHost;
    bool FClassRaised = false;
    bool FBoostChanged = false;
    bool FThreadRaised = false;
};

} // namespace

TFlashPosition flashPosition(std::int32_t canvasWidth, std::int32_t canvasHeight,
                             std::int32_t textWidth, std::int32_t textHeight)
{
    const std::int64_t x = (std::int64_t{canvasWidth} - 4 - textWidth) / 2;
    const std::int64_t y = (std::int64_t{canvasHeight} - 40 - textHeight) / 2;
    return {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
}

std::int64_t flashTarget(std::int64_t start, std::int32_t displayTimeMS,
                         std::int64_t counterFrequency)
{
    return std::int64_t{displayTimeMS} * counterFrequency / 1000 + start;
}

// Waits busily from the word's onset until its display time has passed,
// handling the window's events meanwhile. False when the wait was aborted.
static bool waitDisplayTime(TFlashHost &host, std::int64_t start, std::int32_t displayTimeMS,
                            std::int64_t counterFrequency)
{
    std::int64_t target = flashTarget(start, displayTimeMS, counterFrequency);
    const std::int64_t wakeAt = target - flashTarget(0, kWakeDisplayLeadMS, counterFrequency);
    const std::int64_t maxDelay = flashTarget(0, kMaxDisplayDelayMS, counterFrequency);
    bool displayWoken = false;
    std::int64_t now = 0;
    do {
        now = host.readCounter();
        if (!displayWoken && now >= wakeAt) {
            target -= std::clamp<std::int64_t>(host.wakeDisplay(), 0, maxDelay);
            displayWoken = true;
        }
        host.processPendingEvents();
        if (now > target)
            return true;
    } while (!host.flashAborted());
    return false;
}

// Nothing to time here: the display does. Sleeps until its reports come, handling
// the window's events meanwhile.
static void waitForScreen(TFlashHost &host, TFlashScreen &screen, bool (TFlashScreen::*done)())
{
    while (!(screen.*done)() && !host.flashAborted())
        host.waitForEvents(screen.nextReportDue());
}

// The counter timing's word (and mask): the display time from the word's onset.
static void showWordOnCounter(TFlashHost &host, TFlashScreen &screen, std::int32_t displayTimeMS,
                              std::int64_t counterFrequency, const TFlashParts &parts)
{
    screen.showWord();
    std::optional<std::int64_t> onset;
    while (!(onset = screen.wordOnset()) && !host.flashAborted())
        host.waitForEvents(screen.nextReportDue());
    if (!onset)
        return;
    if (screen.showBlankAfter(displayTimeMS)) {
        waitForScreen(host, screen, &TFlashScreen::settled);
    } else if (waitDisplayTime(host, *onset, displayTimeMS, counterFrequency)) {
        screen.displayTimeOver();
        if (parts.maskMS > 0)
            if (const std::optional<std::int64_t> maskOnset = screen.showMaskNow())
                waitDisplayTime(host, *maskOnset, parts.maskMS, counterFrequency);
    }
}

void runWordFlash(TFlashHost &host, TFlashScreen &screen, const QString &word,
                  std::int32_t displayTimeMS, std::int64_t counterFrequency, TFlashTiming timing,
                  const TFlashParts &parts)
{
    {
        TPriorityRestore priorities(host);
        priorities.raise();

        host.clearCanvas();
        std::int32_t width = 0;
        std::int32_t height = 0;
        host.textExtent(word, width, height);
        std::int32_t canvasWidth = 0;
        std::int32_t canvasHeight = 0;
        host.canvasSize(canvasWidth, canvasHeight);
        const TFlashPosition position = flashPosition(canvasWidth, canvasHeight, width, height);
        screen.prepareFrames(position.x, position.y, word, parts);

        if (timing == TFlashTiming::RefreshLocked && screen.showLocked(displayTimeMS)) {
            // Every frame is with the display, which shows each a whole number of
            // refreshes after the one before.
            waitForScreen(host, screen, &TFlashScreen::settled);
        } else {
            // A mark the screen cannot hand over with the word has its time on
            // the counter; the screen knows whether it was taken away meanwhile.
            bool markOver = true;
            if (parts.markMS > 0)
                if (const std::optional<std::int64_t> markOnset = screen.showMarkAlone())
                    markOver = waitDisplayTime(host, *markOnset, parts.markMS, counterFrequency);
            if (markOver)
                showWordOnCounter(host, screen, displayTimeMS, counterFrequency, parts);
        }
    }
    host.clearCanvas();
    // Where the display reports the blank frame too, the flash ends with that report.
    waitForScreen(host, screen, &TFlashScreen::settled);
}
