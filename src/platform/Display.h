#pragma once

#include <QColor>
#include <QRegion>
#include <QWindow>

#include <functional>
#include <memory>

namespace platform {

// Returns once the display server has carried out every drawing request sent so
// far, so that what was painted is really on the screen. Does nothing where
// there is no display server to wait for.
void syncDisplay();

// Fills the area (in the window's own pixels) with the colour on the screen at
// once, past the toolkit's painting, and sends the request off without waiting.
// False where that cannot be done; the toolkit's next paint shows the same.
bool fillOnScreen(QWindow *window, const QRegion &area, const QColor &color);

// Tells whenever the display server reports that another window now covers part
// or all of the window. Without a compositor the server's drawing is the screen,
// so what lies under the other window is no longer seen; through a compositor
// the server never reports it. Does nothing where there is no X server.
class TCoverWatch
{
public:
    TCoverWatch(QWindow *window, std::function<void()> covered);
    ~TCoverWatch();
    TCoverWatch(const TCoverWatch &) = delete;
    TCoverWatch &operator=(const TCoverWatch &) = delete;

private:
    struct TData;
    std::unique_ptr<TData> d;
};

} // namespace platform
