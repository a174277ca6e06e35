#pragma once

namespace platform {

// Returns once the display server has carried out every drawing request sent so
// far, so that what was painted is really on the screen. Does nothing where
// there is no display server to wait for.
void syncDisplay();

} // namespace platform
