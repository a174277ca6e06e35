/*
 * Flashes one word by driving a TFlashHost through a fixed sequence: raise priorities, clear,
 * measure, draw, refresh, wait, restore priorities, clear again. The wait follows the host's
 * counter or, when the host is frame-locked, polls until the host reports its frames as shown.
 * Both waits keep handling events and end early on an abort.
 */
#include "core/WordFlash.h"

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

    // Each flag is set only after its call has returned, so if a call throws, the destructor
    // undoes just the completed steps.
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
    // Multiplying before dividing keeps the precision: 50 ms at 32768 counts a second are 1638
    // counts, where dividing first would give 1600.
    return std::int64_t{displayTimeMS} * counterFrequency / 1000 + start;
}

// Waits busily from the moment the word is on the screen until its display time
// has passed, handling the window's events meanwhile.
static void waitDisplayTime(TFlashHost &host, std::int32_t displayTimeMS,
                            std::int64_t counterFrequency)
{
    const std::int64_t start = host.readCounter();
    std::int64_t target = flashTarget(start, displayTimeMS, counterFrequency);
    // With a start of 0, flashTarget simply converts milliseconds to counts. A display time of 2
    // ms or less puts wakeAt at or before the start, so the display is woken in the first round.
    const std::int64_t wakeAt = target - flashTarget(0, kWakeDisplayLeadMS, counterFrequency);
    const std::int64_t maxDelay = flashTarget(0, kMaxDisplayDelayMS, counterFrequency);
    bool displayWoken = false;
    std::int64_t now = 0;
    do {
        now = host.readCounter();
        if (!displayWoken && now >= wakeAt) {
            // At 1000000 counts a second, a 50 ms flash ends at start + 50000. An answer that took
            // 300 counts moves the end to start + 49700, one of 5000 only to start + 49000.
            target -= std::clamp<std::int64_t>(host.wakeDisplay(), 0, maxDelay);
            displayWoken = true;
        }
        host.processPendingEvents();
    } while (now <= target && !host.flashAborted());
}

void runWordFlash(TFlashHost &host, const QString &word, std::int32_t displayTimeMS,
                  std::int64_t counterFrequency)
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
        host.drawText(position.x, position.y, word);
        host.refreshCanvas();

        if (host.frameLocked()) {
            // The display server shows the word at the next refresh and the blank
            // frame a whole number of refreshes later; it says when both were shown.
            host.showLockedFrames(displayTimeMS);
            do {
                host.processPendingEvents();
            } while (!host.lockedFramesShown() && !host.flashAborted());
        } else {
            waitDisplayTime(host, displayTimeMS, counterFrequency);
        }
    }
    // The block has closed, so the priorities are already restored here, after an aborted wait
    // too.
    host.clearCanvas();
}
