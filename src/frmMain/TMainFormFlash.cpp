#include "frmMain/TMainForm.h"

#include "core/FlashRecord.h"
#include "core/FrameTiming.h"
#include "core/WordFlash.h"
#include "frmMain/TDrawingSurface.h"
#include "platform/Display.h"
#include "platform/FramePresenter.h"
#include "platform/Platform.h"
#include "ui_TMainForm.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMetaObject>
#include <QWindow>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>

// Connects the flash to this window's surface and to the operating system. With
// the counter timing it notes on the counter what the program knows of the
// word's time on the screen: from the confirmed drawing to the confirmed
// blanking. With the refresh lock the word's frames go to the display server,
// which reports when they reached the screen.
class TMainForm::TFlashAdapter : public TFlashHost
{
public:
    // refreshPeriodMS: the refresh-locked timing with this period; 0: the counter timing.
    TFlashAdapter(TMainForm &form, double refreshPeriodMS)
        : FForm(form), FRefreshPeriodMS(refreshPeriodMS)
    {
    }
    ~TFlashAdapter() override
    {
        // A flash that ended with an error leaves its word on the surface.
        if (FForm.FShowingFlash == this)
            FForm.FShowingFlash = nullptr;
        // One that ended early (the window closes, or an error) must not leave
        // its word waiting in the display server.
        if (FPresented && !FPresentedDone)
            FPresented->cancel();
    }
    TFlashAdapter(const TFlashAdapter &) = delete;
    TFlashAdapter &operator=(const TFlashAdapter &) = delete;

    // Called by ClearCanvas once this flash's word has left the surface: at the
    // end of the flash, or earlier when a flash inside it, a dialog or a command
    // blanked it.
    void wordBlanked(std::int64_t now) { FBlankedAt = now; }

