#pragma once

#include "flash/TFlashScreens.h"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <memory>
#include <optional>

class QRegion;
class QTimer;
class QWidget;
class QWindow;
class TDrawingSurface;
class TRefreshPeriod;

namespace platform {
class TCoverWatch;
struct TUnchangedPixel;
} // namespace platform

// A place a flash is shown on: a drawing surface in a window, with its way to
// the screen (frames handed to the display server where the window can, the
// toolkit's painting elsewhere) and the refresh period of the screen the window
// is on. It knows the flash whose word is on its surface and ends it when the
// word must go: a repaint of the toolkit over it, another window over it, a blank.
class TFlashPlace : public QObject
{
    Q_OBJECT

public:
    TFlashPlace(TDrawingSurface &surface, QWidget &window);
    ~TFlashPlace() override;

    TDrawingSurface &surface() const { return FSurface; }
    QWidget &window() const { return FWindow; }
    TRefreshPeriod &refreshPeriod() const { return *FPeriod; }

    // The window has been shown: what it can do is known now, and its refresh,
    // its repaints and the windows coming over it are watched.
    void windowShown();
    // The way to the screen for one flash; refreshPeriodMS: the period it counts
    // refreshes with, 0 while unknown.
    std::unique_ptr<TWindowFlashScreen> makeScreen(double refreshPeriodMS,
                                                   TWindowFlashScreen::TClock clock);
    // Fills the surface with the background colour; a word on it goes at once and
    // its flash ends there.
    void blank();
    // A flash's word is on the surface now.
    bool showingWord() const { return FShowing != nullptr; }
    // A flash on this place begins, or has ended with its record.
    void flashBegins() { ++FFlashes; }
    void flashEnded() { --FFlashes; }
    // For a window that shows nothing but the surface: while it is shown and no
    // flash runs on it, it gets a new frame with one pixel unchanged every 200 ms.
    // A compositor that has drawn nothing new of a window for a while shows the
    // window's next frame a refresh or more late, while the display server
    // reports it on time: the first word after a pause would be short.
    void keepCompositorDrawing();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The surface's top-left pixel as it stands, when the surface fills the
    // window and lies blank.
    std::optional<platform::TUnchangedPixel> unchangedPixel() const;
    void keepDrawing();
    // The toolkit repainted a part of the surface (its coordinates) from its own picture.
    void repaintedByToolkit(const QRegion &region);

    TDrawingSurface &FSurface;
    QWidget &FWindow;
    TRefreshPeriod *FPeriod = nullptr;
    // The way to the screen of the flash whose word is on the surface now; told
    // when the word must go, whoever blanks it.
    TWindowFlashScreen *FShowing = nullptr;
    // Where a word that was blanked early may still be on the screen until its
    // blank frame is shown; the next flash's frames cover it.
    QRect FStaleWordArea;
    // Reports another window coming over this one.
    std::unique_ptr<platform::TCoverWatch> FCoverWatch;
    QPointer<QWindow> FCoverWatched;
    QTimer *FKeepDrawing = nullptr;
    // Flashes begun and not yet ended (one inside another included).
    int FFlashes = 0;
};
