#include "flash/TDrawingSurface.h"

#include "core/Presentation.h"
#include "platform/Display.h"
#include "words/Syllables.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

TDrawingSurface::TDrawingSurface(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    FWindowColor = palette().color(QPalette::Window);
    FBrushColor = palette().color(QPalette::Button);
}

void TDrawingSurface::setCanvasFont(const QFont &font)
{
    FFont = font;
    FFitWidth = -1;
}

void TDrawingSurface::setWordStyle(const TWordStyle &style)
{
    if (style == FStyle)
        return;
    FStyle = style;
    FFitWidth = -1;
    // The patterns are read once, in the background, rather than at the first flash.
    if (FStyle.syllableColors)
        startLoadingGermanSyllables();
}

QFont TDrawingSurface::partFont(const QString &part) const
{
    // Parts cut from a very long text never fit; they are drawn as they are.
    if (!FStyle.shrinkToFit || part.isEmpty() || part.size() > kLongTextLength)
        return FFont;
    if (FFitWidth == width() && FFitPart == part)
        return FFitFont;
    QFont font = FFont;
    const int pixelSize = FFont.pixelSize() > 0 ? FFont.pixelSize() : QFontInfo(FFont).pixelSize();
    const auto widthAt = [&font, &part](int size) {
        font.setPixelSize(size);
        return QFontMetrics(font).horizontalAdvance(part);
    };
    const int available = presentation::fitWidth(width());
    if (QFontMetrics(FFont).horizontalAdvance(part) > available) {
        // Too small to read is of no use either: below this the word stays cut.
        const std::optional<int> size =
            presentation::fittingPixelSize(widthAt, pixelSize, available, kMinimumFitPixelSize);
        font = FFont;
        if (size)
            font.setPixelSize(*size);
    }
    FFitPart = part;
    FFitWidth = width();
    FFitFont = font;
    return font;
}

const QList<qsizetype> &TDrawingSurface::syllableSplits(const QString &part, bool refresh) const
{
    static const QList<qsizetype> none;
    if (!FStyle.syllableColors)
        return none;
    if (!FGivenWord.isEmpty() && part == FGivenWord)
        return FGivenSplits;
    if (FSplitsPart != part || (refresh && FSplitsPending)) {
        // A word never waits for the patterns: until they are read, it is one colour.
        const TSyllabifier *syllables =
            FSyllablesSource ? FSyllablesSource() : germanSyllablesIfReady();
        FSplits = syllables ? syllables->splitPositions(part) : QList<qsizetype>();
        FSplitsPending = syllables == nullptr;
        FSplitsPart = part;
    }
    return FSplits;
}

void TDrawingSurface::setGivenSyllables(const QString &word, const QList<qsizetype> &splits)
{
    FGivenWord = word;
    FGivenSplits = splits;
}

void TDrawingSurface::setSyllablesSource(TSyllablesSource source)
{
    FSyllablesSource = std::move(source);
    FSplitsPart.clear();
}

bool TDrawingSurface::syllablesPending(const QString &text) const
{
    if (!FStyle.syllableColors)
        return false;
    const QString part = laidOutPart(text);
    if (!FGivenWord.isEmpty() && part == FGivenWord)
        return false;
    syllableSplits(part, true);
    return FSplitsPending;
}

QFont TDrawingSurface::fontFor(const QString &text) const
{
    return partFont(laidOutPart(text));
}

bool TDrawingSurface::fitsWhole(const QString &text) const
{
    const QString part = laidOutPart(text);
    if (part.size() != text.size())
        return false;
    return extentOf(part).width() <= presentation::fitWidth(width());
}

void TDrawingSurface::setBrushColor(const QColor &color)
{
    FBrushColor = color;
}

void TDrawingSurface::setWindowColor(const QColor &color)
{
    FWindowColor = color;
    update();
}

void TDrawingSurface::clearCanvas()
{
    // Once the surface holds the current colour, only the word differs from the
    // background, so only its box needs painting again.
    FDirty += FFillColor == FBrushColor ? FTextRect : rect();
    // The word must go the moment its time is over: blank the screen straight
    // away, before the toolkit repaints the surface (which may first wait for the
    // server once more and repaints the buttons too). The repaint then shows the same.
    if (isVisible()) {
        const QRegion onScreen = FDirty.intersected(uncoveredRegion());
        platform::fillOnScreen(window()->windowHandle(),
                               onScreen.translated(mapTo(window(), QPoint())), FBrushColor);
    }
    FShownText.clear();
    FTextRect = QRect();
    FFillColor = FBrushColor;
    refresh();
}

namespace {

// The part of a text from the given middle outwards, length code units long,
// without splitting a character made of two code units.
QString middlePart(const QString &text, qsizetype length)
{
    qsizetype first = (text.size() - length) / 2;
    qsizetype end = first + length;
    if (first > 0 && text.at(first).isLowSurrogate() && text.at(first - 1).isHighSurrogate())
        --first;
    if (end < text.size() && text.at(end - 1).isHighSurrogate() && text.at(end).isLowSurrogate())
        ++end;
    return text.sliced(first, end - first);
}

} // namespace

