#pragma once

#include "core/Appearance.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QWidget;

// Holds the background colour and lets the user change it in a modal chooser.
class TColorDialog
{
public:
    TColorDialog();

    QString title;
    std::uint32_t color = colors::clBtnFace;
    // Entries "ColorA=000000" .. "ColorT=A4A0A0" (blue, green, red); the letter is
    // the chooser's custom-colour slot, so A to P fill its sixteen slots.
    QStringList customColors;

    // Runs the modal chooser; empty: QDialog::exec(). Tests script it through this.
    std::function<int(QDialog &)> execHook;

    // Shows the chooser with the current colour preselected and the custom colours
    // from the list. True when the user confirmed: the colour is then the chosen
    // plain RGB value and the sixteen slots are written back to entries A to P.
    // Cancelling changes nothing.
    bool execute(QWidget *parent);
};

// The colour to paint with; system colours are taken from the application palette.
QColor colorFromValue(std::uint32_t value);
// The plain RGB colour value (blue, green, red) of a colour.
std::uint32_t colorValueFromQColor(const QColor &color);
