#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QTimer;
class QWidget;

namespace platform {
class TRefreshClock;
}

// Whether a window can hand frames to the display server, and the refresh period
// of the screen it is on, learnt from the server's reports: measured once the
// window is shown, and again when it moves to another screen, which may refresh
// at another rate.
class TRefreshPeriod : public QObject
{
    Q_OBJECT

public:
    explicit TRefreshPeriod(QWidget &window);
    ~TRefreshPeriod() override;

    // Why the window cannot hand frames to the display server (empty when it can);
    // known once the window has been shown.
    QString unavailableReason() const { return FUnavailable; }
    bool presentAvailable() const { return FUnavailable.isEmpty(); }
    // The period in ms; 0 while unknown.
    double periodMS() const { return FPeriodMS; }
    bool measuring() const;

    // The window has been shown (again): what it can do is known now; measures
    // unless the period is known.
    void windowShown();
    // Measures now unless the period is known or being measured.
    void measureIfUnknown();
    // The period for a flash about to start; 0 while unknown. A measurement still
    // running is waited for up to a second; when the last one found nothing, it is
    // made again, and waited for when waitForNew is set.
    double periodForFlash(bool waitForNew);

signals:
    // A measurement started or ended.
    void changed();

private:
    void screenChanged();
    void start();
    void poll();

    QWidget &FWindow;
    std::unique_ptr<platform::TRefreshClock> FClock;
    QTimer *FPoll = nullptr;
    QString FUnavailable;
    double FPeriodMS = 0;
};
