#include "frmMain/TMainForm.h"

#include "core/FlashRecord.h"
#include "core/WordFlash.h"
#include "frmMain/TDrawingSurface.h"
#include "frmMain/TFlashScreens.h"
#include "frmMain/TFrameLock.h"
#include "platform/Display.h"
#include "platform/Platform.h"
#include "ui_TMainForm.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMetaObject>
#include <QTimer>

#include <cstdio>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>

// Connects the flash to this window and to the operating system. The way to the
// screen is one of two: frames handed to the display server, which reports when
// the screen showed them, wherever the server can; the toolkit's own painting
// elsewhere.
class TMainForm::TFlashAdapter : public TFlashHost
{
public:
    // refreshPeriodMS: the period for the refresh-locked timing; 0: the counter timing.
    TFlashAdapter(TMainForm &form, double refreshPeriodMS)
    {
        const TWindowFlashScreen::TClock clock{form.FCounter, CounterFrequency};
        if (form.FFrameLock->presentAvailable())
            FScreen =
                std::make_unique<TPresentScreen>(*form.ui->surface, form, refreshPeriodMS, clock,
                                                 form.FShowingScreen, form.FStaleWordArea);
        else
            FScreen =
                std::make_unique<TCanvasScreen>(*form.ui->surface, clock, form.FShowingScreen);
        FForm = &form;
    }

    TWindowFlashScreen &screen() { return *FScreen; }

    // What this flash showed, once its word has been shown and blanked again.
    std::optional<TFlashShown> shown() const
    {
        std::optional<TFlashShown> shown = FScreen->shown();
        if (shown)
            shown->prioritiesRaised = FPrioritiesRaised;
        return shown;
    }

