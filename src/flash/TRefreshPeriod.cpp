#include "flash/TRefreshPeriod.h"

#include "platform/FramePresenter.h"

#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>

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

TRefreshPeriod::TRefreshPeriod(QWidget &window)
    : QObject(&window), FWindow(window), FClock(std::make_unique<platform::TRefreshClock>())
{
    // Until the window exists on a screen nothing is known.
    FUnavailable = platform::framePresentUnavailableReason(nullptr);
    FPoll = new QTimer(this);
    FPoll->setInterval(20);
    connect(FPoll, &QTimer::timeout, this, &TRefreshPeriod::poll);
}

TRefreshPeriod::~TRefreshPeriod() = default;

bool TRefreshPeriod::measuring() const
{
    return FClock->measuring();
}

void TRefreshPeriod::windowShown()
{
    QWindow *window = FWindow.windowHandle();
    FUnavailable = platform::framePresentUnavailableReason(window);
    if (!window || !FUnavailable.isEmpty())
        return;
    connect(window, &QWindow::screenChanged, this, &TRefreshPeriod::screenChanged,
            Qt::UniqueConnection);
    if (FPeriodMS <= 0)
        start();
}

void TRefreshPeriod::measureIfUnknown()
{
    if (FPeriodMS <= 0 && !FClock->measuring())
        start();
}

void TRefreshPeriod::screenChanged()
{
    // Another screen may refresh at another rate.
    FPeriodMS = 0;
    start();
}

void TRefreshPeriod::start()
{
    QWindow *window = FWindow.windowHandle();
    if (!window || !FUnavailable.isEmpty())
        return;
    FClock->start(window);
    FPoll->start();
    emit changed();
}

void TRefreshPeriod::poll()
{
    const std::optional<double> period = FClock->period();
    if (period)
        FPeriodMS = *period;
    if (!FClock->measuring()) {
        FPoll->stop();
        logMeasurement(period);
        emit changed();
    }
}

double TRefreshPeriod::periodForFlash(bool waitForNew)
{
    if (!FUnavailable.isEmpty())
        return 0;
    if (FPeriodMS <= 0) {
        // A measurement that found nothing (a monitor asleep, a slow server) is
        // not the last word: each flash asks again.
        if (!FClock->measuring()) {
            start();
            if (!waitForNew)
                return 0;
        }
        const std::optional<double> period = FClock->waitForPeriod(kPeriodWaitMS);
        if (period)
            FPeriodMS = *period;
        if (!FClock->measuring() && FPoll->isActive()) {
            FPoll->stop();
            logMeasurement(period);
            emit changed();
        }
    }
    return FPeriodMS;
}
