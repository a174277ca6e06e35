/*
 * Combines Qt's font dialog, embedded as a widget, with a colour button in one dialog. The
 * constructor looks inside the embedded widget for a place for the colour row and for the sample
 * field. The font stays in the embedded widget, while the colour is held here, and showColor()
 * carries each change of it to the button and the sample.
 */
#include "widgets/TFontChooser.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

TFontChooser::TFontChooser(std::function<int(QDialog &)> runDialog, QWidget *parent)
    : QDialog(parent), FRunDialog(std::move(runDialog))
{
    setObjectName(QStringLiteral("dlgFont"));
    setWindowTitle(QStringLiteral("Schriftart"));

    // Qt's own font dialog, embedded as a plain widget without its buttons and
    // margins of its own.
    FFontWidget = new QFontDialog(this);
    // A dialog is a window of its own by default; this flag lets it sit in the layout.
    FFontWidget->setWindowFlags(Qt::Widget);
    if (FFontWidget->layout())
        FFontWidget->layout()->setContentsMargins(0, 0, 0, 0);
    FFontWidget->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    FFontWidget->setSizeGripEnabled(false);
    // Enter in its lists and Escape end the embedded dialog; they end this one.
    connect(FFontWidget, &QDialog::accepted, this, &QDialog::accept);
    connect(FFontWidget, &QDialog::rejected, this, &QDialog::reject);

    auto *lblColor = new QLabel(QStringLiteral("&Farbe:"), this);
    lblColor->setObjectName(QStringLiteral("lblColor"));
    btnColor = new QPushButton(this);
    btnColor->setObjectName(QStringLiteral("btnColor"));
    btnColor->setIconSize(QSize(48, 14));
    lblColor->setBuddy(btnColor);
    connect(btnColor, &QPushButton::clicked, this, &TFontChooser::btnColorClick);

    auto *colorRow = new QHBoxLayout;
    colorRow->addWidget(lblColor);
    colorRow->addWidget(btnColor);
    colorRow->addStretch();
    // Must run before the main layout is filled, because the parent of the row decides below where
    // it goes.
    placeColorRow(colorRow);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FFontWidget);
    // A row taken into the effects group has a parent by now and must not be added a second time.
    if (!colorRow->parent())
        layout->addLayout(colorRow);
    layout->addWidget(buttons);

    // Needs the button and the search for the sample to be done, so it comes last.
    showColor();
}

void TFontChooser::placeColorRow(QHBoxLayout *colorRow)
{
    // The colour belongs with underline and strike-out in the font widget's
    // effects group, and the sample shows the text in it. Where the widget is
    // built differently, the row stays below it and the sample black.
    for (auto *group : FFontWidget->findChildren<QGroupBox *>()) {
        auto *effects = qobject_cast<QBoxLayout *>(group->layout());
        // The effects group is recognised by its check boxes, not by its title, which may be
        // translated.
        if (effects && !group->findChildren<QCheckBox *>().isEmpty()) {
            effects->addLayout(colorRow);
            break;
        }
    }
    // The sample is a line edit sitting directly in a group box; if several match, the last one is
    // used.
    for (auto *edit : FFontWidget->findChildren<QLineEdit *>()) {
        if (qobject_cast<QGroupBox *>(edit->parentWidget()))
            FSample = edit;
    }
}

void TFontChooser::setCurrentFont(const QFont &font)
{
    FFontWidget->setCurrentFont(font);
}

QFont TFontChooser::currentFont() const
{
    return FFontWidget->currentFont();
}

void TFontChooser::setCurrentColor(const QColor &color)
{
    FColor = color;
    showColor();
}

void TFontChooser::btnColorClick()
{
    QColorDialog dialog(FColor, this);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    dialog.setWindowTitle(QStringLiteral("Schriftfarbe auswählen"));
    // The hook or exec() blocks until the chooser closes; anything but acceptance leaves the
    // colour as it was.
    const int result = FRunDialog ? FRunDialog(dialog) : dialog.exec();
    if (result == QDialog::Accepted)
        setCurrentColor(dialog.currentColor());
}

void TFontChooser::showColor()
{
    QPixmap swatch(btnColor->iconSize());
    swatch.fill(FColor);
    QPainter painter(&swatch);
    // The frame uses the text colour, so a swatch close to the button's own colour keeps a visible
    // edge.
    painter.setPen(palette().color(QPalette::WindowText));
    // An outline one pixel wide reaches one pixel past the rectangle's size, so 48 by 14 is drawn
    // as 47 by 13 to keep the right and bottom edges inside.
    painter.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    // Painting has to end before the pixmap is made into an icon.
    painter.end();
    btnColor->setIcon(QIcon(swatch));
    btnColor->setToolTip(FColor.name(QColor::HexRgb).toUpper());
    // Stays null when the search found no sample; only the button shows the colour then.
    if (FSample) {
        QPalette palette = FSample->palette();
        palette.setColor(QPalette::Text, FColor);
        FSample->setPalette(palette);
    }
}
