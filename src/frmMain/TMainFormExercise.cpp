#include "frmMain/TMainForm.h"

#include "core/StatusTexts.h"
#include "flash/TFlashPlace.h"
#include "flash/TFrameLock.h"
#include "flash/TRefreshPeriod.h"
#include "frmHistory/TReaderSession.h"
#include "frmReader/TReaderView.h"
#include "ui_TMainForm.h"
#include "widgets/TStatusBar.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <functional>

namespace {

// Tells of every key pressed (and every click) anywhere in the program while it
// is installed on the application.
class TUserInputWatch : public QObject
{
public:
    TUserInputWatch(std::function<void()> seen, QObject *parent)
        : QObject(parent), FSeen(std::move(seen))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        // A key that is a shortcut reaches the program only as ShortcutOverride.
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
            FSeen();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> FSeen;
};

} // namespace

void TMainForm::createExerciseMenu()
{
    // Between "Wortliste" and "Hilfe", which stays at the right end.
    mnuExercise = new QMenu(QStringLiteral("&Übung"), ui->mnuMain);
    mnuExercise->setObjectName(QStringLiteral("mnuExercise"));
    ui->mnuMain->insertMenu(ui->mnuHelp->menuAction(), mnuExercise);
    const auto add = [this](const QString &text, const char *name, const QList<QKeySequence> &keys,
                            void (TMainForm::*handler)()) {
        QAction *action = mnuExercise->addAction(text);
        action->setObjectName(QLatin1String(name));
        action->setShortcuts(keys);
        bindClick(action, handler);
        return action;
    };
    add(QStringLiteral("&Richtig gelesen"), "mnuMarkRight", {QKeySequence(Qt::Key_R)},
        &TMainForm::mnuMarkRightClick);
    add(QStringLiteral("&Falsch gelesen"), "mnuMarkWrong", {QKeySequence(Qt::Key_F)},
        &TMainForm::mnuMarkWrongClick);
    mnuExercise->addSeparator();
    add(QStringLiteral("Anzeigedauer &kürzer"), "mnuShorter",
        {QKeySequence(Qt::Key_Minus), QKeySequence(Qt::KeypadModifier | Qt::Key_Minus)},
        &TMainForm::mnuShorterClick);
    add(QStringLiteral("Anzeigedauer &länger"), "mnuLonger",
        {QKeySequence(Qt::Key_Plus), QKeySequence(Qt::KeypadModifier | Qt::Key_Plus)},
        &TMainForm::mnuLongerClick);
    mnuExercise->addSeparator();
    mnuAdaptDisplayTime = add(QStringLiteral("Anzeigedauer an&passen"), "mnuAdaptDisplayTime", {},
                              &TMainForm::mnuAdaptDisplayTimeClick);
    mnuAdaptDisplayTime->setCheckable(true);
    mnuAdvanceAfterMark = add(QStringLiteral("&Nach Bewertung weiter"), "mnuAdvanceAfterMark", {},
                              &TMainForm::mnuAdvanceAfterMarkClick);
    mnuAdvanceAfterMark->setCheckable(true);
    mnuExercise->addSeparator();
    add(QStringLiteral("&Auswertung…"), "mnuEvaluation", {}, &TMainForm::mnuEvaluationClick);

    FAdvanceTimer = new QTimer(this);
    FAdvanceTimer->setSingleShot(true);
    FAdvanceTimer->setInterval(kAdvanceDelayMS);
    connect(FAdvanceTimer, &QTimer::timeout, this, [this] {
        cancelAdvance();
        runGuarded(&TMainForm::btnNextClick);
    });
    FAdvanceKeyWatch = new TUserInputWatch([this] { cancelAdvance(); }, this);
}

void TMainForm::mnuMarkRightClick()
{
    markLastFlash(TReadingMark::Right);
}

void TMainForm::mnuMarkWrongClick()
{
    markLastFlash(TReadingMark::Wrong);
}

