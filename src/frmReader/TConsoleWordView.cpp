/*
 * Lays a child widget over the whole drawing surface and paints one word and its mark there.
 * showWord and setMark only store their values and request a repaint. paintEvent then asks the
 * surface for font, colours and layout, so a change of style there shows at the next repaint
 * without a copy to keep in step. An event filter on the surface carries its size over to this
 * widget.
 */
#include "frmReader/TConsoleWordView.h"

#include "flash/TDrawingSurface.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

TConsoleWordView::TConsoleWordView(TDrawingSurface &surface) : QWidget(&surface), FSurface(surface)
{
    setObjectName(QStringLiteral("consoleWord"));
    setGeometry(surface.rect());
    // Under the buttons that lie on the surface.
    lower();
    // No layout manages this widget, so without the filter it would keep its first size when the
    // surface is resized.
    surface.installEventFilter(this);
}

void TConsoleWordView::showWord(const QString &word, TReadingMark mark)
{
    FWord = word;
    FMark = mark;
    update();
}

void TConsoleWordView::setMark(TReadingMark mark)
{
    FMark = mark;
    update();
}

QString TConsoleWordView::markText() const
{
    switch (FMark) {
    case TReadingMark::Right:
        return QStringLiteral("richtig");
    case TReadingMark::Wrong:
        return QStringLiteral("falsch");
    default:
        return QString();
    }
}

bool TConsoleWordView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &FSurface && event->type() == QEvent::Resize)
        setGeometry(FSurface.rect());
    // The base class does not consume the event, so the surface still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void TConsoleWordView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), FSurface.windowColor());
    // An empty word leaves just the background, even if a mark is set.
    if (FWord.isEmpty())
        return;
    // Centred as the flash centres it, in the font it was flashed in (a long
    // word's smaller one too), the mark a line below.
    const QFont font = FSurface.fontFor(FWord);
    const QFontMetrics metrics(font);
    const QString part = FSurface.laidOutPart(FWord);
    const QSize extent = FSurface.textExtent(FWord);
    // A surface 800 wide and a word 300 wide give x = 250.
    const int x = (width() - extent.width()) / 2;
    const int y = (height() - extent.height()) / 2;
    painter.setFont(font);
    painter.setPen(FSurface.canvasTextColor());
    // drawText takes the baseline, while y is the top of the word, hence the ascent.
    painter.drawText(QPoint(x, y + metrics.ascent()), part);
    const QString mark = markText();
    if (mark.isEmpty())
        return;
    QFont small = QWidget::font();
    painter.setFont(small);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    const QFontMetrics smallMetrics(small);
    painter.drawText(QPoint((width() - smallMetrics.horizontalAdvance(mark)) / 2,
                            y + extent.height() + smallMetrics.height()),
                     mark);
}
