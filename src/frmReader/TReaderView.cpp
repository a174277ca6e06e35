#include "frmReader/TReaderView.h"

#include "flash/TDrawingSurface.h"
#include "flash/TFlashPlace.h"
#include "frmReader/TConsoleWordView.h"
#include "frmReader/TReaderForm.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QWidget>

TReaderView::TReaderView(QWidget &mainWindow, QMenu &menu, TFlashPlace &console)
    : QObject(&mainWindow), FMainWindow(mainWindow), FConsolePlace(console),
      FConsoleSurface(console.surface())
{
    menu.addSeparator();
    mnuReaderView = menu.addAction(QStringLiteral("Les&eanzeige"));
    mnuReaderView->setObjectName(QStringLiteral("mnuReaderView"));
    mnuReaderView->setCheckable(true);
    mnuReaderView->setShortcut(QKeySequence(Qt::Key_F11));
    connect(mnuReaderView, &QAction::triggered, this, &TReaderView::viewClicked);

    mnuReaderScreen = menu.addMenu(QStringLiteral("B&ildschirm für die Leseanzeige"));
    mnuReaderScreen->setObjectName(QStringLiteral("mnuReaderScreen"));
    FScreenItems = new QActionGroup(this);
    FScreenItems->setExclusive(true);
    connect(FScreenItems, &QActionGroup::triggered, this, &TReaderView::screenChosen);
    connect(mnuReaderScreen, &QMenu::aboutToShow, this, &TReaderView::fillScreenMenu);
    // Listed only where there is a choice.
    const auto screensChanged = [this] {
        mnuReaderScreen->menuAction()->setVisible(QGuiApplication::screens().size() > 1);
        fillScreenMenu();
    };
    connect(qApp, &QGuiApplication::screenAdded, this, screensChanged);
    connect(qApp, &QGuiApplication::screenRemoved, this, &TReaderView::screenRemoved);
    connect(qApp, &QGuiApplication::screenRemoved, this, screensChanged, Qt::QueuedConnection);
    screensChanged();
}

TReaderView::~TReaderView() = default;

void TReaderView::viewClicked()
{
    setOpen(mnuReaderView->isChecked());
}

void TReaderView::setOpen(bool open)
{
    mnuReaderView->setChecked(open);
    if (open == FOpen)
        return;
    FOpen = open;
    if (!open) {
        // A word on the reader's screen goes at once; its flash is cut short there.
        FForm->place().blank();
        FForm->hide();
        FConsole->hide();
        FShownOn = nullptr;
        FMainWindow.activateWindow();
        return;
    }
    if (!FForm) {
        FForm = new TReaderForm(&FMainWindow);
        connect(FForm, &TReaderForm::endRequested, this, [this] { setOpen(false); });
        FForm->installEventFilter(this);
        addMainWindowKeys();
        FConsole = new TConsoleWordView(FConsoleSurface);
    }
    // A word on the main window's surface goes first: the console covers it.
    FConsolePlace.blank();
    syncAppearance();
    FConsole->showWord(QString(), TReadingMark::None);
    FConsole->show();
    showForm();
}

void TReaderView::showForm()
{
    FShownOn = targetScreen();
    FForm->showOn(FShownOn, FShownOn && FShownOn != FMainWindow.screen());
}

TFlashPlace *TReaderView::flashPlace()
{
    if (!FOpen)
        return nullptr;
    syncAppearance();
    return &FForm->place();
}

void TReaderView::syncAppearance()
{
    // The reader sees the word as the main window would show it.
    TDrawingSurface &reader = FForm->surface();
    if (reader.canvasFont() != FConsoleSurface.canvasFont())
        reader.setCanvasFont(FConsoleSurface.canvasFont());
    reader.setCanvasTextColor(FConsoleSurface.canvasTextColor());
    if (reader.brushColor() != FConsoleSurface.brushColor())
        reader.setBrushColor(FConsoleSurface.brushColor());
    reader.setWordStyle(FConsoleSurface.wordStyle());
    if (reader.windowColor() != FConsoleSurface.windowColor())
        reader.setWindowColor(FConsoleSurface.windowColor());
}

void TReaderView::setScreenName(const QString &name)
{
    FScreenName = name;
}

