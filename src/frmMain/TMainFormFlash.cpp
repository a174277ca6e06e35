#include "frmMain/TMainForm.h"

#include "core/FlashRecord.h"
#include "core/WordFlash.h"
#include "platform/Display.h"
#include "platform/Platform.h"
#include "ui_TMainForm.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMetaObject>

#include <algorithm>
#include <limits>
#include <optional>

// Connects the flash to this window's surface and to the operating system, and
// notes on the counter what the program knows of the word's time on the screen:
// from the confirmed drawing to the confirmed blanking.
class TMainForm::TFlashAdapter : public TFlashHost
{
public:
    explicit TFlashAdapter(TMainForm &form) : FForm(form) {}
    ~TFlashAdapter() override
    {
        // A flash that ended with an error leaves its word on the surface.
        if (FForm.FShowingFlash == this)
            FForm.FShowingFlash = nullptr;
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
        if (!FDrawnAt || !FBlankedAt)
            return std::nullopt;
        TFlashShown shown;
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
        platform::setThreadPriority(timeCritical ? platform::ThreadPriority::TimeCritical
                                                 : platform::ThreadPriority::Normal);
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
        FForm.ui->surface->drawText(x, y, text);
        FWordDrawn = true;
    }
    void refreshCanvas() override
    {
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

private:
    TMainForm &FForm;
    bool FWordDrawn = false;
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
    // A command inside the flash may change the display time; the record keeps
    // the one this flash was given.
    const std::int32_t requestedMS = FDisplayTimeMS;
    TFlashAdapter adapter(*this);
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
    if (const std::optional<TFlashShown> shown = adapter.shown())
        recordFlash(word, requestedMS, *shown);
    if (FFlashDepth == 0 && FCloseDuringFlash && !FClosed)
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TMainForm::recordFlash(const QString &word, std::int32_t requestedMS, const TFlashShown &shown)
{
    FFlashRecord.append(makeFlashRecordEntry(word, requestedMS, shown, QDateTime::currentDateTime(),
                                             FCounter(), CounterFrequency));
}