void TMainForm::markLastFlash(TReadingMark mark)
{
    // The flash that started last, also while its word is still on the screen;
    // nothing before the run's first flash.
    const std::optional<std::uint64_t> flash = FExercise.markLast(mark);
    if (!flash)
        return;
    FFlashRecord.setMark(*flash, mark, kMaxNestedFlashes + 1);
    FReaderView->flashMarked(*flash, mark);
    FReaderSession->markGiven(*flash, mark);
    FExerciseUsed = true;
    updateExercisePanel();
    if (FAdvanceAfterMark) {
        cancelAdvance();
        // A word still on the screen keeps its time: the second counts from its end.
        if (FFlashDepth > 0)
            FAdvanceAfterFlash = true;
        else
            FAdvanceTimer->start();
        qApp->installEventFilter(FAdvanceKeyWatch);
    }
}

void TMainForm::exerciseFlashEnded()
{
    if (FFlashDepth == 0 && FAdvanceAfterFlash) {
        FAdvanceAfterFlash = false;
        FAdvanceTimer->start();
    }
}

bool TMainForm::advancePending() const
{
    return FAdvanceAfterFlash || FAdvanceTimer->isActive();
}

void TMainForm::cancelAdvance()
{
    FAdvanceAfterFlash = false;
    FAdvanceTimer->stop();
    qApp->removeEventFilter(FAdvanceKeyWatch);
}

void TMainForm::mnuShorterClick()
{
    stepDisplayTime(staircase::TDirection::Shorter);
}

void TMainForm::mnuLongerClick()
{
    stepDisplayTime(staircase::TDirection::Longer);
}

void TMainForm::stepDisplayTime(staircase::TDirection direction)
{
    // A flash on the screen keeps the time it started with.
    FDisplayTimeMS = staircase::step(FDisplayTimeMS, direction, stepRefreshPeriodMS());
    FExerciseUsed = true;
    updateExercisePanel();
}

double TMainForm::stepRefreshPeriodMS()
{
    // Lock steps where the flash will be locked; a period not known yet (at
    // start, after a change of screen) is measured first.
    if (!FFrameLock->isOn())
        return 0;
    TRefreshPeriod &period = flashPlace().refreshPeriod();
    return period.presentAvailable() ? FFrameLock->periodForFlash(period) : 0;
}

void TMainForm::mnuAdaptDisplayTimeClick()
{
    FExercise.setAdapting(mnuAdaptDisplayTime->isChecked());
    updateExercisePanel();
}

void TMainForm::mnuAdvanceAfterMarkClick()
{
    FAdvanceAfterMark = mnuAdvanceAfterMark->isChecked();
    if (!FAdvanceAfterMark)
        cancelAdvance();
}

std::uint64_t TMainForm::exerciseFlashStarts(double refreshPeriodMS)
{
    const TExercise::TStart start =
        FExercise.flashStarts(FDisplayTimeMS, FFrameLock->isOn() ? refreshPeriodMS : 0);
    if (start.displayTimeMS != FDisplayTimeMS) {
        FDisplayTimeMS = start.displayTimeMS;
        updateExercisePanel();
        // Painted now, so that the panel does not repaint while the word is timed.
        ui->stbMain->repaint();
    }
    return start.number;
}

void TMainForm::updateExercisePanel()
{
    if (!FExerciseUsed && !FExercise.adapting() && !ui->stbMain->extraPanelShown())
        return;
    // Wide enough for the longest text it will show in practice, so that the
    // panels beside it do not move while the numbers grow.
    static const int width =
        ui->stbMain->fontMetrics().horizontalAdvance(status::exerciseText(20'000, 9'999, 9'999)) +
        16;
    const TExerciseCounts counts = FExercise.counts();
    ui->stbMain->showExtraPanel(status::exerciseText(FDisplayTimeMS, counts.right, counts.wrong),
                                width);
}
