#pragma once

#include <QWidget>

#include <memory>

class QScreen;
class TDrawingSurface;
class TFlashPlace;

// The reader's window: nothing but a drawing surface in the background colour,
// full screen, without a pointer over it. Flashes are shown on its place while it
// is open; the keys of the main window work here too (its actions are added).
class TReaderForm : public QWidget
{
    Q_OBJECT

public:
    explicit TReaderForm(QWidget *mainWindow);
    ~TReaderForm() override;

    TDrawingSurface &surface() const { return *FSurface; }
    TFlashPlace &place() const { return *FPlace; }

    // Shows the window full screen on that screen, or moves it there. On a screen
    // of its own the window system is asked for no placement: a window manager
    // or compositor would put a new window beside the focused one, on the
    // therapist's screen. On the main window's screen it is an ordinary
    // full-screen window, so that questions and messages come over it.
    void showOn(QScreen *screen, bool screenOfItsOwn);

signals:
    // Esc, or the window was closed.
    void endRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    TDrawingSurface *FSurface = nullptr;
    TFlashPlace *FPlace = nullptr;
};
