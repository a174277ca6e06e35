#include "flash/TFlashScreens.h"

#include "core/FrameTiming.h"
#include "flash/TDrawingSurface.h"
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

void TCanvasScreen::prepareFrames(std::int32_t x, std::int32_t y, const QString &word,
                                  const TFlashParts &)
{
    FX = x;
    FY = y;
    FWord = word;
    FSurface.drawText(x, y, word);
}

std::optional<std::int64_t> TCanvasScreen::showMarkAlone()
{
    FSurface.drawText(FX, FY, FWord, TDrawingSurface::TFramePart::Mark);
    FSurface.refresh();
    FMarkShown = true;
    nowShowing();
    return FClock.counter();
}

void TCanvasScreen::showWord()
{
    if (FMarkTakenAway) {
        // Nothing comes of the word; its flash was cut short before it began.
        FDrawnAt = FBlankedAt = FClock.counter();
        FCutShort = true;
        return;
    }
    if (FMarkShown)
        FSurface.drawText(FX, FY, FWord);
    FSurface.refresh();
    // The word is on the screen as far as the program can tell.
    FDrawnAt = FClock.counter();
    nowShowing();
}

std::optional<std::int64_t> TCanvasScreen::showMaskNow()
{
    if (!FDrawnAt || FBlankedAt)
        return std::nullopt;
    FSurface.drawText(FX, FY, FWord, TDrawingSurface::TFramePart::Mask);
    FSurface.refresh();
    // The mask ends the word.
    FBlankedAt = FClock.counter();
    FCutShort = !FTimeOver;
    return FBlankedAt;
}

