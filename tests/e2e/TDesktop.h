#pragma once

#include <QProcessEnvironment>
#include <QRect>
#include <QString>

class TXSession;

// Where the program runs, seen from outside: an Xvfb server whose frame buffer
// and Present clock show what a monitor would, and which takes the keys. On a
// plain X server the program is its client; on a compositing desktop the
// compositor runs inside that server and the program is a client of the
// compositor.
class TDesktop
{
public:
    virtual ~TDesktop() = default;

    // The server whose frame buffer shows the picture and which takes the keys.
    virtual const TXSession &screen() const = 0;
    // The environment the program starts with.
    virtual QProcessEnvironment programEnvironment() const = 0;
    // The user the program must run as (login name); empty: the caller's own.
    virtual QString programUser() const { return {}; }
    // Waits for a visible window with exactly this title; an id for the calls
    // below, or empty.
    virtual QString waitForWindow(const QString &title, int timeoutMs = 20000) const = 0;
    // Position and size of that window on the screen.
    virtual QRect windowGeometry(const QString &window) const = 0;
    // Gives the window the keyboard focus.
    virtual void focus(const QString &window) const = 0;
};
