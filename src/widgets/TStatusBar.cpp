/*
 * Places the labels by hand instead of through a Qt layout. The setters store widths, and
 * layoutPanels turns them into geometry, running again on each resize. The extra and history
 * widths also act as flags: 0 means the panel takes no room. An update depth holds back the layout
 * that setPanelWidth would otherwise trigger.
 */
#include "widgets/TStatusBar.h"

#include <QLabel>
#include <QSizeGrip>

TStatusBar::TStatusBar(QWidget *parent) : QFrame(parent)
{
    // The bar lies on the drawing surface, whose colour is the user's background
    // colour; its own background keeps the system's colour, so that its text in
    // the system's colour stays readable on any background.
    setAutoFillBackground(true);
    const std::array<Qt::Alignment, kPanelCount> alignments{Qt::AlignCenter, Qt::AlignCenter,
                                                            Qt::AlignRight | Qt::AlignVCenter};
    const auto makePanel = [this](const QString &name, Qt::Alignment alignment) {
        auto *panel = new QLabel(this);
        panel->setObjectName(name);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setAlignment(alignment);
        panel->setTextFormat(Qt::PlainText);
        panel->setIndent(2);
        return panel;
    };
    for (int i = 0; i < kPanelCount; ++i)
        FPanels[static_cast<std::size_t>(i)] =
            makePanel(QStringLiteral("stbPanel%1").arg(i), alignments[static_cast<std::size_t>(i)]);
    FExtraPanel = makePanel(QStringLiteral("stbExtraPanel"), Qt::AlignCenter);
    FExtraPanel->hide();
    FHistoryPanel = makePanel(QStringLiteral("stbHistoryPanel"), Qt::AlignCenter);
    FHistoryPanel->hide();
    FPanels[0]->setText(QStringLiteral("333 / 888"));
    FPanels[2]->setText(QStringLiteral("Gesamtanzahl: 8000      "));
    FSizeGrip = new QSizeGrip(this);
    layoutPanels();
}

void TStatusBar::setPanelText(int index, const QString &text)
{
    // at() throws std::out_of_range for a bad index; a negative one turns into a huge unsigned
    // number and is caught as well.
    FPanels.at(static_cast<std::size_t>(index))->setText(text);
}

QString TStatusBar::panelText(int index) const
{
    return FPanels.at(static_cast<std::size_t>(index))->text();
}

void TStatusBar::setPanelWidth(int index, int width)
{
    // The width stored for the last panel has no effect on the layout, which stretches that panel
    // over the remaining room.
    FWidths.at(static_cast<std::size_t>(index)) = width;
    if (FUpdateDepth == 0)
        layoutPanels();
}

int TStatusBar::panelWidth(int index) const
{
    return panelGeometry(index).width();
}

QRect TStatusBar::panelGeometry(int index) const
{
    return FPanels.at(static_cast<std::size_t>(index))->geometry();
}

void TStatusBar::showExtraPanel(const QString &text, int width)
{
    FExtraPanel->setText(text);
    // With an unchanged width only the text is replaced, which saves a layout when the text is
    // updated often.
    if (FExtraWidth != width) {
        FExtraWidth = std::max(width, 1);
        FExtraPanel->show();
        layoutPanels();
    }
}

QString TStatusBar::extraPanelText() const
{
    return FExtraPanel->text();
}

QRect TStatusBar::extraPanelGeometry() const
{
    // isVisible() is also false while the bar or its window is hidden, so the result is then empty
    // even if the panel has a width.
    return FExtraPanel->isVisible() ? FExtraPanel->geometry() : QRect();
}

void TStatusBar::setHistoryPanelText(const QString &text)
{
    FHistoryPanel->setText(text);
    FHistoryPanel->setVisible(!text.isEmpty());
    // Measured in the panel's own font, plus 16 pixels so that the frame and indent do not crowd
    // the text.
    FHistoryWidth = text.isEmpty() ? 0 : FHistoryPanel->fontMetrics().horizontalAdvance(text) + 16;
    layoutPanels();
}

QString TStatusBar::historyPanelText() const
{
    return FHistoryPanel->text();
}

void TStatusBar::beginUpdate()
{
    ++FUpdateDepth;
}

void TStatusBar::endUpdate()
{
    // Pairs may be nested: only the outermost endUpdate lays out. A surplus call is ignored, so
    // the depth never becomes negative.
    if (FUpdateDepth > 0 && --FUpdateDepth == 0)
        layoutPanels();
}

void TStatusBar::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    layoutPanels();
}

void TStatusBar::layoutPanels()
{
    // With a bar 800 wide, widths 64 and 464 and an extra panel of 100, the second panel shrinks
    // to 364 and ends at 428. The third runs from there to 700, 272 wide, just as it would be
    // without the extra panel. This holds while the second panel is wide enough to give up the
    // room.
    const int right = this->width() - FExtraWidth - FHistoryWidth;
    int left = 0;
    for (int i = 0; i < kPanelCount; ++i) {
        const bool last = i == kPanelCount - 1;
        int width = std::max(0, FWidths[static_cast<std::size_t>(i)]);
        if (i == 1)
            width = std::max(0, width - FExtraWidth - FHistoryWidth);
        if (last)
            width = std::max(0, right - left);
        FPanels[static_cast<std::size_t>(i)]->setGeometry(left, 0, width, height());
        left += width;
    }
    if (FHistoryWidth > 0) {
        FHistoryPanel->setGeometry(left, 0, FHistoryWidth, height());
        left += FHistoryWidth;
    }
    // The extra panel takes what is left up to the edge, which can differ from FExtraWidth when
    // the bar is too narrow.
    if (FExtraWidth > 0)
        FExtraPanel->setGeometry(left, 0, std::max(0, this->width() - left), height());
    const QSize grip = FSizeGrip->sizeHint();
    FSizeGrip->setGeometry(this->width() - grip.width(), height() - grip.height(), grip.width(),
                           grip.height());
    // The grip overlaps the rightmost panel and has to lie above it to be seen and dragged.
    FSizeGrip->raise();
}
