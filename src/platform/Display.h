#pragma once

#include <QColor>
#include <QRegion>
#include <QWindow>

namespace platform {

// Returns once the display server has carried out every drawing request sent so
// far, so that what was painted is really on the screen. Does nothing where
// there is no display server to wait for.
void syncDisplay();

// Fills the area (in the window's own pixels) with the colour on the screen at
// once, past the toolkit's painting, and sends the request off without waiting.
// False where that cannot be done; the toolkit's next paint shows the same.
bool fillOnScreen(QWindow *window, const QRegion &area, const QColor &color);

} // namespace platform
