#include "widgets/TFontDialog.h"

#include "widgets/TColorDialog.h"
#include "widgets/TFontChooser.h"

#include <QFontInfo>

#include <algorithm>
#include <cmath>

namespace {

// Qt wants a positive size; a stored 0 or a negative size would be refused.
int positiveSize(std::int32_t size)
{
    return static_cast<int>(std::clamp<std::int64_t>(std::abs(std::int64_t(size)), 1, 100000));
}

std::int32_t styleBits(bool bold, bool italic, bool underline, bool strikeOut)
{
    return (bold ? TWordFont::Bold : 0) | (italic ? TWordFont::Italic : 0) |
           (underline ? TWordFont::Underline : 0) | (strikeOut ? TWordFont::StrikeOut : 0);
}

} // namespace

QFont TFontDialog::toQFont(const TWordFont &wordFont)
{
    QFont result(wordFont.name);
    // Sizes are points at 96 pixels per inch, which is what one device-independent
    // pixel stands for; the screen's own scaling is applied on top.
    const long pixels = std::lround(std::abs(double(wordFont.size)) * 96.0 / 72.0);
    result.setPixelSize(static_cast<int>(std::max(1L, std::min(pixels, 100000L))));
    result.setBold((wordFont.style & TWordFont::Bold) != 0);
    result.setItalic((wordFont.style & TWordFont::Italic) != 0);
    result.setUnderline((wordFont.style & TWordFont::Underline) != 0);
    result.setStrikeOut((wordFont.style & TWordFont::StrikeOut) != 0);
    return result;
}

QFont TFontDialog::toChooserFont(const TWordFont &wordFont)
{
    // The chooser lists installed faces and their styles only, and on its own it
    // would fall back to an unrelated face and to the first style in its list;
    // offering the face and style that are really drawn keeps it on what the user sees.
    const QFontInfo drawn(toQFont(wordFont));
    QFont result(drawn.family());
    result.setStyleName(drawn.styleName());
    result.setPointSize(positiveSize(wordFont.size));
    result.setBold((wordFont.style & TWordFont::Bold) != 0);
    result.setItalic((wordFont.style & TWordFont::Italic) != 0);
    result.setUnderline((wordFont.style & TWordFont::Underline) != 0);
    result.setStrikeOut((wordFont.style & TWordFont::StrikeOut) != 0);
    return result;
}

TWordFont TFontDialog::fromChoice(const TWordFont &current, const QFont &chosen,
                                  const QColor &color)
{
    // What the user left as the chooser showed it stays as it was: the stored
    // face name of a substituted face, and bold and italic drawn by synthesis
    // where the face has no such style.
    const QFont shown = toChooserFont(current);
    const bool sameFamily = chosen.family() == shown.family();
    const bool sameStyle = sameFamily && chosen.styleName() == shown.styleName();

    TWordFont result = current;
    if (!sameFamily)
        result.name = chosen.family();
    const double points =
        chosen.pointSizeF() > 0 ? chosen.pointSizeF() : QFontInfo(chosen).pointSizeF();
    result.size = static_cast<std::int32_t>(std::lround(points));
    const std::int32_t keptStyle = current.style & (TWordFont::Bold | TWordFont::Italic);
    result.style =
        sameStyle
            ? keptStyle | styleBits(false, false, chosen.underline(), chosen.strikeOut())
            : styleBits(chosen.bold(), chosen.italic(), chosen.underline(), chosen.strikeOut());
    result.color = colorValueFromQColor(color);
    return result;
}

bool TFontDialog::execute(QWidget *parent)
{
    TFontChooser chooser(execHook, parent);
    chooser.setCurrentFont(toChooserFont(font));
    chooser.setCurrentColor(colorFromValue(font.color));
    const int result = execHook ? execHook(chooser) : chooser.exec();
    if (result != QDialog::Accepted)
        return false;
    font = fromChoice(font, chooser.currentFont(), chooser.currentColor());
    return true;
}
