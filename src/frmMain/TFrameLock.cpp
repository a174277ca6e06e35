#include "frmMain/TFrameLock.h"

#include "core/FrameTiming.h"
#include "platform/FramePresenter.h"

#include <QAction>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <optional>

namespace {

// How long a flash waits for a measurement of the refresh that is still running.
constexpr int kPeriodWaitMS = 1000;

// For the tests and benchmarks: the measurement's outcome on the error output.
void logMeasurement(const std::optional<double> &period)
{
    static const bool log = qEnvironmentVariableIsSet("TARVENAU_FLASH_LOG");
    if (!log)
        return;
    if (period)
        std::fprintf(stderr, "refresh period_ms=%.3f\n", *period);
    else
        std::fprintf(stderr, "refresh measurement failed\n");
    std::fflush(stderr);
}

} // namespace

TFrameLock::TFrameLock(QMenu &menu, QWidget &window, std::function<std::int32_t()> displayTimeMS)
    : QObject(&window), FWindow(window), FDisplayTimeMS(std::move(displayTimeMS))
{
    menu.addSeparator();
    mnuFrameLocked = menu.addAction(QStringLiteral("Bildsynchron anzeigen"));
    mnuFrameLocked->setObjectName(QStringLiteral("mnuFrameLocked"));
    mnuFrameLocked->setCheckable(true);
    // The status line holds the exercise's panels, so the menu shows the tip itself.
    menu.setToolTipsVisible(true);
    connect(mnuFrameLocked, &QAction::triggered, this, &TFrameLock::itemClicked);
    connect(&menu, &QMenu::aboutToShow, this, &TFrameLock::updateStatusTip);

    FRefreshClock = std::make_unique<platform::TRefreshClock>();
    FRefreshClockPoll = new QTimer(this);
    FRefreshClockPoll->setInterval(20);
    connect(FRefreshClockPoll, &QTimer::timeout, this, &TFrameLock::pollMeasurement);
    // Until the window exists on a screen nothing is known.
    FUnavailable = platform::framePresentUnavailableReason(nullptr);
    mnuFrameLocked->setEnabled(FUnavailable.isEmpty());
    updateStatusTip();
}

TFrameLock::~TFrameLock() = default;

void TFrameLock::setOn(bool on)
{
    FOn = on;
    mnuFrameLocked->setChecked(on);
}

void TFrameLock::itemClicked()
{
    FOn = mnuFrameLocked->isChecked();
    FLastFlashUnlocked = false;
    if (FOn && FRefreshPeriodMS <= 0)
        startMeasurement();
    updateStatusTip();
}

void TFrameLock::windowShown()
{
    QWindow *window = FWindow.windowHandle();
    FUnavailable = platform::framePresentUnavailableReason(window);
    mnuFrameLocked->setEnabled(FUnavailable.isEmpty());
    mnuFrameLocked->setChecked(FOn);
    if (window)
        connect(window, &QWindow::screenChanged, this, &TFrameLock::screenChanged,
                Qt::UniqueConnection);
    // The counter timing needs the period too where a compositor refreshes the screen.
    if (FRefreshPeriodMS <= 0)
        startMeasurement();
    updateStatusTip();
}

void TFrameLock::screenChanged()
{
    // Another screen may refresh at another rate.
    FRefreshPeriodMS = 0;
    startMeasurement();
    updateStatusTip();
}

void TFrameLock::updateStatusTip()
{
    QString tip;
    if (!FUnavailable.isEmpty())
        tip = FUnavailable;
    else if (FRefreshPeriodMS > 0)
        tip = frames::refreshStatusTip(FRefreshPeriodMS, FDisplayTimeMS());
    else if (FRefreshClock->measuring())
        tip = QStringLiteral("Die Bildwiederholrate wird gemessen …");
    else if (FOn && FLastFlashUnlocked)
        tip = QStringLiteral("Die Bildwiederholrate ließ sich nicht messen: Das letzte Wort "
                             "wurde mit der normalen Zeitmessung gezeigt. Beim nächsten Wort "
                             "wird wieder gemessen.");
    else
        tip = QStringLiteral("Das Wort erscheint und verschwindet mit der Bildwiederholung "
                             "des Bildschirms.");
    mnuFrameLocked->setStatusTip(tip);
    mnuFrameLocked->setToolTip(tip);
}

void TFrameLock::startMeasurement()
{
    if (!FUnavailable.isEmpty() || !FWindow.windowHandle())
        return;
    FRefreshClock->start(FWindow.windowHandle());
    FRefreshClockPoll->start();
    updateStatusTip();
}

void TFrameLock::pollMeasurement()
{
    const std::optional<double> period = FRefreshClock->period();
    if (period)
        FRefreshPeriodMS = *period;
    if (!FRefreshClock->measuring()) {
        FRefreshClockPoll->stop();
        logMeasurement(period);
        updateStatusTip();
    }
}

double TFrameLock::periodForFlash()
{
    if (!FUnavailable.isEmpty())
        return 0;
    if (FRefreshPeriodMS <= 0) {
        // A measurement that found nothing (a monitor asleep, a slow server) is
        // not the last word: each flash asks again. The lock waits for it; the
        // counter timing only for one already running (at start, after a change
        // of screen), and goes without it where the screen does not answer.
        if (!FRefreshClock->measuring()) {
            startMeasurement();
            if (!FOn)
                return 0;
        }
        const std::optional<double> period = FRefreshClock->waitForPeriod(kPeriodWaitMS);
        if (period)
            FRefreshPeriodMS = *period;
        if (!FRefreshClock->measuring() && FRefreshClockPoll->isActive()) {
            FRefreshClockPoll->stop();
            logMeasurement(period);
        }
    }
    return FRefreshPeriodMS;
}

void TFrameLock::noteFlashTiming(bool locked)
{
    const bool unlocked = FOn && !locked;
    if (unlocked != FLastFlashUnlocked) {
        FLastFlashUnlocked = unlocked;
        updateStatusTip();
    }
}
