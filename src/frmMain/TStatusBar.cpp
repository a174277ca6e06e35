/*
 * A frame with text panels side by side and a size grip in the lower right corner. Panels take
 * their stored widths from left to right, and the last one gets whatever is left. Width changes
 * between beginUpdate and endUpdate are collected and laid out once at the end.
 */
#include "frmMain/TStatusBar.h"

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
    for (int i = 0; i < kPanelCount; ++i) {
        auto *panel = new QLabel(this);
        panel->setObjectName(QStringLiteral("stbPanel%1").arg(i));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setAlignment(alignments[static_cast<std::size_t>(i)]);
        // Keeps a file name with angle brackets from being taken for rich text.
        panel->setTextFormat(Qt::PlainText);
        panel->setIndent(2);
        FPanels[static_cast<std::size_t>(i)] = panel;
    }
    FPanels[0]->setText(QStringLiteral("333 / 888"));
    FPanels[2]->setText(QStringLiteral("Gesamtanzahl: 8000      "));
    FSizeGrip = new QSizeGrip(this);
    // Needs the panels and the grip, so it comes last.
    layoutPanels();
}

void TStatusBar::setPanelText(int index, const QString &text)
{
    FPanels.at(static_cast<std::size_t>(index))->setText(text);
}

QString TStatusBar::panelText(int index) const
{
    return FPanels.at(static_cast<std::size_t>(index))->text();
}

// A width set for the last panel is stored, but the layout does not use it.
void TStatusBar::setPanelWidth(int index, int width)
{
    FWidths.at(static_cast<std::size_t>(index)) = width;
    if (FUpdateDepth == 0)
        layoutPanels();
}

// Gives the width as laid out, so a width set during an update shows only after endUpdate.
int TStatusBar::panelWidth(int index) const
{
    return panelGeometry(index).width();
}

QRect TStatusBar::panelGeometry(int index) const
{
    return FPanels.at(static_cast<std::size_t>(index))->geometry();
}

void TStatusBar::beginUpdate()
{
    ++FUpdateDepth;
}

// Pairs may nest: two begins and two ends take the depth through 1, 2, 1, 0, and only the last
// step lays out. An end without a begin is ignored.
void TStatusBar::endUpdate()
{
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
    int left = 0;
    for (int i = 0; i < kPanelCount; ++i) {
        const bool last = i == kPanelCount - 1;
        // In a bar 600 wide with widths 100 and 300, the last panel starts at 400 and gets 200. In
        // a bar 350 wide it gets 0, not -50.
        const int width = last ? std::max(0, this->width() - left)
                               : std::max(0, FWidths[static_cast<std::size_t>(i)]);
        FPanels[static_cast<std::size_t>(i)]->setGeometry(left, 0, width, height());
        left += width;
    }
    const QSize grip = FSizeGrip->sizeHint();
    FSizeGrip->setGeometry(this->width() - grip.width(), height() - grip.height(), grip.width(),
                           grip.height());
    // The grip overlaps the last panel and must lie above it to receive the mouse.
    FSizeGrip->raise();
}
