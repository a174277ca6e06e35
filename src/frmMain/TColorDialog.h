#pragma once

#include "core/Appearance.h"

#include <QColor>
#include <QString>
#include <QStringList>

// Holds the background colour between runs of the colour chooser.
class TColorDialog
{
public:
    TColorDialog();

    QString title;
    std::uint32_t color = colors::clBtnFace;
    // Entries "ColorA=000000" .. "ColorT=A4A0A0"; A to P fill the chooser's slots.
    QStringList customColors;
};

// The colour to paint with; system colours are taken from the application palette.
QColor colorFromValue(std::uint32_t value);