    // What this flash showed, once its word has been drawn and blanked again.
    std::optional<TFlashShown> shown() const
    {
        if (FLocked) {
            TFlashShown shown = *FLocked;
            shown.prioritiesRaised = FPrioritiesRaised;
            return shown;
        }
        if (!FDrawnAt || !FBlankedAt)
            return std::nullopt;
        TFlashShown shown;
        shown.prioritiesRaised = FPrioritiesRaised;
        shown.onset = *FDrawnAt;
        if (CounterFrequency > 0)
            shown.onScreenMS = double(*FBlankedAt - *FDrawnAt) * 1000.0 / double(CounterFrequency);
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
    void clearCanvas() override { FForm.ClearCanvas(); }
    void textExtent(const QString &text, std::int32_t &width, std::int32_t &height) override
    {
        const QSize extent = FForm.ui->surface->textExtent(text);
        width = extent.width();
        height = extent.height();
    }
    void canvasSize(std::int32_t &width, std::int32_t &height) override
    {
        width = FForm.ui->surface->width();
        height = FForm.ui->surface->height();
    }
    void drawText(std::int32_t x, std::int32_t y, const QString &text) override
    {
        if (FRefreshPeriodMS > 0) {
            // The word's frame is made off the screen and handed over in refreshCanvas().
            FPendingText = text;
            FPendingOrigin = QPoint(x, y);
            return;
        }
        FForm.ui->surface->drawText(x, y, text);
        FWordDrawn = true;
    }
    void refreshCanvas() override
    {
        if (FRefreshPeriodMS > 0 && !FPresented) {
            if (preparePresentedFlash())
                return;
            // The frames could not be prepared: the counter timing.
            FForm.ui->surface->drawText(FPendingOrigin.x(), FPendingOrigin.y(), FPendingText);
            FWordDrawn = true;
        }
        FForm.ui->surface->refresh();
        // The word is on the screen as far as the program can tell.
        if (FWordDrawn && !FDrawnAt) {
            FDrawnAt = FForm.FCounter();
            FForm.FShowingFlash = this;
        }
    }
    std::int64_t wakeDisplay() override
    {
        // The first round trip wakes the server; the shorter of two more is the
        // display's delay now. (A single answer varies too much: taken alone, it
        // ended some flashes early.)
        platform::syncDisplay();
        std::int64_t delay = std::numeric_limits<std::int64_t>::max();
        for (int trip = 0; trip < 2; ++trip) {
            const std::int64_t sent = FForm.FCounter();
            platform::syncDisplay();
            delay = std::min(delay, FForm.FCounter() - sent);
        }
        return delay;
    }
    std::int64_t readCounter() override { return FForm.FCounter(); }
    void processPendingEvents() override { QCoreApplication::processEvents(); }
    bool flashAborted() override { return FForm.FCloseDuringFlash; }

    bool frameLocked() override { return FLocked.has_value(); }
    void showLockedFrames(std::int32_t displayTimeMS) override
    {
        FLocked->framesPlanned = frames::framesForDisplayTime(displayTimeMS, FRefreshPeriodMS);
        FPresented->start(*FLocked->framesPlanned);
    }
    bool lockedFramesShown() override
    {
        if (!FPresented->finished())
            return false;
        if (!FPresentedDone) {
            FPresentedDone = true;
            const platform::TFrameStamp word = FPresented->wordShown();
            const platform::TFrameStamp blank = FPresented->blankShown();
            FLocked->onset = FForm.FCounter();
            if (word.known() && blank.known()) {
                FLocked->framesShown = std::int32_t(blank.refresh - word.refresh);
                FLocked->onScreenMS = double(blank.microseconds - word.microseconds) / 1000.0;
                // The server's times are on the platform counter's clock.
                FLocked->onset = word.microseconds * platform::performanceFrequency() / 1'000'000;
            }
        }
        return true;
    }

private:
    bool preparePresentedFlash()
    {
        TDrawingSurface &surface = *FForm.ui->surface;
        QWindow *window = FForm.windowHandle();
        if (!surface.isVisible() || !window)
            return false;
        const TDrawingSurface::TFrames frames =
            surface.renderFrames(FPendingOrigin.x(), FPendingOrigin.y(), FPendingText);
        // The frames go into the main window's own window, in its device pixels.
        const QPoint offset = surface.mapTo(&FForm, QPoint());
        const qreal ratio = window->devicePixelRatio();
        const auto toWindow = [offset, ratio](const QRect &rect) {
            return QRectF(QPointF(rect.topLeft() + offset) * ratio, QSizeF(rect.size()) * ratio)
                .toAlignedRect();
        };
        QRegion changed;
        for (const QRect &rect : frames.changed)
            changed += toWindow(rect);
        FPresented = std::make_unique<platform::TPresentedFlash>(
            window, toWindow(frames.area), changed, frames.word, frames.blank);
        if (!FPresented->isValid()) {
            FPresented.reset();
            return false;
        }
        FLocked = TFlashShown{};
        FLocked->frameLocked = true;
        FLocked->onset = FForm.FCounter();
        return true;
    }

    TMainForm &FForm;
    const double FRefreshPeriodMS;
    QString FPendingText;
    QPoint FPendingOrigin;
    std::unique_ptr<platform::TPresentedFlash> FPresented;
    bool FPresentedDone = false;
    // What the refresh-locked flash showed; empty with the counter timing.
    std::optional<TFlashShown> FLocked;
    bool FWordDrawn = false;
    bool FPrioritiesRaised = false;
    std::optional<std::int64_t> FDrawnAt;
    std::optional<std::int64_t> FBlankedAt;
};

void TMainForm::ClearCanvas()
{
    ui->surface->clearCanvas();
    if (FShowingFlash) {
        FShowingFlash->wordBlanked(FCounter());
        FShowingFlash = nullptr;
    }
}

void TMainForm::FlashWord(const QString &word)
{
    const std::uint64_t exerciseFlash = exerciseFlashStarts();
    // A command inside the flash may change the display time; the record keeps
    // the one this flash was given.
    const std::int32_t requestedMS = FDisplayTimeMS;
    TFlashAdapter adapter(*this, refreshPeriodForFlash());
    ++FFlashDepth;
    try {
        runWordFlash(adapter, word, requestedMS, CounterFrequency);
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
