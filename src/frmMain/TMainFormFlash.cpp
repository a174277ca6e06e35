#include "frmMain/TMainForm.h"

#include "core/WordFlash.h"
#include "platform/Display.h"
#include "platform/Platform.h"
#include "ui_TMainForm.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <limits>

// Connects the flash to this window's surface and to the operating system.
class TMainForm::TFlashAdapter : public TFlashHost
{
public:
    explicit TFlashAdapter(TMainForm &form) : FForm(form) {}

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
    }
    void refreshCanvas() override { FForm.ui->surface->refresh(); }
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
};

void TMainForm::ClearCanvas()
{
    ui->surface->clearCanvas();
}

void TMainForm::FlashWord(const QString &word)
{
    TFlashAdapter adapter(*this);
    ++FFlashDepth;
    try {
        runWordFlash(adapter, word, FDisplayTimeMS, CounterFrequency);
    } catch (...) {
        --FFlashDepth;
        throw;
    }
    --FFlashDepth;
    if (FFlashDepth == 0 && FCloseDuringFlash && !FClosed)
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}