void TCanvasScreen::blankWord()
{
    if (FMarkShown && !FDrawnAt)
        FMarkTakenAway = true;
    if (FDrawnAt && !FBlankedAt) {
        FBlankedAt = FClock.counter();
        FCutShort = !FTimeOver;
    }
    noLongerShowing();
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
    shown.cutShort = FCutShort;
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

void TPresentScreen::prepareFrames(std::int32_t x, std::int32_t y, const QString &word,
                                   const TFlashParts &parts)
{
    QWindow *window = FWindow.windowHandle();
    // The mark and the mask last whole refreshes: without the period the toolkit
    // paints them, and the counter times them.
    const bool withParts = parts.markMS > 0 || parts.maskMS > 0;
    if (FSurface.isVisible() && window && (!withParts || FRefreshPeriodMS > 0)) {
        const TDrawingSurface::TFrames frames = FSurface.renderFrames(
            x, y, word, std::exchange(FStaleArea, QRect()), parts.markMS > 0, parts.maskMS > 0);
        // The frames go into the main window's own window, in its device pixels.
        const QPoint offset = FSurface.mapTo(&FWindow, QPoint());
        const qreal ratio = window->devicePixelRatio();
        const QRect area = QRectF(QPointF(frames.area.topLeft() + offset) * ratio,
                                  QSizeF(frames.area.size()) * ratio)
                               .toAlignedRect();
        FArea = frames.area;
        FChanged = frames.changed.translated(offset);
        FPresented = std::make_unique<platform::TPresentedFlash>(
            window, area, frames.word, frames.blank, frames.mark, frames.mask);
        if (FPresented->isValid()) {
            const auto refreshes = [this](std::int32_t ms) {
                return ms > 0 ? frames::framesForDisplayTime(ms, FRefreshPeriodMS) : 0;
            };
            FPresented->setPartRefreshes(refreshes(parts.markMS), refreshes(parts.maskMS));
            return;
        }
        FPresented.reset();
    }
    FFallback = std::make_unique<TCanvasScreen>(FSurface, FClock, showingSlot());
    FFallback->prepareFrames(x, y, word, parts);
}

std::optional<std::int64_t> TPresentScreen::showMarkAlone()
{
    // Handed over with the word, unless the toolkit paints.
    return FFallback ? FFallback->showMarkAlone() : std::nullopt;
}

std::optional<std::int64_t> TPresentScreen::showMaskNow()
{
    if (FFallback)
        return FFallback->showMaskNow();
    // Through a compositor the mask was handed over with the blank's refresh.
    if (!FHandedOver || FBlankedAt || FPresented->composited() || FPresented->finished() ||
        !FPresented->wordSettled() || !FPresented->drawMaskNow())
        return std::nullopt;
    // Without a compositor the server's drawing is the screen: the mask ends the
    // word now, as the blank would, and the server's answer says it is done.
    platform::syncDisplay();
    FBlankedAt = FClock.counter();
    FCutShort = !FTimeOver;
    FMaskDrawn = true;
    FPresented->blankDrawn();
    return FBlankedAt;
}

bool TPresentScreen::showLocked(std::int32_t displayTimeMS)
{
    if (FFallback || FRefreshPeriodMS <= 0)
        return false;
    FFramesPlanned = frames::framesForDisplayTime(displayTimeMS, FRefreshPeriodMS);
    FLocked = true;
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
    FPresented->showWord(FRefreshPeriodMS);
    FHandedOver = true;
    nowShowing();
}

bool TPresentScreen::showBlankAfter(std::int32_t displayTimeMS)
{
    // Without a compositor the server's drawing is the screen, and the counter
    // ends the word as exactly as it can; through one, what the program draws
    // waits for a refresh anyway, so the blank is aimed at the refresh nearest
    // to the display time.
    if (FFallback || FRefreshPeriodMS <= 0 || !FPresented->composited() ||
        !FPresented->wordShown().known() || FPresented->finished())
        return false;
    FFramesPlanned = frames::framesForDisplayTime(displayTimeMS, FRefreshPeriodMS);
    FPresented->showBlankAfterWord(*FFramesPlanned, FRefreshPeriodMS);
    return true;
}

void TPresentScreen::displayTimeOver()
{
    TWindowFlashScreen::displayTimeOver();
    if (FFallback)
        FFallback->displayTimeOver();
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
    if (FPresented->finished() && !FMaskDrawn)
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

void TPresentScreen::blankWord()
{
    noLongerShowing();
    if (FFallback) {
        FFallback->blankWord();
        return;
    }
    if (FMaskDrawn) {
        // The mask drawn in the word's place goes the same way.
        FMaskDrawn = false;
        platform::fillOnScreen(FWindow.windowHandle(), FChanged, FSurface.brushColor());
        platform::syncDisplay();
        return;
    }
    if (!FHandedOver || FBlankedAt || FPresented->finished())
        return;
    FPresented->poll();
    if (FPresented->finished())
        return;
    if (FFramesPlanned || !FPresented->wordSettled()) {
        // The screen has not ended the word yet: frames still waiting for their
        // refreshes go, and the blank comes at the next.
        FCutShort = true;
        FPresented->cancel();
        return;
    }
    FCutShort = !FTimeOver;
    if (FPresented->composited()) {
        // The compositor shows the blank with its next refresh, and reports when.
        FPresented->showBlank();
    } else {
        // Without a compositor the server's drawing is the screen: blank at once,
        // as the toolkit would, and the server's answer says it is done.
        platform::fillOnScreen(FWindow.windowHandle(), FChanged, FSurface.brushColor());
        platform::syncDisplay();
        FBlankedAt = FClock.counter();
        FPresented->blankDrawn();
    }
}

QRect TPresentScreen::displayOnlyArea() const
{
    return FPresented && FHandedOver && ((!FPresented->finished() && !FBlankedAt) || FMaskDrawn)
               ? FArea
               : QRect();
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
    shown.frameLocked = FLocked;
    shown.framesPlanned = FFramesPlanned;
    shown.onset = FHandedOverAt;
    shown.cutShort = FCutShort;
    const platform::TFrameStamp word = FPresented->wordShown();
    const platform::TFrameStamp blank = FPresented->blankShown();
    if (!word.known() || FPresented->givenUp())
        return shown; // not confirmed
    shown.onset = platform::counterFromDisplayClock(word.microseconds);
    if (blank.known()) {
        shown.onScreenMS = double(blank.microseconds - word.microseconds) / 1000.0;
        shown.framesShown = std::int32_t(blank.refresh - word.refresh);
        shown.confirmedBy = TFlashConfirmation::Screen;
        // Blanked early, but the screen had shown the word its refreshes already.
        if (FCutShort && FFramesPlanned && *shown.framesShown >= *FFramesPlanned)
            shown.cutShort = false;
    } else if (FBlankedAt && FClock.frequency > 0) {
        shown.onScreenMS = double(*FBlankedAt - shown.onset) * 1000.0 / double(FClock.frequency);
        shown.confirmedBy = TFlashConfirmation::DisplayServer;
    }
    return shown;
}
