#include "flash/TFlashPlace.h"

#include "flash/TDrawingSurface.h"
#include "flash/TRefreshPeriod.h"
#include "platform/Display.h"
#include "platform/FramePresenter.h"

#include <QEvent>
#include <QExposeEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

TFlashPlace::TFlashPlace(TDrawingSurface &surface, QWidget &window)
    : QObject(&window), FSurface(surface), FWindow(window), FPeriod(new TRefreshPeriod(window))
{
    connect(&FSurface, &TDrawingSurface::repaintedByToolkit, this,
            &TFlashPlace::repaintedByToolkit);
    FSurface.installEventFilter(this);
}

TFlashPlace::~TFlashPlace() = default;

void TFlashPlace::windowShown()
{
    FPeriod->windowShown();
    if (FKeepDrawing)
        FKeepDrawing->start();
    QWindow *window = FWindow.windowHandle();
    if (!window)
        return;
    window->installEventFilter(this);
    // Another window that comes over this one during a flash hides the word or
    // part of it: the flash ends there, and its record says so.
    // A window made anew (another kind of window) is watched anew.
    if (!FCoverWatch || FCoverWatched != window) {
        FCoverWatched = window;
        FCoverWatch = std::make_unique<platform::TCoverWatch>(window, [this] {
            if (FShowing)
                blank();
        });
    }
}

std::unique_ptr<TWindowFlashScreen> TFlashPlace::makeScreen(double refreshPeriodMS,
                                                            TWindowFlashScreen::TClock clock)
{
    if (FPeriod->presentAvailable())
        return std::make_unique<TPresentScreen>(FSurface, FWindow, refreshPeriodMS,
                                                std::move(clock), FShowing, FStaleWordArea);
    return std::make_unique<TCanvasScreen>(FSurface, std::move(clock), FShowing);
}

void TFlashPlace::keepCompositorDrawing()
{
    if (FKeepDrawing)
        return;
    // Every 200 ms: a compositor was seen to stay awake over pauses of 350 ms
    // between words, and to fall asleep over pauses of seconds.
    FKeepDrawing = new QTimer(this);
    FKeepDrawing->setInterval(200);
    connect(FKeepDrawing, &QTimer::timeout, this, &TFlashPlace::keepDrawing);
    if (FWindow.isVisible())
        FKeepDrawing->start();
}

std::optional<platform::TUnchangedPixel> TFlashPlace::unchangedPixel() const
{
    const QColor filled = FSurface.filledWith();
    if (FShowing || !filled.isValid() || FSurface.mapTo(&FWindow, QPoint()) != QPoint() ||
        FSurface.childAt(0, 0))
        return std::nullopt;
    return platform::TUnchangedPixel{QPoint(0, 0), filled.rgb()};
}

void TFlashPlace::keepDrawing()
{
    // Never during a flash: its frames go to the server by refreshes of their own,
    // and asking the server would hold it up.
    if (FFlashes > 0 || !FWindow.isVisible() || !FPeriod->presentAvailable())
        return;
    if (const std::optional<platform::TUnchangedPixel> pixel = unchangedPixel())
        platform::keepCompositorDrawing(FWindow.windowHandle(), *pixel);
}

void TFlashPlace::blank()
{
    FSurface.clearCanvas();
    if (FShowing) {
        TWindowFlashScreen *showing = FShowing;
        FShowing = nullptr;
        // Its blank frame goes to the server for the next refresh; should the
        // server carry it out late, the next flash's word takes that refresh and
        // must blank this word's place itself.
        FStaleWordArea |= showing->displayOnlyArea();
        showing->blankWord();
    }
}

bool TFlashPlace::eventFilter(QObject *watched, QEvent *event)
{
    // The window system asks for a part of the window again (a window that
    // covered it went away): the toolkit puts back its own picture there.
    if (event->type() == QEvent::Expose &&
        watched == static_cast<QObject *>(FWindow.windowHandle())) {
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        const QRegion exposed = static_cast<QExposeEvent *>(event)->region();
        QT_WARNING_POP
        repaintedByToolkit(exposed.translated(-FSurface.mapTo(&FWindow, QPoint())));
    }
    if (event->type() == QEvent::Hide && watched == &FSurface && FKeepDrawing)
        FKeepDrawing->stop();
    // The surface is laid out anew: the word would not be where it was.
    if (event->type() == QEvent::Resize && watched == &FSurface)
        repaintedByToolkit(FSurface.rect());
    return QObject::eventFilter(watched, event);
}

void TFlashPlace::repaintedByToolkit(const QRegion &region)
{
    // A word that only the display server has is not in the toolkit's picture of
    // the surface: a repaint over it would cut a hole in it or leave half of it.
    // The flash ends here instead, and its record says how long the word was there.
    if (FShowing && region.intersects(FShowing->displayOnlyArea()))
        blank();
}
