#pragma once

#include "core/FlashRecord.h"
#include "flash/WordFlash.h"

#include <QPoint>
#include <QRect>
#include <QRegion>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QWidget;
class TDrawingSurface;

namespace platform {
class TPresentedFlash;
}

// A flash's way to the screen in the main window. Besides showing the frames it
// is told when the word must go, whoever blanks the surface (the flash's end, a
// flash inside it, a dialog, a repaint), and says afterwards what was shown.
class TWindowFlashScreen : public TFlashScreen
{
public:
    // The window's clock: the high-resolution counter and its counts per second.
    struct TClock
    {
        std::function<std::int64_t()> counter;
        std::int64_t frequency = 0;
    };
    // The screen whose word is on the surface registers itself here while it is.
    TWindowFlashScreen(TDrawingSurface &surface, TClock clock, TWindowFlashScreen *&showing);
    ~TWindowFlashScreen() override;

    // The word must go now. Before its time is over, the word was cut short.
    virtual void blankWord() = 0;
    void displayTimeOver() override { FTimeOver = true; }
    // What the flash showed, once its word has been shown and blanked again.
    virtual std::optional<TFlashShown> shown() const = 0;
    // The part of the surface (its own coordinates) that holds a word only the
    // display server has, not the toolkit's picture of the surface: a repaint
    // there would cut into the word. Empty when there is none.
    virtual QRect displayOnlyArea() const = 0;
    // The share of the display's round trip by which the counter timing's wait
    // may end early: the part of it the word's onset did not already account for.
    virtual double displayDelayShare() const = 0;

protected:
    void nowShowing();
    void noLongerShowing();
    TWindowFlashScreen *&showingSlot() const { return FShowing; }

    TDrawingSurface &FSurface;
    TClock FClock;
    // The counter timing's display time has passed.
    bool FTimeOver = false;

private:
    TWindowFlashScreen *&FShowing;
};

// Paints the word through the toolkit; the display server's answer to a round
// trip says it is drawn. What the screen shows and when, nobody reports.
class TCanvasScreen : public TWindowFlashScreen
{
public:
    using TWindowFlashScreen::TWindowFlashScreen;

    void prepareFrames(std::int32_t x, std::int32_t y, const QString &word,
                       const TFlashParts &parts) override;
    bool showLocked(std::int32_t) override { return false; }
    std::optional<std::int64_t> showMarkAlone() override;
    void showWord() override;
    bool showBlankAfter(std::int32_t) override { return false; }
    std::optional<std::int64_t> wordOnset() override { return FDrawnAt; }
    bool settled() override { return true; }
    std::int64_t nextReportDue() override { return FClock.counter(); }
    void blankWord() override;
    std::optional<std::int64_t> showMaskNow() override;
    std::optional<TFlashShown> shown() const override;
    double displayDelayShare() const override { return 1.0; }
    QRect displayOnlyArea() const override { return {}; }

private:
    std::int32_t FX = 0;
    std::int32_t FY = 0;
    QString FWord;
    bool FMarkShown = false;
    // The mark was taken away before the word came: the word is not shown.
    bool FMarkTakenAway = false;
    std::optional<std::int64_t> FDrawnAt;
    std::optional<std::int64_t> FBlankedAt;
    bool FCutShort = false;
};

// Hands the word's frame and the blank frame to the display server (X Present),
// which shows them at refreshes and reports when: locked to the refresh, or with
// the counter timing from the word's reported onset.
class TPresentScreen : public TWindowFlashScreen
{
public:
    // refreshPeriodMS: the period the lock, and the counter timing through a
    // compositor, count refreshes with; 0 when unknown.
    // staleArea: where a word of an earlier flash may still be on the screen (its
    // blank frame may yet be replaced by this flash's word, when the server
    // carries it out late); this flash's frames cover it, and it is emptied.
    TPresentScreen(TDrawingSurface &surface, QWidget &window, double refreshPeriodMS, TClock clock,
                   TWindowFlashScreen *&showing, QRect &staleArea);
    ~TPresentScreen() override;

    void prepareFrames(std::int32_t x, std::int32_t y, const QString &word,
                       const TFlashParts &parts) override;
    bool showLocked(std::int32_t displayTimeMS) override;
    std::optional<std::int64_t> showMarkAlone() override;
    void showWord() override;
    bool showBlankAfter(std::int32_t displayTimeMS) override;
    void displayTimeOver() override;
    std::optional<std::int64_t> showMaskNow() override;
    std::optional<std::int64_t> wordOnset() override;
    bool settled() override;
    std::int64_t nextReportDue() override;
    void blankWord() override;
    std::optional<TFlashShown> shown() const override;
    double displayDelayShare() const override;
    QRect displayOnlyArea() const override;

private:
    QWidget &FWindow;
    const double FRefreshPeriodMS;
    QRect &FStaleArea;
    std::unique_ptr<platform::TPresentedFlash> FPresented;
    // The frames could not be handed over: the toolkit paints the word.
    std::unique_ptr<TCanvasScreen> FFallback;
    // The part of the surface the frames cover, and of the window without the
    // controls on it.
    QRect FArea;
    QRegion FChanged;
    // The refreshes the word was planned for: by the lock, or by the counter
    // timing through a compositor.
    std::optional<std::int32_t> FFramesPlanned;
    bool FLocked = false;
    bool FHandedOver = false;
    // The word was blanked before the screen or the counter ended it.
    bool FCutShort = false;
    // Counter timing without a compositor: the blank is drawn at once, and the
    // server's answer confirms it.
    std::optional<std::int64_t> FBlankedAt;
    std::int64_t FHandedOverAt = 0;
    // Counter timing without a compositor: the mask was drawn in the word's place
    // and is on the screen until the flash blanks it.
    bool FMaskDrawn = false;
};
