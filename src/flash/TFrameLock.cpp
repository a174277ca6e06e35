/*
 * Keeps one setting, its checkable menu item and the item's tip in step. Clicks, the opening menu,
 * period changes, the shown window and a change in the last flash's outcome lead to
 * updateStatusTip(), which rebuilds the tip from the current state.
 */
#include "flash/TFrameLock.h"

#include "core/FrameTiming.h"
#include "flash/TRefreshPeriod.h"

#include <QAction>
#include <QMenu>

TFrameLock::TFrameLock(QMenu &menu, TRefreshPeriod &period,
                       std::function<std::int32_t()> displayTimeMS)
    : QObject(&menu), FPeriod(period), FDisplayTimeMS(std::move(displayTimeMS))
{
    menu.addSeparator();
    mnuFrameLocked = menu.addAction(QStringLiteral("Bildsynchron anzeigen"));
    mnuFrameLocked->setObjectName(QStringLiteral("mnuFrameLocked"));
    mnuFrameLocked->setCheckable(true);
    // The status line holds the exercise's panels, so the menu shows the tip itself.
    menu.setToolTipsVisible(true);
    // triggered() comes from the user's activation, not from setChecked(), so setOn() and
    // windowShown() start no measurement.
    connect(mnuFrameLocked, &QAction::triggered, this, &TFrameLock::itemClicked);
    // The display time may have changed since the last opening, and nothing here signals that.
    connect(&menu, &QMenu::aboutToShow, this, &TFrameLock::updateStatusTip);
    connect(&FPeriod, &TRefreshPeriod::changed, this, &TFrameLock::updateStatusTip);
    mnuFrameLocked->setEnabled(presentAvailable());
    updateStatusTip();
}

TFrameLock::~TFrameLock() = default;

QString TFrameLock::unavailableReason() const
{
    return FPeriod.unavailableReason();
}

double TFrameLock::refreshPeriodMS() const
{
    return FPeriod.periodMS();
}

void TFrameLock::setOn(bool on)
{
    FOn = on;
    mnuFrameLocked->setChecked(on);
}

void TFrameLock::itemClicked()
{
    FOn = mnuFrameLocked->isChecked();
    // A new choice drops the last flash's result, so the failure tip waits for another unlocked
    // flash.
    FLastFlashUnlocked = false;
    if (FOn)
        FPeriod.measureIfUnknown();
    updateStatusTip();
}

void TFrameLock::windowShown()
{
    mnuFrameLocked->setEnabled(presentAvailable());
    mnuFrameLocked->setChecked(FOn);
    updateStatusTip();
}

void TFrameLock::updateStatusTip()
{
    QString tip;
    // The order matters: a known period hides an earlier failure, and a running measurement does
    // too.
    if (!presentAvailable())
        tip = unavailableReason();
    else if (FPeriod.periodMS() > 0)
        tip = frames::refreshStatusTip(FPeriod.periodMS(), FDisplayTimeMS());
    else if (FPeriod.measuring())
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

double TFrameLock::periodForFlash(TRefreshPeriod &place)
{
    // With the lock off, a measurement started by this call is not waited for and 0 comes back;
    // one already running is waited for either way.
    return place.periodForFlash(FOn);
}

void TFrameLock::noteFlashTiming(bool locked)
{
    // With the setting off, a counter-timed flash is expected: FOn false and locked false give
    // false.
    const bool unlocked = FOn && !locked;
    if (unlocked != FLastFlashUnlocked) {
        FLastFlashUnlocked = unlocked;
        updateStatusTip();
    }
}