QString TDrawingSurface::laidOutPart(const QString &text) const
{
    // Only the middle of a word much wider than the surface can be seen, and the
    // text engine needs seconds (for a file of one long line, minutes) to lay out
    // a million characters. Such a word is measured and drawn as its middle part,
    // at least twice as wide as the surface: centred, it shows what the whole
    // word would show.
    const QFontMetrics metrics(FFont);
    for (qsizetype length = kLongTextLength; length < text.size(); length *= 4) {
        QString part = middlePart(text, length);
        if (metrics.horizontalAdvance(part) >= 2 * std::max(width(), 1))
            return part;
    }
    return text;
}

QSize TDrawingSurface::extentOf(const QString &part) const
{
    if (part.isEmpty())
        return {0, 0};
    const QFontMetrics metrics(partFont(part));
    return {metrics.horizontalAdvance(part), metrics.height()};
}

QSize TDrawingSurface::textExtent(const QString &text) const
{
    return extentOf(laidOutPart(text));
}

void TDrawingSurface::drawText(int x, int y, const QString &text, TFramePart part)
{
    FShownText = laidOutPart(text);
    FShownPart = part;
    // The syllables are found now, before the word's time starts, not while painting.
    syllableSplits(FShownText);
    FTextOrigin = QPoint(x, y);
    // What was drawn before (a mark, the word before its mask) goes.
    FDirty += FTextRect;
    FTextRect = partRect(x, y, FShownText, part);
    FDirty += FTextRect;
}

TDrawingSurface::TMark TDrawingSurface::markFor(int x, int y, const QString &part) const
{
    const QFont font = partFont(part);
    const int pixelSize = QFontInfo(font).pixelSize();
    TMark mark;
    mark.centre = QRect(QPoint(x, y), extentOf(part)).center();
    // A small cross, a fraction of the letters' size, never a dot.
    mark.arm = std::max(4, pixelSize / 8);
    mark.thickness = std::max(2, pixelSize / 24);
    return mark;
}

TDrawingSurface::TMask TDrawingSurface::maskFor(int x, int y, const QString &part) const
{
    const QFontMetrics metrics(partFont(part));
    const int wordWidth = extentOf(part).width();
    const int hashWidth = std::max(1, metrics.horizontalAdvance(QLatin1Char('#')));
    TMask mask;
    mask.text = QString(std::max(1, qRound(double(wordWidth) / hashWidth)), QLatin1Char('#'));
    const int maskWidth = metrics.horizontalAdvance(mask.text);
    mask.origin = QPoint(x + (wordWidth - maskWidth) / 2, y);
    return mask;
}

QRect TDrawingSurface::partRect(int x, int y, const QString &part, TFramePart framePart) const
{
    switch (framePart) {
    case TFramePart::Mark: {
        const TMark mark = markFor(x, y, part);
        const int reach = mark.arm + mark.thickness + 2;
        return QRect(mark.centre - QPoint(reach, reach), QSize(2 * reach + 1, 2 * reach + 1));
    }
    case TFramePart::Mask: {
        const TMask mask = maskFor(x, y, part);
        const QFontMetrics metrics(partFont(part));
        const QRect box(mask.origin, QSize(metrics.horizontalAdvance(mask.text), metrics.height()));
        const QRect ink =
            metrics.boundingRect(mask.text).translated(mask.origin.x(), y + metrics.ascent());
        return box.united(ink).adjusted(-2, -2, 2, 2);
    }
    case TFramePart::Word:
        break;
    }
    return inkRect(x, y, part);
}

void TDrawingSurface::paintPart(QPainter &painter, QPoint origin, const QString &part,
                                TFramePart framePart) const
{
    switch (framePart) {
    case TFramePart::Mark: {
        const TMark mark = markFor(origin.x(), origin.y(), part);
        const int half = mark.thickness / 2;
        painter.fillRect(QRect(mark.centre.x() - mark.arm, mark.centre.y() - half, 2 * mark.arm + 1,
                               mark.thickness),
                         FTextColor);
        painter.fillRect(QRect(mark.centre.x() - half, mark.centre.y() - mark.arm, mark.thickness,
                               2 * mark.arm + 1),
                         FTextColor);
        return;
    }
    case TFramePart::Mask: {
        const TMask mask = maskFor(origin.x(), origin.y(), part);
        const QFont font = partFont(part);
        painter.setFont(font);
        painter.setPen(FTextColor);
        painter.drawText(QPoint(mask.origin.x(), mask.origin.y() + QFontMetrics(font).ascent()),
                         mask.text);
        return;
    }
    case TFramePart::Word:
        break;
    }
    paintText(painter, origin, part);
}

QRect TDrawingSurface::inkRect(int x, int y, const QString &part) const
{
    const QFontMetrics metrics(partFont(part));
    const QRect box(QPoint(x, y), extentOf(part));
    const QRect ink = metrics.boundingRect(part).translated(x, y + metrics.ascent());
    return box.united(ink).adjusted(-2, -2, 2, 2);
}

