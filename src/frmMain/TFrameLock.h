#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QTimer;
class QWidget;

namespace platform {
class TRefreshClock;
}

// The refresh-locked timing ("Bildsynchron anzeigen"): the setting with its menu
// item and tips, whether the window can hand frames to the display server at
// all, and the screen's refresh period, learnt from the server's reports.
class TFrameLock : public QObject
{
    Q_OBJECT

public:
    // Adds the item to the menu; displayTimeMS gives the display time the tips speak of.
    TFrameLock(QMenu &menu, QWidget &window, std::function<std::int32_t()> displayTimeMS);
    ~TFrameLock() override;

    bool isOn() const { return FOn; }
    // The stored setting, as read at start-up.
    void setOn(bool on);
    QAction *action() const { return mnuFrameLocked; }
    // Why the window cannot hand frames to the display server (empty when it can).
    QString unavailableReason() const { return FUnavailable; }
    bool presentAvailable() const { return FUnavailable.isEmpty(); }
    // The refresh period in ms; 0 while unknown.
    double refreshPeriodMS() const { return FRefreshPeriodMS; }

    // The window has been shown: what it can do is known now.
    void windowShown();
    // The refresh period for a flash about to start (the lock counts refreshes
    // with it, and the counter timing through a compositor); 0 while unknown.
    // A measurement still running is waited for up to a second; when the last one
    // found nothing, it is made again, and with the lock on waited for.
    double periodForFlash();
    // Says in the tips which timing the last flash used.
    void noteFlashTiming(bool locked);

private:
    void itemClicked();
    void screenChanged();
    void startMeasurement();
    void pollMeasurement();
    void updateStatusTip();

    QWidget &FWindow;
    std::function<std::int32_t()> FDisplayTimeMS;
    QAction *mnuFrameLocked = nullptr;
    bool FOn = false;
    QString FUnavailable;
    std::unique_ptr<platform::TRefreshClock> FRefreshClock;
    QTimer *FRefreshClockPoll = nullptr;
    double FRefreshPeriodMS = 0;
    // The setting asked for the lock, but the last flash used the counter timing.
    bool FLastFlashUnlocked = false;
};
