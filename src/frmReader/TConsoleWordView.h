#pragma once

#include "core/ReadingMark.h"

#include <QWidget>

class TDrawingSurface;

// The therapist's view of the reading while the reader has a screen of their own:
// over the main window's surface, under its buttons, the word the reader saw
// last, plainly and untimed, in the surface's font and colours, and its mark
// beneath in small grey type.
class TConsoleWordView : public QWidget
{
    Q_OBJECT

public:
    explicit TConsoleWordView(TDrawingSurface &surface);

    void showWord(const QString &word, TReadingMark mark);
    void setMark(TReadingMark mark);
    QString word() const { return FWord; }
    // "richtig", "falsch", or empty while unmarked.
    QString markText() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    TDrawingSurface &FSurface;
    QString FWord;
    TReadingMark FMark = TReadingMark::None;
};
