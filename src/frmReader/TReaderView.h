#pragma once

#include "core/ReadingMark.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>

class QAction;
class QActionGroup;
class QMenu;
class QScreen;
class QWidget;
class TConsoleWordView;
class TDrawingSurface;
class TFlashPlace;
class TReaderForm;

// The reader's view ("Leseanzeige"): while it is open, flashes are shown full
// screen in a window of their own, on a screen that does not hold the main
// window where there is one, and the main window's surface becomes the
// therapist's console, showing the word the reader saw last and its mark.
class TReaderView : public QObject
{
    Q_OBJECT

public:
    // Adds its items to the menu; console: the main window's place for flashes.
    TReaderView(QWidget &mainWindow, QMenu &menu, TFlashPlace &console);
    ~TReaderView() override;

    bool isOpen() const { return FOpen; }
    void setOpen(bool open);
    // The place flashes go to while the view is open; nullptr while it is closed.
    TFlashPlace *flashPlace();
    TReaderForm *form() const { return FForm; }
    TConsoleWordView *console() const { return FConsole; }
    QAction *viewAction() const { return mnuReaderView; }
    QMenu *screenMenu() const { return mnuReaderScreen; }

    // The screen chosen for the view, by name; empty: the default.
    QString screenName() const { return FScreenName; }
    void setScreenName(const QString &name);
    // The screen the view opens on: the one chosen while it is there, else one
    // that does not hold the main window, else the main window's.
    QScreen *targetScreen() const;

    // A flash has ended: the console shows its word and mark.
    void flashEnded(const QString &word, std::uint64_t exerciseFlash, TReadingMark mark);
    void flashMarked(std::uint64_t exerciseFlash, TReadingMark mark);
    // A window of the program opened during a flash: a word under it goes.
    void windowOpened(QWidget &window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void viewClicked();
    void showForm();
    void fillScreenMenu();
    void screenChosen(QAction *item);
    void screenRemoved(QScreen *screen);
    // The keys of the main window's menus and buttons, for the reader's window.
    void addMainWindowKeys();
    void addMenuKeys(const QList<QAction *> &items);
    void syncAppearance();

    QWidget &FMainWindow;
    TFlashPlace &FConsolePlace;
    TDrawingSurface &FConsoleSurface;
    QAction *mnuReaderView = nullptr;
    QMenu *mnuReaderScreen = nullptr;
    QActionGroup *FScreenItems = nullptr;
    TReaderForm *FForm = nullptr;
    TConsoleWordView *FConsole = nullptr;
    bool FOpen = false;
    QString FScreenName;
    QPointer<QScreen> FShownOn;
    std::uint64_t FConsoleFlash = 0;
    // The reader's window had the focus when a dialog blocked it: it gets it back.
    bool FRefocus = false;
};
