#pragma once

#include "core/Appearance.h"

#include <QFont>

class QWidget;

// Holds the word font between runs of the font chooser.
class TFontDialog
{
public:
    TWordFont font;

    // The font to draw with: the face, a pixel height from the size in points, the
    // style bits. The colour is drawn separately.
    static QFont toQFont(const TWordFont &wordFont);
};
