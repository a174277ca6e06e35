/*
 * Supplies the colour chooser's starting values and turns a stored 32-bit colour value into a
 * QColor to paint with. A value is either a system colour, looked up by its index in the
 * application palette, or a plain one made of red, green and blue parts.
 */
#include "frmMain/TColorDialog.h"

#include <QGuiApplication>
#include <QPalette>

// Leaves color to its initialiser in the header; only the title and the custom entries are set
// here.
TColorDialog::TColorDialog()
    : title(QStringLiteral("Hintergrundfarbe auswählen")),
      customColors{QStringLiteral("ColorA=000000"), QStringLiteral("ColorB=000080"),
                   QStringLiteral("ColorC=008000"), QStringLiteral("ColorD=008080"),
                   QStringLiteral("ColorE=800000"), QStringLiteral("ColorF=800080"),
                   QStringLiteral("ColorG=808000"), QStringLiteral("ColorH=808080"),
                   QStringLiteral("ColorI=C0C0C0"), QStringLiteral("ColorJ=0000FF"),
                   QStringLiteral("ColorK=00FF00"), QStringLiteral("ColorL=00FFFF"),
                   QStringLiteral("ColorM=FF0000"), QStringLiteral("ColorN=FF00FF"),
                   QStringLiteral("ColorO=FFFF00"), QStringLiteral("ColorP=FFFFFF"),
                   QStringLiteral("ColorQ=C0DCC0"), QStringLiteral("ColorR=F0CAA6"),
                   QStringLiteral("ColorS=F0FBFF"), QStringLiteral("ColorT=A4A0A0")}
{
}

namespace {

// System colours by their index, as far as the palette has a counterpart.
QPalette::ColorRole paletteRole(int systemIndex)
{
    // Several indices may share a role: 7 and 9 both give WindowText.
    switch (systemIndex) {
    case 5: // window background
        return QPalette::Base;
    case 7: // menu text
    case 9: // caption text
        return QPalette::WindowText;
    case 8: // window text
        return QPalette::Text;
    case 13:
        return QPalette::Highlight;
    case 14:
        return QPalette::HighlightedText;
    case 15: // button face
        return QPalette::Button;
    case 16: // button shadow
        return QPalette::Dark;
    case 17: // grey text
        return QPalette::PlaceholderText;
    case 18:
        return QPalette::ButtonText;
    case 20: // button highlight
        return QPalette::Light;
    case 21: // dark 3D shadow
        return QPalette::Shadow;
    case 22: // 3D light
        return QPalette::Midlight;
    case 23:
        return QPalette::ToolTipText;
    case 24:
        return QPalette::ToolTipBase;
    case 26: // hot-tracked item
        return QPalette::Link;
    // Any index without a case ends here, so the lookup has no failure result: 12 gives Window
    // just as 0 does.
    default: // desktop, menus, captions, borders and the rest
        return QPalette::Window;
    }
}

} // namespace

// The palette is read on each call, so a QColor kept by the caller does not follow a later palette
// change.
QColor colorFromValue(std::uint32_t value)
{
    // This test comes first because a system value carries an index, not colour parts. The Active
    // group is fixed, so the result does not depend on whether a window has the focus.
    if (colors::isSystemColor(value))
        return QGuiApplication::palette().color(QPalette::Active,
                                                paletteRole(colors::systemColorIndex(value)));
    // Without an alpha argument QColor is fully opaque.
    return QColor(colors::red(value), colors::green(value), colors::blue(value));
}
