#include "frmMain/TMainForm.h"

#include "core/FrameTiming.h"
#include "core/WordFlash.h"
#include "frmMain/TDrawingSurface.h"
#include "platform/Display.h"
#include "platform/FramePresenter.h"
#include "platform/Platform.h"
#include "ui_TMainForm.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QWindow>

#include <algorithm>
#include <limits>
#include <memory>

// Connects the flash to this window's surface and to the operating system.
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
        // Ended early (the window closes, or an error): the word must not stay.
        if (FPresented && !FPresentedDone)
            FPresented->cancel();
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
        platform::setThreadPriority(timeCritical ? platform::ThreadPriority::TimeCritical
                                                 : platform::ThreadPriority::Normal);
    }
    void clearCanvas() override
    {
        FForm.ClearCanvas();
        if (FWordDrawn && !FShown.frameLocked) {
            // The blanking is confirmed: the word's time on the screen as the program knows it.
            FShown.onScreenMS = double(platform::performanceCounter() - FWordConfirmed) * 1000.0 /
                                double(platform::performanceFrequency());
            FWordDrawn = false;
        }
    }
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
    }
    void refreshCanvas() override
    {
        if (FRefreshPeriodMS > 0 && preparePresentedFlash())
            return;
        if (FRefreshPeriodMS > 0) // the frames could not be prepared: the counter timing
            FForm.ui->surface->drawText(FPendingOrigin.x(), FPendingOrigin.y(), FPendingText);
        FForm.ui->surface->refresh();
        FWordConfirmed = platform::performanceCounter();
        FWordDrawn = true;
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

    bool frameLocked() override { return FShown.frameLocked; }
    void showLockedFrames(std::int32_t displayTimeMS) override
    {
        FShown.framesPlanned = frames::framesForDisplayTime(displayTimeMS, FRefreshPeriodMS);
        FPresented->start(FShown.framesPlanned);
    }
    bool lockedFramesShown() override
    {
        if (!FPresented->finished())
            return false;
        if (!FPresentedDone) {
            FPresentedDone = true;
            const platform::TFrameStamp word = FPresented->wordShown();
            const platform::TFrameStamp blank = FPresented->blankShown();
            if (word.known() && blank.known()) {
                FShown.framesShown = std::int32_t(blank.refresh - word.refresh);
                FShown.onScreenMS = double(blank.microseconds - word.microseconds) / 1000.0;
            }
        }
        return true;
    }

    const TShownFlash &shown() const { return FShown; }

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
        FShown.frameLocked = true;
        return true;
    }

    TMainForm &FForm;
    const double FRefreshPeriodMS;
    QString FPendingText;
    QPoint FPendingOrigin;
    std::unique_ptr<platform::TPresentedFlash> FPresented;
    bool FPresentedDone = false;
    TShownFlash FShown;
    std::int64_t FWordConfirmed = 0;
    bool FWordDrawn = false;
};

void TMainForm::ClearCanvas()
{
    ui->surface->clearCanvas();
}

void TMainForm::FlashWord(const QString &word)
{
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
    noteShownFlash(word, requestedMS, adapter.shown());
    if (FFlashDepth == 0 && FCloseDuringFlash && !FClosed)
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}
