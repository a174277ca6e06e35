#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QWidget>

class QPainter;

// The client area of the main window, on which the word is flashed. It behaves
// like a canvas: clearing fills it with the brush colour, drawing puts a line of
// text on it, and refreshing brings both to the screen before it returns. When
// the window repaints itself it uses the window's own colour instead.
class TDrawingSurface : public QWidget
{
    Q_OBJECT

public:
    explicit TDrawingSurface(QWidget *parent = nullptr);

    void setCanvasFont(const QFont &font);
    QFont canvasFont() const { return FFont; }
    void setCanvasTextColor(const QColor &color) { FTextColor = color; }
    QColor canvasTextColor() const { return FTextColor; }
    void setBrushColor(const QColor &color);
    QColor brushColor() const { return FBrushColor; }
    void setWindowColor(const QColor &color);
    QColor windowColor() const { return FWindowColor; }

    // Fills the whole surface with the brush colour and shows the result at once.
    void clearCanvas();
    // Width and height of the text as one line in the canvas font; 0 × 0 when empty.
    // A text longer than kLongTextLength code units counts as its middle part only
    // (see laidOutPart), here and in drawText alike.
    QSize textExtent(const QString &text) const;
    // Draws the text with the top-left corner of its text box at (x, y); shown by refresh().
    void drawText(int x, int y, const QString &text);
    // Brings what was drawn to the screen and waits until the display shows it.
    void refresh();

    // What the surface shows now: the word drawn last (its middle part when it is
    // very long), empty when blank.
    QString shownText() const { return FShownText; }
    QRect shownTextRect() const { return FTextRect; }

    // The part of the surface a word drawn at (x, y) would change (and alsoCover),
    // painted once with the word as drawText() and refresh() paint it and once
    // blank as clearCanvas() leaves it, the controls on it included; for showing
    // both past the toolkit, which keeps seeing the surface blank. Area and
    // changed part (without the controls) in surface coordinates, images in
    // device pixels.
    struct TFrames
    {
        QRect area;
        QRegion changed;
        QImage word;
        QImage blank;
    };
    TFrames renderFrames(int x, int y, const QString &text, const QRect &alsoCover = {}) const;

    static constexpr qsizetype kLongTextLength = 2048;
    // The text itself, or for a text longer than kLongTextLength its middle part,
    // at least twice as wide as the surface.
    QString laidOutPart(const QString &text) const;

signals:
    // The toolkit repainted part of the surface from its own picture, in the
    // window's colour (a window uncovered it, or it was resized).
    void repaintedByToolkit(const QRegion &region);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSize extentOf(const QString &part) const;
    // Every pixel a text drawn at (x, y) may touch, overhanging glyphs included.
    QRect inkRect(int x, int y, const QString &part) const;
    void paintText(QPainter &painter, QPoint origin, const QString &part) const;
    // The surface without the controls that lie on it.
    QRegion uncoveredRegion() const;

    QFont FFont;
    QColor FTextColor = Qt::black;
    QColor FBrushColor;
    QColor FWindowColor;
    QString FShownText;
    QPoint FTextOrigin;
    // Every pixel the word may touch, overhanging glyphs included.
    QRect FTextRect;
    QRegion FDirty;
    // The colour the whole surface was filled with last; invalid when unknown.
    QColor FFillColor;
    // True while a canvas operation paints; other repaints use the window colour.
    bool FCanvasPaint = false;
};