    void setHighPriorityClass(bool high) override
    {
        platform::setPriorityClass(high ? platform::PriorityClass::High
                                        : platform::PriorityClass::Normal);
    }
    void setPriorityBoostDisabled(bool disabled) override
    {
        platform::setProcessPriorityBoost(disabled);
    }
    void setTimeCriticalThread(bool timeCritical) override
    {
        const bool inEffect =
            platform::setThreadPriority(timeCritical ? platform::ThreadPriority::TimeCritical
                                                     : platform::ThreadPriority::Normal);
        if (timeCritical)
            FPrioritiesRaised = inEffect;
    }
    // At the flash's start this blanks the word of a flash it runs inside, which
    // is cut short; at its end, its own word, whose time is up.
    void clearCanvas() override { FForm->blankSurface(FScreen.get()); }
    void textExtent(const QString &text, std::int32_t &width, std::int32_t &height) override
    {
        const QSize extent = FForm->ui->surface->textExtent(text);
        width = extent.width();
        height = extent.height();
    }
    void canvasSize(std::int32_t &width, std::int32_t &height) override
    {
        width = FForm->ui->surface->width();
        height = FForm->ui->surface->height();
    }
    std::int64_t wakeDisplay() override
    {
        // The first round trip wakes the server; the shorter of two more is the
        // display's delay now. (A single answer varies too much: taken alone, it
        // ended some flashes early.)
        platform::syncDisplay();
        std::int64_t delay = std::numeric_limits<std::int64_t>::max();
        for (int trip = 0; trip < 2; ++trip) {
            const std::int64_t sent = FForm->FCounter();
            platform::syncDisplay();
            delay = std::min(delay, FForm->FCounter() - sent);
        }
        return std::int64_t(double(delay) * FScreen->displayDelayShare());
    }
    std::int64_t readCounter() override { return FForm->FCounter(); }
    void processPendingEvents() override { QCoreApplication::processEvents(); }
    void waitForEvents(std::int64_t wakeAt) override
    {
        // A timer wakes the wait when nothing else does; whole milliseconds, rounded up.
        const std::int64_t remaining = wakeAt - FForm->FCounter();
        if (remaining <= 0 || CounterFrequency <= 0) {
            QCoreApplication::processEvents();
            return;
        }
        const std::int64_t ms = std::min<std::int64_t>(
            (remaining * 1000 + CounterFrequency - 1) / CounterFrequency, 100);
        QTimer wake;
        wake.setTimerType(Qt::PreciseTimer);
        wake.setSingleShot(true);
        wake.start(int(ms));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    bool flashAborted() override
    {
        if (!FForm->FCloseDuringFlash)
            return false;
        // The window closes: the word goes before its time is up.
        if (TWindowFlashScreen *showing = FForm->FShowingScreen; showing && FScreen->holds(showing))
            showing->noteCutShort();
        return true;
    }

private:
    TMainForm *FForm = nullptr;
    std::unique_ptr<TWindowFlashScreen> FScreen;
    bool FPrioritiesRaised = false;
};

void TMainForm::ClearCanvas()
{
    blankSurface(nullptr);
}

void TMainForm::blankSurface(const TWindowFlashScreen *endingFlash)
{
    ui->surface->clearCanvas();
    if (FShowingScreen) {
        TWindowFlashScreen *showing = FShowingScreen;
        FShowingScreen = nullptr;
        // Its blank frame goes to the server for the next refresh; should the
        // server carry it out late, the next flash's word takes that refresh and
        // must blank this word's place itself.
        FStaleWordArea |= showing->displayOnlyArea();
        const bool onScreen = showing->blankWord();
        // Anything but the flash's own end takes its word off before its time is up.
        if (onScreen && !(endingFlash && endingFlash->holds(showing)))
            showing->noteCutShort();
    }
}

void TMainForm::FlashWord(const QString &word)
{
    const std::uint64_t exerciseFlash = exerciseFlashStarts();
    // A command inside the flash may change the display time; the record keeps
    // the one this flash was given.
    const std::int32_t requestedMS = FDisplayTimeMS;
    const double refreshPeriodMS = FFrameLock->periodForFlash();
    TFlashAdapter adapter(*this, refreshPeriodMS);
    ++FFlashDepth;
    try {
        runWordFlash(adapter, adapter.screen(), word, requestedMS, CounterFrequency,
                     FFrameLock->isOn() ? TFlashTiming::RefreshLocked : TFlashTiming::Counter);
    } catch (...) {
        --FFlashDepth;
        throw;
    }
    --FFlashDepth;
    // Outside the timed interval, once the word is gone. A flash that another one
    // started inside it ends first and is recorded first.
    if (const std::optional<TFlashShown> shown = adapter.shown()) {
        recordFlash(word, requestedMS, *shown, exerciseFlash);
        noteShownFlash(word, requestedMS, *shown);
    }
    if (FFlashDepth == 0 && FCloseDuringFlash && !FClosed)
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TMainForm::recordFlash(const QString &word, std::int32_t requestedMS, const TFlashShown &shown,
                            std::uint64_t exerciseFlash)
{
    TFlashRecordEntry entry = makeFlashRecordEntry(
        word, requestedMS, shown, QDateTime::currentDateTime(), FCounter(), CounterFrequency);
    // A mark given while the word was on the screen; later ones update the entry.
    entry.exerciseFlash = exerciseFlash;
    entry.mark = FExercise.markOf(exerciseFlash);
    FFlashRecord.append(std::move(entry));
}

void TMainForm::noteShownFlash(const QString &word, std::int32_t requestedMS,
                               const TFlashShown &shown)
{
    FLastFlash = shown;
    FFrameLock->noteFlashTiming(shown.frameLocked);
    // For the benchmarks and tests: what each flash showed, one line on the error output.
    static const bool log = qEnvironmentVariableIsSet("TARVENAU_FLASH_LOG");
    if (log) {
        static const char *const confirmations[] = {"none", "server", "screen"};
        std::fprintf(stderr,
                     "flash word=%s requested_ms=%d locked=%d planned=%d shown=%d "
                     "onscreen_ms=%.3f confirmed=%s\n",
                     word.toUtf8().constData(), requestedMS, shown.frameLocked ? 1 : 0,
                     shown.framesPlanned.value_or(-1), shown.framesShown.value_or(-1),
                     shown.onScreenMS, confirmations[int(shown.confirmedBy)]);
        std::fflush(stderr);
    }
}
