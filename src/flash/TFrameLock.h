#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

class QAction;
class QMenu;

class TRefreshPeriod;

// The refresh-locked timing ("Bildsynchron anzeigen"): the setting with its menu
// item and tips, which tell whether the main window can hand frames to the
// display server at all and its screen's refresh period.
class TFrameLock : public QObject
{
    Q_OBJECT

public:
    // Adds the item to the menu; period is the main window's, displayTimeMS gives
    // the display time the tips speak of.
    TFrameLock(QMenu &menu, TRefreshPeriod &period, std::function<std::int32_t()> displayTimeMS);
    ~TFrameLock() override;

    bool isOn() const { return FOn; }
    // The stored setting, as read at start-up.
    void setOn(bool on);
    QAction *action() const { return mnuFrameLocked; }
    // Why the main window cannot hand frames to the display server (empty when it can).
    QString unavailableReason() const;
    bool presentAvailable() const { return unavailableReason().isEmpty(); }
    // The main window's refresh period in ms; 0 while unknown.
    double refreshPeriodMS() const;

    // The main window has been shown: what it can do is known now.
    void windowShown();
    // The refresh period of that place for a flash about to start (the lock
    // counts refreshes with it, and the counter timing through a compositor); 0
    // while unknown. With the lock on, a new measurement is waited for.
    double periodForFlash(TRefreshPeriod &place);
    // Says in the tips which timing the last flash used.
    void noteFlashTiming(bool locked);

private:
    void itemClicked();
    void updateStatusTip();

    TRefreshPeriod &FPeriod;
    std::function<std::int32_t()> FDisplayTimeMS;
    QAction *mnuFrameLocked = nullptr;
    bool FOn = false;
    // The setting asked for the lock, but the last flash used the counter timing.
    bool FLastFlashUnlocked = false;
};
