#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>

#include <functional>

class QFontDialog;
class QHBoxLayout;
class QLineEdit;
class QPushButton;

// The word-font chooser: face, style, size, underline and strike-out from Qt's
// font widget, plus the font colour, which Qt's font dialog does not offer.
class TFontChooser : public QDialog
{
    Q_OBJECT

public:
    // runDialog shows a nested dialog (the colour chooser) modally; empty: exec().
    explicit TFontChooser(std::function<int(QDialog &)> runDialog, QWidget *parent = nullptr);

    void setCurrentFont(const QFont &font);
    QFont currentFont() const;
    void setCurrentColor(const QColor &color);
    QColor currentColor() const { return FColor; }

private:
    void placeColorRow(QHBoxLayout *colorRow);
    void btnColorClick();
    void showColor();

    std::function<int(QDialog &)> FRunDialog;
    QFontDialog *FFontWidget = nullptr;
    QPushButton *btnColor = nullptr;
    QLineEdit *FSample = nullptr;
    QColor FColor = Qt::black;
};
