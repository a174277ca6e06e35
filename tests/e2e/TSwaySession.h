#pragma once

#include "TDesktop.h"
#include "TXSession.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A compositing desktop whose picture can be read: sway with its X11 backend
// inside a private Xvfb (TXSession). sway shows its output in a window of that
// server at each of the server's Present frames, so the frame buffer holds what
// a monitor would show, refresh by refresh. The program is an X client of the
// Xwayland server that sway starts; sway tiles its window over the whole output.
// Keys go to Xvfb with the pointer over sway's window, which passes them on.
//
// sway refuses to run as root: then it and the program run as user nobody. Every
// process it started ends with the object.
class TSwaySession : public TDesktop
{
public:
    TSwaySession() = default;
    ~TSwaySession() override;
    TSwaySession(const TSwaySession &) = delete;
    TSwaySession &operator=(const TSwaySession &) = delete;

    // Whether sway and Xwayland are installed; the reason in missing if not.
    static bool available(QString &missing);
    // False with the reason in error (and sway's own messages). With more than
    // one output, each is a window of width × height on Xvfb, side by side from
    // the left (X11-1, X11-2, ...), all shown at Xvfb's refreshes.
    bool start(int width, int height, QString &error, int outputs = 1);

    // Xwayland's X display and sway's Wayland socket (a full path).
    QString xwaylandDisplay() const { return FXwaylandDisplay; }
    QString waylandDisplay() const { return FWaylandDisplay; }
    // Runs swaymsg with these arguments; its standard output.
    QString swaymsg(const QStringList &arguments, bool *ok = nullptr) const;
    // What sway wrote to its error output so far.
    QString log() const;

    const TXSession &screen() const override { return FScreen; }
    QProcessEnvironment programEnvironment() const override;
    QString programUser() const override { return FUser; }
    // The window's id is sway's container id.
    QString waitForWindow(const QString &title, int timeoutMs = 20000) const override;
    QRect windowGeometry(const QString &window) const override;
    void focus(const QString &window) const override;

private:
    bool waitForEnvironment(int timeoutMs, QString &error);
    // Moves the outputs' windows beside one another (they all start at 0,0).
    bool placeOutputs(int width, int outputs, QString &error);
    void end();

    TXSession FScreen;
    QTemporaryDir FRuntime;
    QProcess FSway;
    QString FUser;
    QString FXwaylandDisplay;
    QString FWaylandDisplay;
    QString FSwaySocket;
    mutable QByteArray FLog;
};
