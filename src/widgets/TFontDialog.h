#pragma once

#include "core/Appearance.h"

#include <QColor>
#include <QFont>

#include <functional>

class QDialog;
class QWidget;

// Holds the word font and lets the user change it in a modal chooser.
class TFontDialog
{
public:
    TWordFont font;

    // Runs each modal dialog of execute() (the chooser, and the colour chooser it
    // opens); empty: QDialog::exec(). Tests script the dialogs through it.
    std::function<int(QDialog &)> execHook;

    // Shows the chooser with the current word font selected. True when the user
    // confirmed; the font then holds the choice. Cancelling changes nothing.
    bool execute(QWidget *parent);

    // The font to draw with: the face, a pixel height from the size in points, the
    // style bits. The colour is drawn separately.
    static QFont toQFont(const TWordFont &wordFont);
    // The font the chooser starts with: the face and style that are really drawn (a
    // face that is not installed is replaced by its substitute), the size in points,
    // underline and strike-out.
    static QFont toChooserFont(const TWordFont &wordFont);
    // The word font after a confirmed choice: face, size in points (rounded), style
    // bits and colour (plain RGB) of the choice; the character set stays. Face and
    // style left as the chooser showed them keep the current name and bold/italic bits.
    static TWordFont fromChoice(const TWordFont &current, const QFont &chosen, const QColor &color);
};
