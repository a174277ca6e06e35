#include "frmPresentation/TPresentationPreview.h"

#include "flash/WordFlash.h"
#include "words/Syllables.h"

#include <QPainter>

TPresentationPreview::TPresentationPreview(const TDrawingSurface &surface, QWidget *parent)
    : QWidget(parent)
{
    FSurface.setCanvasFont(surface.canvasFont());
    FSurface.setCanvasTextColor(surface.canvasTextColor());
    FSurface.setBrushColor(surface.brushColor());
    FSurface.setWordStyle(surface.wordStyle());
    // A surface hidden or not yet laid out still has a useful size to show.
    FSurface.resize(surface.width() > 100 && surface.height() > 50 ? surface.size()
                                                                   : QSize(800, 480));
    setMinimumSize(240, 120);
    render();
}

void TPresentationPreview::setWord(const QString &word)
{
    FWord = word;
    render();
}

void TPresentationPreview::setWordStyle(const TDrawingSurface::TWordStyle &style)
{
    FSurface.setWordStyle(style);
    render();
}

QSize TPresentationPreview::sizeHint() const
{
    return FSurface.size().scaled(360, 240, Qt::KeepAspectRatio);
}

void TPresentationPreview::render()
{
    FPicture = QImage(FSurface.size(), QImage::Format_RGB32);
    FPicture.fill(FSurface.brushColor());
    if (!FWord.isEmpty()) {
        // Unlike a flash, the preview waits the moment the patterns take to be
        // read, so that it shows the colours.
        if (FSurface.wordStyle().syllableColors) {
            germanSyllables();
            FSurface.syllablesPending(FWord);
        }
        // Placed by the flash's own rule, drawn by the surface's own frames.
        const QSize extent = FSurface.textExtent(FWord);
        const TFlashPosition position =
            flashPosition(FSurface.width(), FSurface.height(), extent.width(), extent.height());
        const TDrawingSurface::TFrames frames =
            FSurface.renderFrames(position.x, position.y, FWord);
        QPainter painter(&FPicture);
        painter.drawImage(frames.area, frames.word);
    }
    update();
}

void TPresentationPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    const QSize shown = FPicture.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2),
                       shown);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, FPicture);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(target.adjusted(0, 0, -1, -1));
}
