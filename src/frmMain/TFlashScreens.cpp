#include "frmMain/TFlashScreens.h"

#include "core/FrameTiming.h"
#include "frmMain/TDrawingSurface.h"
#include "platform/Display.h"
#include "platform/FramePresenter.h"

#include <QWidget>
#include <QWindow>

#include <utility>

TWindowFlashScreen::TWindowFlashScreen(TDrawingSurface &surface, TClock clock,
                                       TWindowFlashScreen *&showing)
    : FSurface(surface), FClock(std::move(clock)), FShowing(showing)
{
}

TWindowFlashScreen::~TWindowFlashScreen()
{
    // A flash that ended with an error leaves its word on the surface.
    noLongerShowing();
}

void TWindowFlashScreen::nowShowing()
{
    FShowing = this;
}

void TWindowFlashScreen::noLongerShowing()
{
    if (FShowing == this)
        FShowing = nullptr;
}

// ---------------------------------------------------------------------------

void TCanvasScreen::prepareFrames(std::int32_t x, std::int32_t y, const QString &word)
{
    FSurface.drawText(x, y, word);
}

void TCanvasScreen::showWord()
{
    FSurface.refresh();
    // The word is on the screen as far as the program can tell.
    FDrawnAt = FClock.counter();
    nowShowing();
}

bool TCanvasScreen::blankWord()
{
    const bool onScreen = FDrawnAt && !FBlankedAt;
    if (onScreen)
        FBlankedAt = FClock.counter();
    noLongerShowing();
    return onScreen;
}

std::optional<TFlashShown> TCanvasScreen::shown() const
{
    if (!FDrawnAt || !FBlankedAt)
        return std::nullopt;
    TFlashShown shown;
    shown.onset = *FDrawnAt;
    if (FClock.frequency > 0)
        shown.onScreenMS = double(*FBlankedAt - *FDrawnAt) * 1000.0 / double(FClock.frequency);
    // No display report says when the screen showed it.
    shown.confirmedBy = TFlashConfirmation::None;
    shown.cutShort = cutShort();
    return shown;
}

// ---------------------------------------------------------------------------

TPresentScreen::TPresentScreen(TDrawingSurface &surface, QWidget &window, double refreshPeriodMS,
                               TClock clock, TWindowFlashScreen *&showing, QRect &staleArea)
    : TWindowFlashScreen(surface, std::move(clock), showing), FWindow(window),
      FRefreshPeriodMS(refreshPeriodMS), FStaleArea(staleArea)
{
}

TPresentScreen::~TPresentScreen() = default;

void TPresentScreen::prepareFrames(std::int32_t x, std::int32_t y, const QString &word)
{
    QWindow *window = FWindow.windowHandle();
    if (FSurface.isVisible() && window) {
        const TDrawingSurface::TFrames frames =
            FSurface.renderFrames(x, y, word, std::exchange(FStaleArea, QRect()));
        // The frames go into the main window's own window, in its device pixels.
        const QPoint offset = FSurface.mapTo(&FWindow, QPoint());
        const qreal ratio = window->devicePixelRatio();
        const QRect area = QRectF(QPointF(frames.area.topLeft() + offset) * ratio,
                                  QSizeF(frames.area.size()) * ratio)
                               .toAlignedRect();
        FArea = frames.area;
        FChanged = frames.changed.translated(offset);
        FPresented =
            std::make_unique<platform::TPresentedFlash>(window, area, frames.word, frames.blank);
        if (FPresented->isValid())
            return;
        FPresented.reset();
    }
    FFallback = std::make_unique<TCanvasScreen>(FSurface, FClock, showingSlot());
    FFallback->prepareFrames(x, y, word);
}

bool TPresentScreen::showLocked(std::int32_t displayTimeMS)
{
    if (FFallback || FRefreshPeriodMS <= 0)
        return false;
    FFramesPlanned = frames::framesForDisplayTime(displayTimeMS, FRefreshPeriodMS);
    FHandedOverAt = FClock.counter();
    FPresented->showLocked(*FFramesPlanned, FRefreshPeriodMS);
    FHandedOver = true;
    nowShowing();
    return true;
}

