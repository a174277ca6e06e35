#include "frmMain/TFontDialog.h"

#include <cmath>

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
