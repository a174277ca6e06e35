#pragma once

#include "flash/TDrawingSurface.h"

#include <QImage>
#include <QWidget>

// A small picture of the surface the words are flashed on, drawn by a surface
// of the same size, font and colours as the real one, so that it shows a word
// exactly as a flash would (its syllable colours, a long word shrunk or cut),
// only scaled down.
class TPresentationPreview : public QWidget
{
    Q_OBJECT

public:
    // surface: the real surface, whose size, font and colours are copied now.
    explicit TPresentationPreview(const TDrawingSurface &surface, QWidget *parent = nullptr);

    void setWord(const QString &word);
    QString word() const { return FWord; }
    void setWordStyle(const TDrawingSurface::TWordStyle &style);
    // The whole surface at its real size with the word on it, as the preview shows it.
    QImage picture() const { return FPicture; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void render();

    TDrawingSurface FSurface;
    QString FWord;
    QImage FPicture;
};