void TPresentScreen::showWord()
{
    if (FFallback) {
        FFallback->showWord();
        return;
    }
    FHandedOverAt = FClock.counter();
    FPresented->showWord();
    FHandedOver = true;
    nowShowing();
}

std::optional<std::int64_t> TPresentScreen::wordOnset()
{
    if (FFallback)
        return FFallback->wordOnset();
    FPresented->poll();
    if (!FPresented->wordSettled())
        return std::nullopt;
    const platform::TFrameStamp word = FPresented->wordShown();
    // A word the server never reported (given up, or replaced before it was
    // shown) still gets its display time, counted from now.
    return word.known() ? platform::counterFromDisplayClock(word.microseconds) : FClock.counter();
}

bool TPresentScreen::settled()
{
    if (FFallback)
        return FFallback->settled();
    if (!FHandedOver)
        return true;
    FPresented->poll();
    if (FPresented->finished())
        noLongerShowing();
    return FPresented->finished() || FBlankedAt.has_value();
}

std::int64_t TPresentScreen::nextReportDue()
{
    if (FFallback)
        return FFallback->nextReportDue();
    if (!FPresented)
        return FClock.counter();
    return platform::counterFromDisplayClock(FPresented->nextReportDue());
}

bool TPresentScreen::blankWord()
{
    noLongerShowing();
    if (FFallback)
        return FFallback->blankWord();
    if (!FHandedOver || FBlankedAt || FPresented->finished())
        return false;
    FPresented->poll();
    // The blank frame may have been shown since the last look.
    const bool onScreen = !FPresented->finished();
    if (FFramesPlanned || !FPresented->wordSettled()) {
        // Frames still waiting for their refreshes go, and the blank comes at the next.
        FPresented->cancel();
    } else if (FPresented->composited()) {
        // The compositor shows the blank with its next refresh, and reports when.
        FPresented->showBlank();
    } else {
        // Without a compositor the server's drawing is the screen: blank at once,
        // as the toolkit would, and the server's answer says it is done.
        platform::fillOnScreen(FWindow.windowHandle(), FChanged, FSurface.brushColor());
        platform::syncDisplay();
        FBlankedAt = FClock.counter();
    }
    return onScreen;
}

bool TPresentScreen::holds(const TWindowFlashScreen *screen) const
{
    return screen == this || (FFallback && screen == FFallback.get());
}

QRect TPresentScreen::displayOnlyArea() const
{
    return FPresented && FHandedOver && !FPresented->finished() && !FBlankedAt ? FArea : QRect();
}

double TPresentScreen::displayDelayShare() const
{
    if (FFallback)
        return FFallback->displayDelayShare();
    // The onset is the server's own time of the word: only the blank's way to the
    // server is left, a fraction of a round trip that a busy server may stretch
    // or not. The wait does not guess it and ends on time; through a compositor
    // the blank waits for a refresh anyway.
    return 0.0;
}

std::optional<TFlashShown> TPresentScreen::shown() const
{
    if (FFallback)
        return FFallback->shown();
    if (!FHandedOver)
        return std::nullopt;
    TFlashShown shown;
    shown.cutShort = cutShort();
    shown.frameLocked = FFramesPlanned.has_value();
    shown.framesPlanned = FFramesPlanned;
    shown.onset = FHandedOverAt;
    const platform::TFrameStamp word = FPresented->wordShown();
    const platform::TFrameStamp blank = FPresented->blankShown();
    if (!word.known() || FPresented->givenUp())
        return shown; // not confirmed
    shown.onset = platform::counterFromDisplayClock(word.microseconds);
    if (blank.known()) {
        shown.onScreenMS = double(blank.microseconds - word.microseconds) / 1000.0;
        shown.framesShown = std::int32_t(blank.refresh - word.refresh);
        shown.confirmedBy = TFlashConfirmation::Screen;
    } else if (FBlankedAt && FClock.frequency > 0) {
        shown.onScreenMS = double(*FBlankedAt - shown.onset) * 1000.0 / double(FClock.frequency);
        shown.confirmedBy = TFlashConfirmation::DisplayServer;
    }
    return shown;
}
