/*
 * Looks for a modal window from a timer, because exec() blocks its caller while its event loop
 * still delivers timer ticks. The watcher must therefore exist before the command that opens the
 * window.
 */
#include "TModalWatcher.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

TModalWatcher::TModalWatcher(QString expected, std::function<bool(QWidget &)> handle, int timeoutMS)
    : FExpected(std::move(expected)), FHandle(std::move(handle)), FTimeoutMS(timeoutMS)
{
    connect(&FTimer, &QTimer::timeout, this, &TModalWatcher::poll);
    FElapsed.start();
    FTimer.start(10);
}

QString TModalWatcher::failure() const
{
    if (FHandled)
        return QString();
    QString text = QStringLiteral("no modal %1 came within %2 ms").arg(FExpected).arg(FTimeoutMS);
    if (!FOther.isEmpty())
        text += QStringLiteral("; closed %1 instead").arg(FOther);
    return text;
}

void TModalWatcher::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    // For a window it does not want, the handler returns false and polling goes on until the
    // limit.
    if (modal && modal->isVisible() && FHandle(*modal)) {
        FTimer.stop();
        FHandled = true;
        return;
    }
    if (FElapsed.elapsed() < FTimeoutMS)
        return;
    FTimer.stop();
    if (!modal)
        return;
    // Noted before closing, which may destroy the window.
    FOther = QStringLiteral("%1 \"%2\"")
                 .arg(QString::fromLatin1(modal->metaObject()->className()), modal->windowTitle());
    if (auto *dialog = qobject_cast<QDialog *>(modal))
        dialog->reject();
    else
        modal->close();
}
