#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <functional>

class QPainter;

// The client area of the main window, on which the word is flashed. It behaves
// like a canvas: clearing fills it with the brush colour, drawing puts a line of
// text on it, and refreshing brings both to the screen before it returns. When
// the window repaints itself it uses the window's own colour instead.
class TSyllabifier;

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

    // How the word is drawn besides its font and colour.
    struct TWordStyle
    {
        // A word wider than the surface less a margin on each side is drawn in
        // the largest smaller size of the same font at which it fits.
        bool shrinkToFit = true;
        // The syllables in two alternating colours; the word's outline stays
        // exactly as in one colour.
        bool syllableColors = false;
        QColor firstSyllableColor = Qt::blue;
        QColor secondSyllableColor = Qt::red;

        bool operator==(const TWordStyle &) const = default;
    };
    void setWordStyle(const TWordStyle &style);
    TWordStyle wordStyle() const { return FStyle; }
    // False when the text is wider than the surface less its margins at the size
    // it is drawn at, so that it is cut at the edges.
    bool fitsWhole(const QString &text) const;
    // The font the text is drawn in: the canvas font, or a smaller size of it.
    QFont fontFor(const QString &text) const;
    // The syllables of the next word drawn, as its word list gives them ("Ra|di|o"
    // shown as "Radio"); an empty word: none given, the German syllables count.
    void setGivenSyllables(const QString &word, const QList<qsizetype> &splits);
    // True when the text is to be drawn in its syllables' colours but they are not
    // ready yet: it is drawn in one colour. Looks for them again first, so a flash
    // asks before its word's time starts, and the word is then drawn as it said.
    bool syllablesPending(const QString &text) const;
    // Where the German syllables come from: germanSyllablesIfReady() unless a
    // test puts another source in (one that is not ready yet, say).
    using TSyllablesSource = std::function<const TSyllabifier *()>;
    void setSyllablesSource(TSyllablesSource source);

    // Fills the whole surface with the brush colour and shows the result at once.
    void clearCanvas();
    // Width and height of the text as one line in the font it is drawn in (see
    // fontFor()); 0 × 0 when empty.
    // A text longer than kLongTextLength code units counts as its middle part only
    // (see laidOutPart), here and in drawText alike.
    QSize textExtent(const QString &text) const;
    // What a flash shows in the word's place: the word, a small cross at the
    // centre of its text box before it, or after it a row of '#' as wide as the
    // word, in its font, centred alike.
    enum class TFramePart
    {
        Word,
        Mark,
        Mask
    };
    // Draws the text (or its mark or mask) with the top-left corner of its text
    // box at (x, y); shown by refresh().
    void drawText(int x, int y, const QString &text, TFramePart part = TFramePart::Word);
    // Brings what was drawn to the screen and waits until the display shows it.
    void refresh();

    // What the surface shows now: the word drawn last (its middle part when it is
    // very long), empty when blank or when it shows the word's mark or mask.
    QString shownText() const { return FShownPart == TFramePart::Word ? FShownText : QString(); }
    // The colour the whole surface was filled with last; invalid when unknown.
    QColor filledWith() const { return FFillColor; }
    QRect shownTextRect() const { return FTextRect; }

    // The part of the surface a word drawn at (x, y) would change (and alsoCover),
    // painted once with the word as drawText() and refresh() paint it and once
    // blank as clearCanvas() leaves it, the controls on it included; for showing
    // both past the toolkit, which keeps seeing the surface blank. Area and
    // changed part (without the controls) in surface coordinates, images in
    // device pixels.
    // The mark's and the mask's frames when asked for (null otherwise), the area
    // covering them too.
    struct TFrames
    {
        QRect area;
        QRegion changed;
        QImage word;
        QImage blank;
        QImage mark;
        QImage mask;
    };
    TFrames renderFrames(int x, int y, const QString &text, const QRect &alsoCover = {},
                         bool withMark = false, bool withMask = false) const;

    static constexpr qsizetype kLongTextLength = 2048;
    // The smallest size a long word is shrunk to; a word that does not fit even
    // so is drawn at the canvas font's size and cut.
    static constexpr int kMinimumFitPixelSize = 6;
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
    // The font of a laid-out part, see fontFor().
    QFont partFont(const QString &part) const;
    // Where the syllables of a laid-out part begin after its first; empty when
    // they are drawn in one colour. Found once per part and kept; refresh looks
    // again for a part whose syllables were not ready when it was found.
    const QList<qsizetype> &syllableSplits(const QString &part, bool refresh = false) const;
    QSize extentOf(const QString &part) const;
    // Every pixel a text drawn at (x, y) may touch, overhanging glyphs included.
    QRect inkRect(int x, int y, const QString &part) const;
    void paintText(QPainter &painter, QPoint origin, const QString &part) const;
    // The mark's cross for a laid-out part at (x, y): its centre, half its width
    // and the thickness of its bars.
    struct TMark
    {
        QPoint centre;
        int arm = 0;
        int thickness = 0;
    };
    TMark markFor(int x, int y, const QString &part) const;
    // The mask of a laid-out part at (x, y): its text and the top-left corner of
    // its text box.
    struct TMask
    {
        QString text;
        QPoint origin;
    };
    TMask maskFor(int x, int y, const QString &part) const;
    // Every pixel the word, its mark or its mask drawn at (x, y) may touch.
    QRect partRect(int x, int y, const QString &part, TFramePart framePart) const;
    void paintPart(QPainter &painter, QPoint origin, const QString &part,
                   TFramePart framePart) const;
    // The surface without the controls that lie on it.
    QRegion uncoveredRegion() const;

    QFont FFont;
    TWordStyle FStyle;
    // The size found for the part measured last, for the surface's width then:
    // a flash measures and draws the same word several times.
    mutable QString FFitPart;
    mutable int FFitWidth = -1;
    mutable QFont FFitFont;
    // The syllables found for the part drawn last, and whether they were not
    // ready then (the part is drawn in one colour).
    mutable QString FSplitsPart;
    mutable QList<qsizetype> FSplits;
    mutable bool FSplitsPending = false;
    TSyllablesSource FSyllablesSource;
    // The word whose syllables the word list gives, and where they begin.
    QString FGivenWord;
    QList<qsizetype> FGivenSplits;
    QColor FTextColor = Qt::black;
    QColor FBrushColor;
    QColor FWindowColor;
    QString FShownText;
    TFramePart FShownPart = TFramePart::Word;
    QPoint FTextOrigin;
    // Every pixel the word may touch, overhanging glyphs included.
    QRect FTextRect;
    QRegion FDirty;
    // The colour the whole surface was filled with last; invalid when unknown.
    QColor FFillColor;
    // True while a canvas operation paints; other repaints use the window colour.
    bool FCanvasPaint = false;
};