QScreen *TReaderView::targetScreen() const
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (!FScreenName.isEmpty())
        for (QScreen *screen : screens)
            if (screen->name() == FScreenName)
                return screen;
    // A remembered screen that is gone: the default, without a word.
    QScreen *mainScreen = FMainWindow.screen();
    for (QScreen *screen : screens)
        if (screen != mainScreen)
            return screen;
    return mainScreen;
}

void TReaderView::fillScreenMenu()
{
    mnuReaderScreen->clear();
    for (QAction *item : FScreenItems->actions())
        FScreenItems->removeAction(item);
    const QScreen *target = targetScreen();
    for (QScreen *screen : QGuiApplication::screens()) {
        const QRect geometry = screen->geometry();
        QAction *item = mnuReaderScreen->addAction(QStringLiteral("%1 (%2 × %3)")
                                                       .arg(screen->name())
                                                       .arg(geometry.width())
                                                       .arg(geometry.height()));
        item->setCheckable(true);
        item->setChecked(screen == target);
        item->setData(screen->name());
        FScreenItems->addAction(item);
    }
}

void TReaderView::screenChosen(QAction *item)
{
    FScreenName = item->data().toString();
    if (FOpen && targetScreen() != FShownOn) {
        FForm->place().blank();
        showForm();
    }
}

void TReaderView::screenRemoved(QScreen *screen)
{
    // The reader's screen went away (unplugged): the view ends, and the therapist
    // opens it again where it should be.
    if (FOpen && (screen == FShownOn || !FShownOn))
        setOpen(false);
}

void TReaderView::addMenuKeys(const QList<QAction *> &items)
{
    for (QAction *item : items) {
        if (item->menu())
            addMenuKeys(item->menu()->actions());
        else if (!item->shortcuts().isEmpty())
            FForm->addAction(item);
    }
}

void TReaderView::addMainWindowKeys()
{
    // The menus' commands only: a dialog kept hidden in the main window (the
    // word list's file chooser) has actions with keys of its own.
    if (const auto *menuBar =
            FMainWindow.findChild<QMenuBar *>(QString(), Qt::FindDirectChildrenOnly))
        addMenuKeys(menuBar->actions());
    // The buttons' access keys (Alt+A, Alt+N, Alt+Z) press them as in the main window.
    for (QAbstractButton *button : FMainWindow.findChildren<QAbstractButton *>()) {
        const QKeySequence key = QKeySequence::mnemonic(button->text());
        if (key.isEmpty() || button->window() != &FMainWindow)
            continue;
        auto *press = new QAction(FForm);
        press->setShortcut(key);
        connect(press, &QAction::triggered, button, [button] {
            if (button->isEnabled() && button->isVisible())
                button->animateClick();
        });
        FForm->addAction(press);
    }
}

void TReaderView::flashEnded(const QString &word, std::uint64_t exerciseFlash, TReadingMark mark)
{
    if (!FOpen)
        return;
    FConsoleFlash = exerciseFlash;
    FConsole->showWord(word, mark);
}

void TReaderView::flashMarked(std::uint64_t exerciseFlash, TReadingMark mark)
{
    if (FOpen && exerciseFlash == FConsoleFlash)
        FConsole->setMark(mark);
}

void TReaderView::windowOpened(QWidget &window)
{
    if (!FOpen || &window == FForm || !FForm->place().showingWord())
        return;
    if (window.frameGeometry().intersects(FForm->frameGeometry()))
        FForm->place().blank();
}

bool TReaderView::eventFilter(QObject *watched, QEvent *event)
{
    // A question or message over the view leaves the focus with the reader's
    // window when it closes.
    if (watched == FForm && event->type() == QEvent::WindowBlocked)
        FRefocus = FOpen && FForm->isActiveWindow();
    else if (watched == FForm && event->type() == QEvent::WindowUnblocked && FRefocus) {
        FRefocus = false;
        // After the window system has given the focus back to the dialog's parent.
        QTimer::singleShot(0, this, [this] {
            if (FOpen) {
                FForm->raise();
                FForm->activateWindow();
            }
        });
    }
    return QObject::eventFilter(watched, event);
}