QRegion TDrawingSurface::uncoveredRegion() const
{
    QRegion uncovered = rect();
    for (const QObject *child : children())
        if (const auto *widget = qobject_cast<const QWidget *>(child);
            widget && widget->isVisible())
            uncovered -= widget->geometry();
    return uncovered;
}

void TDrawingSurface::paintText(QPainter &painter, QPoint origin, const QString &part) const
{
    const QFont font = partFont(part);
    painter.setFont(font);
    const QPoint baseline(origin.x(), origin.y() + QFontMetrics(font).ascent());
    const QList<qsizetype> splits = syllableSplits(part);
    if (splits.isEmpty()) {
        painter.setPen(FTextColor);
        painter.drawText(baseline, part);
        return;
    }
    // The whole word is drawn once per syllable, each time clipped to that
    // syllable's whole pixels: every pixel comes from exactly one drawing of the
    // same text run, so the outline, kerning included, is the one-colour word's.
    QTextLayout layout(part, font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    QList<int> edges;
    for (qsizetype split : splits)
        edges.append(origin.x() + qRound(line.cursorToX(static_cast<int>(split))));
    constexpr int kFar = 1 << 20; // beyond any overhanging glyph
    for (qsizetype syllable = 0; syllable <= edges.size(); ++syllable) {
        const int left = syllable == 0 ? -kFar : edges.at(syllable - 1);
        const int right = syllable == edges.size() ? kFar : edges.at(syllable);
        if (right <= left)
            continue;
        painter.save();
        painter.setClipRect(QRect(left, -kFar, right - left, 2 * kFar), Qt::IntersectClip);
        painter.setPen(syllable % 2 == 0 ? FStyle.firstSyllableColor : FStyle.secondSyllableColor);
        painter.drawText(baseline, part);
        painter.restore();
    }
}

TDrawingSurface::TFrames TDrawingSurface::renderFrames(int x, int y, const QString &text,
                                                       const QRect &alsoCover, bool withMark,
                                                       bool withMask) const
{
    TFrames frames;
    const QString part = laidOutPart(text);
    QRect covered = part.isEmpty() ? QRect() : inkRect(x, y, part);
    if (!part.isEmpty() && withMark)
        covered |= partRect(x, y, part, TFramePart::Mark);
    if (!part.isEmpty() && withMask)
        covered |= partRect(x, y, part, TFramePart::Mask);
    frames.area = covered.intersected(rect());
    if (frames.area.isEmpty()) {
        // Nothing of the word can be seen: the frames still mark its time, on a
        // few blank pixels in the middle of the surface.
        frames.area = QRect(rect().center(), QSize(2, 2)).intersected(rect());
    }
    frames.area |= alsoCover.intersected(rect());
    frames.changed = uncoveredRegion().intersected(frames.area);
    const qreal ratio = devicePixelRatioF();
    frames.blank = QImage((QSizeF(frames.area.size()) * ratio).toSize(), QImage::Format_RGB32);
    frames.blank.setDevicePixelRatio(ratio);
    frames.blank.fill(FBrushColor);
    // The frames replace everything in their area, the controls that lie on it too.
    const auto paintControls = [this, &frames](QImage &image) {
        QPainter painter(&image);
        for (const QObject *child : children())
            if (auto *widget = qobject_cast<QWidget *>(const_cast<QObject *>(child));
                widget && widget->isVisible() && widget->geometry().intersects(frames.area))
                widget->render(&painter, widget->pos() - frames.area.topLeft());
    };
    const auto framePainted = [&](TFramePart framePart) {
        QImage image = frames.blank.copy();
        {
            QPainter painter(&image);
            painter.translate(-frames.area.topLeft());
            paintPart(painter, QPoint(x, y), part, framePart);
        }
        paintControls(image);
        return image;
    };
    frames.word = framePainted(TFramePart::Word);
    if (withMark)
        frames.mark = framePainted(TFramePart::Mark);
    if (withMask)
        frames.mask = framePainted(TFramePart::Mask);
    paintControls(frames.blank);
    return frames;
}

void TDrawingSurface::refresh()
{
    const QRegion region = FDirty.intersected(rect());
    FDirty = QRegion();
    if (region.isEmpty() || !isVisible())
        return;
    FCanvasPaint = true;
    repaint(region);
    FCanvasPaint = false;
    platform::syncDisplay();
}

void TDrawingSurface::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    if (!FCanvasPaint) {
        // A repaint of the window's own, in its own colour: a word beneath it is gone.
        painter.fillRect(event->rect(), FWindowColor);
        if (event->region().intersects(FTextRect)) {
            FShownText.clear();
            FTextRect = QRect();
        }
        if ((QRegion(rect()) - event->region()).isEmpty())
            FFillColor = FWindowColor;
        else if (FFillColor != FWindowColor)
            FFillColor = QColor(); // partly one colour, partly the other
        emit repaintedByToolkit(event->region());
        return;
    }
    painter.fillRect(event->rect(), FBrushColor);
    if (!FShownText.isEmpty())
        paintPart(painter, FTextOrigin, FShownText, FShownPart);
}
