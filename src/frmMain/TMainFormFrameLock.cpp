/*
 * Keeps the menu setting that ties a flash to the screen's refresh, together with the measured
 * refresh period this needs. Ticking the item, a check of availability or a change of screen can
 * start a measurement; a timer then polls the clock until it is done. The period is shared state
 * in milliseconds, with 0 for not known. A flash asks for it before it starts, and what the flash
 * showed is kept afterwards.
 */
#include "frmMain/TMainForm.h"

#include "core/FrameTiming.h"
#include "platform/FramePresenter.h"
#include "ui_TMainForm.h"

#include <QAction>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace {

// How long a flash waits for a measurement of the refresh that is still running.
constexpr int kPeriodWaitMS = 1000;

} // namespace

void TMainForm::createFrameLockMenu()
{
    ui->mnuDisplaySettings->addSeparator();
    mnuFrameLocked = ui->mnuDisplaySettings->addAction(QStringLiteral("Bildsynchron anzeigen"));
    mnuFrameLocked->setObjectName(QStringLiteral("mnuFrameLocked"));
    mnuFrameLocked->setCheckable(true);
    // The status line holds the exercise's panels, so the menu shows the tip itself.
    ui->mnuDisplaySettings->setToolTipsVisible(true);
    // QAction emits triggered for the user's choice but not for setChecked, so
    // updateFrameLockAvailability can set the tick without running the click handler.
    connect(mnuFrameLocked, &QAction::triggered, this, [this] { mnuFrameLockedClick(); });
    // The tip depends on the display time, which can change while the menu is closed, so it is
    // built anew at each opening.
    connect(ui->mnuDisplaySettings, &QMenu::aboutToShow, this,
            &TMainForm::updateFrameLockStatusTip);

    // Created before the first updateFrameLockStatusTip, which may ask the clock whether it is
    // measuring.
    FRefreshClock = std::make_unique<platform::TRefreshClock>();
    FRefreshClockPoll = new QTimer(this);
    FRefreshClockPoll->setInterval(20);
    connect(FRefreshClockPoll, &QTimer::timeout, this, &TMainForm::pollRefreshMeasurement);
    // Until the window exists on a screen nothing is known.
    FFrameLockUnavailable = platform::framePresentUnavailableReason(nullptr);
    mnuFrameLocked->setEnabled(FFrameLockUnavailable.isEmpty());
    updateFrameLockStatusTip();
}

void TMainForm::mnuFrameLockedClick()
{
    FFrameLocked = mnuFrameLocked->isChecked();
    if (FFrameLocked && FRefreshPeriodMS <= 0)
        startRefreshMeasurement();
    updateFrameLockStatusTip();
}

void TMainForm::updateFrameLockAvailability()
{
    QWindow *window = windowHandle();
    FFrameLockUnavailable = platform::framePresentUnavailableReason(window);
    mnuFrameLocked->setEnabled(FFrameLockUnavailable.isEmpty());
    // The tick shows the chosen setting even while the item is disabled, so the choice outlasts a
    // time without frame locking.
    mnuFrameLocked->setChecked(FFrameLocked);
    if (window) {
        // This function may run again for the same window; the unique connection keeps one change
        // of screen from being handled twice.
        connect(window, &QWindow::screenChanged, this, &TMainForm::refreshScreenChanged,
                Qt::UniqueConnection);
    }
    if (FFrameLocked && FRefreshPeriodMS <= 0)
        startRefreshMeasurement();
    updateFrameLockStatusTip();
}

void TMainForm::refreshScreenChanged()
{
    // The old screen's period would give wrong frame counts on the new one.
    FRefreshPeriodMS = 0;
    if (FFrameLocked)
        startRefreshMeasurement();
    updateFrameLockStatusTip();
}

void TMainForm::updateFrameLockStatusTip()
{
    QString tip;
    if (!FFrameLockUnavailable.isEmpty())
        tip = FFrameLockUnavailable;
    else if (FRefreshPeriodMS > 0)
        tip = frames::refreshStatusTip(FRefreshPeriodMS, FDisplayTimeMS);
    else if (FRefreshClock->measuring())
        tip = QStringLiteral("Die Bildwiederholrate wird gemessen …");
    else
        tip = QStringLiteral("Das Wort erscheint und verschwindet mit der Bildwiederholung "
                             "des Bildschirms.");
    mnuFrameLocked->setStatusTip(tip);
    mnuFrameLocked->setToolTip(tip);
}

void TMainForm::startRefreshMeasurement()
{
    if (!FFrameLockUnavailable.isEmpty() || !windowHandle())
        return;
    FRefreshClock->start(windowHandle());
    FRefreshClockPoll->start();
    updateFrameLockStatusTip();
}

void TMainForm::pollRefreshMeasurement()
{
    // An empty answer leaves the stored period as it was; the timer stops once measuring ends,
    // with or without a result.
    if (const std::optional<double> period = FRefreshClock->period())
        FRefreshPeriodMS = *period;
    if (!FRefreshClock->measuring()) {
        FRefreshClockPoll->stop();
        updateFrameLockStatusTip();
    }
}

// Gives 0 when the lock is off or unavailable, or when no period is known even after the wait. It
// can block for up to kPeriodWaitMS, so it belongs before the timed part of a flash.
double TMainForm::refreshPeriodForFlash()
{
    if (!FFrameLocked || !FFrameLockUnavailable.isEmpty())
        return 0;
    if (FRefreshPeriodMS <= 0 && FRefreshClock->measuring()) {
        if (const std::optional<double> period = FRefreshClock->waitForPeriod(kPeriodWaitMS))
            FRefreshPeriodMS = *period;
    }
    return FRefreshPeriodMS;
}

void TMainForm::noteShownFlash(const QString &word, std::int32_t requestedMS,
                               const TShownFlash &shown)
{
    FLastFlash = shown;
    // For the benchmarks: what each flash showed, one line on the error output.
    static const bool log = qEnvironmentVariableIsSet("TARVENAU_FLASH_LOG");
    if (log) {
        std::fprintf(stderr,
                     "flash word=%s requested_ms=%d locked=%d planned=%d shown=%d "
                     "onscreen_ms=%.3f\n",
                     word.toUtf8().constData(), requestedMS, shown.frameLocked ? 1 : 0,
                     shown.framesPlanned, shown.framesShown, shown.onScreenMS);
        std::fflush(stderr);
    }
}
