#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QWidget;

// Waits for the modal window that a command opens with exec() and hands it to a
// script that closes it. On a busy machine the window may come late, so it is
// looked for again every few milliseconds. When it has not come within the time
// limit, the watcher closes whatever modal window is open instead, so that exec()
// returns at once rather than after the test's time-out, and failure() says why.
class TModalWatcher : public QObject
{
public:
    // `handle` gets each visible modal window and returns true once it has handled
    // (and closed) the one it waits for, which `expected` names in the failure.
    TModalWatcher(QString expected, std::function<bool(QWidget &)> handle, int timeoutMS = 5000);

    bool handled() const { return FHandled; }
    // Empty while nothing went wrong.
    QString failure() const;

private:
    void poll();

    QString FExpected;
    std::function<bool(QWidget &)> FHandle;
    int FTimeoutMS;
    QTimer FTimer;
    QElapsedTimer FElapsed;
    bool FHandled = false;
    QString FOther;
};

// Waits for a modal window of the class TWindow.
template <typename TWindow> class TModalWindowWatcher : public TModalWatcher
{
public:
    explicit TModalWindowWatcher(std::function<void(TWindow &)> handle, int timeoutMS = 5000)
        : TModalWatcher(
              QString::fromLatin1(TWindow::staticMetaObject.className()),
              [handle = std::move(handle)](QWidget &widget) {
                  auto *window = qobject_cast<TWindow *>(&widget);
                  if (!window)
                      return false;
                  handle(*window);
                  return true;
              },
              timeoutMS)
    {
    }
};
