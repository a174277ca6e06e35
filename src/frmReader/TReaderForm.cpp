#include "frmReader/TReaderForm.h"

#include "flash/TDrawingSurface.h"
#include "flash/TFlashPlace.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

TReaderForm::TReaderForm(QWidget *mainWindow) : QWidget(mainWindow, Qt::Window)
{
    setObjectName(QStringLiteral("frmReader"));
    setWindowTitle(QStringLiteral("Leseanzeige"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FSurface = new TDrawingSurface(this);
    FSurface->setObjectName(QStringLiteral("readerSurface"));
    layout->addWidget(FSurface);
    // The reader sees the word and nothing else.
    setCursor(Qt::BlankCursor);
    FPlace = new TFlashPlace(*FSurface, *this);
    // Nothing else ever changes in this window.
    FPlace->keepCompositorDrawing();
}

TReaderForm::~TReaderForm() = default;

void TReaderForm::showOn(QScreen *screen, bool screenOfItsOwn)
{
    // The kind of window is fixed while it is shown.
    if (bool(windowFlags() & Qt::BypassWindowManagerHint) != screenOfItsOwn) {
        hide();
        setWindowFlag(Qt::BypassWindowManagerHint, screenOfItsOwn);
        setWindowFlag(Qt::FramelessWindowHint, screenOfItsOwn);
    }
    if (screen) {
        if (!windowHandle())
            create();
        windowHandle()->setScreen(screen);
        setGeometry(screen->geometry());
    }
    if (screenOfItsOwn)
        show();
    else
        showFullScreen();
    raise();
    activateWindow();
}

void TReaderForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous()) {
        FPlace->blank();
        FPlace->windowShown();
    }
}

void TReaderForm::closeEvent(QCloseEvent *event)
{
    // The view decides when the window goes; it never goes under a running flash.
    event->ignore();
    emit endRequested();
}

void TReaderForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        emit endRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}
