#include "frmMain/TMainForm.h"

#include "core/FlashRecord.h"
#include "flash/TDrawingSurface.h"
#include "flash/TFlashPlace.h"
#include "flash/TFrameLock.h"
#include "flash/TRefreshPeriod.h"
#include "flash/WordFlash.h"
#include "frmHistory/TReaderSession.h"
#include "frmPresentation/TPresentationControl.h"
#include "frmReader/TReaderView.h"
#include "platform/Display.h"
#include "platform/Platform.h"
#include "ui_TMainForm.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QMetaObject>
#include <QTimer>

#include <cstdio>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

// Connects the flash to the place it is shown on and to the operating system.
// The way to the screen is one of two: frames handed to the display server, which
// reports when the screen showed them, wherever the server can; the toolkit's own
// painting elsewhere.
class TMainForm::TFlashAdapter : public TFlashHost
{
public:
    // refreshPeriodMS: the place's screen's refresh period; 0 while unknown.
    TFlashAdapter(TMainForm &form, TFlashPlace &place, double refreshPeriodMS)
        : FForm(&form), FPlace(place),
          FScreen(place.makeScreen(refreshPeriodMS, {form.FCounter, CounterFrequency}))
    {
        FPlace.flashBegins();
    }
    ~TFlashAdapter() override { FPlace.flashEnded(); }
    TFlashAdapter(const TFlashAdapter &) = delete;
    TFlashAdapter &operator=(const TFlashAdapter &) = delete;

    TWindowFlashScreen &screen() { return *FScreen; }

    // What this flash showed, once its word has been shown and blanked again.
    std::optional<TFlashShown> shown() const
    {
        std::optional<TFlashShown> shown = FScreen->shown();
        if (shown) {
            shown->prioritiesRaised = FPrioritiesRaised;
            shown->didNotFit = FDidNotFit;
            shown->syllablesPending = FSyllablesPending;
        }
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
    void clearCanvas() override { FPlace.blank(); }
    void textExtent(const QString &text, std::int32_t &width, std::int32_t &height) override
    {
        const QSize extent = FPlace.surface().textExtent(text);
        FDidNotFit = !FPlace.surface().fitsWhole(text);
        FSyllablesPending = FPlace.surface().syllablesPending(text);
        width = extent.width();
        height = extent.height();
    }
    void canvasSize(std::int32_t &width, std::int32_t &height) override
    {
        width = FPlace.surface().width();
        height = FPlace.surface().height();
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
    bool flashAborted() override { return FForm->FCloseDuringFlash; }

private:
    TMainForm *FForm = nullptr;
    TFlashPlace &FPlace;
    std::unique_ptr<TWindowFlashScreen> FScreen;
    bool FPrioritiesRaised = false;
    // The word was wider than the surface when the flash measured it.
    bool FDidNotFit = false;
    // Its syllables were not ready then: it is shown in one colour.
    bool FSyllablesPending = false;
};

namespace {

// Tells of every window of the program's own that opens (a menu, a dialog,
// another window; not a tooltip) while it is installed on the application.
class TWindowOpenWatch : public QObject
{
public:
    TWindowOpenWatch(QWidget &mainWindow, std::function<void(QWidget &)> opened)
        : QObject(&mainWindow), FMainWindow(mainWindow), FOpened(std::move(opened))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Show comes before the window is mapped.
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget->isWindow() && widget != &FMainWindow && widget->windowType() != Qt::ToolTip)
                FOpened(*widget);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget &FMainWindow;
    std::function<void(QWidget &)> FOpened;
};

} // namespace

// Counts the flashes running; while any runs, a window of the program's own that
// opens over the word (a menu, a dialog) blanks it first, ending its flash.
class TMainForm::TFlashRun
{
public:
    explicit TFlashRun(TMainForm &form) : FForm(form)
    {
        if (FForm.FFlashDepth++ > 0)
            return;
        if (!FForm.FWindowOpenWatch)
            FForm.FWindowOpenWatch = new TWindowOpenWatch(FForm, [form = &FForm](QWidget &opened) {
                if (form->FMainPlace->showingWord())
                    form->ClearCanvas();
                form->FReaderView->windowOpened(opened);
            });
        qApp->installEventFilter(FForm.FWindowOpenWatch);
    }
    ~TFlashRun()
    {
        if (--FForm.FFlashDepth == 0)
            qApp->removeEventFilter(FForm.FWindowOpenWatch);
    }
    TFlashRun(const TFlashRun &) = delete;
    TFlashRun &operator=(const TFlashRun &) = delete;

private:
    TMainForm &FForm;
};

void TMainForm::ClearCanvas()
{
    FMainPlace->blank();
}

TFlashPlace &TMainForm::flashPlace()
{
    TFlashPlace *reader = FReaderView->flashPlace();
    return reader ? *reader : *FMainPlace;
}

void TMainForm::blankShownWords()
{
    ClearCanvas();
    if (TFlashPlace *reader = FReaderView->flashPlace(); reader && reader->showingWord())
        reader->blank();
}

void TMainForm::FlashWord(const QString &word, const QList<qsizetype> *givenSyllables)
{
    TFlashPlace &place = flashPlace();
    place.surface().setGivenSyllables(givenSyllables ? word : QString(),
                                      givenSyllables ? *givenSyllables : QList<qsizetype>());
    const TPresentationSettings &presentation = FPresentation->settings();
    TFlashParts parts;
    if (presentation.fixationMark)
        parts.markMS = presentation::markTimeForFlash(presentation, presentation::markRandom());
    if (presentation.mask)
        parts.maskMS = presentation.maskMS;
    // The mark and the mask last whole refreshes: their period is waited for as
    // the refresh lock's is.
    const bool withParts = parts.markMS > 0 || parts.maskMS > 0;
    const double refreshPeriodMS = withParts ? place.refreshPeriod().periodForFlash(true)
                                             : FFrameLock->periodForFlash(place.refreshPeriod());
    const std::uint64_t exerciseFlash = exerciseFlashStarts(refreshPeriodMS);
    // A command inside the flash may change the display time; the record keeps
    // the one this flash was given.
    const std::int32_t requestedMS = FDisplayTimeMS;
    TFlashAdapter adapter(*this, place, refreshPeriodMS);
    {
        TFlashRun run(*this);
        runWordFlash(adapter, adapter.screen(), word, requestedMS, CounterFrequency,
                     FFrameLock->isOn() ? TFlashTiming::RefreshLocked : TFlashTiming::Counter,
                     parts);
    }
    // Outside the timed interval, once the word is gone. A flash that another one
    // started inside it ends first and is recorded first.
    const std::optional<TFlashShown> shown = adapter.shown();
    if (shown) {
        recordFlash(word, requestedMS, *shown, exerciseFlash);
        noteShownFlash(word, requestedMS, *shown);
    }
    // A word that never reached the screen was cut short before it began.
    FExercise.flashEnds(exerciseFlash, shown ? shown->onScreenMS : 0.0, !shown || shown->cutShort);
    FReaderView->flashEnded(word, exerciseFlash, FExercise.markOf(exerciseFlash));
    exerciseFlashEnded();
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
    FReaderSession->flashRecorded(FFlashRecord.at(FFlashRecord.size() - 1));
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
                     "onscreen_ms=%.3f confirmed=%s cut=%d\n",
                     word.toUtf8().constData(), requestedMS, shown.frameLocked ? 1 : 0,
                     shown.framesPlanned.value_or(-1), shown.framesShown.value_or(-1),
                     shown.onScreenMS, confirmations[int(shown.confirmedBy)],
                     shown.cutShort ? 1 : 0);
        std::fflush(stderr);
    }
}
