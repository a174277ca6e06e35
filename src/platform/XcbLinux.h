#pragma once

// What the X11 parts of the operating-system layer share; included by them only.

#include <cstdint>
#include <xcb/xcb.h>

namespace platform {

// The toolkit's own connection to the X server; nullptr when not running on X11.
xcb_connection_t *qtConnection();

// The visual with this id and its depth; nullptr when the server has none.
const xcb_visualtype_t *findVisual(xcb_connection_t *connection, xcb_visualid_t id,
                                   std::uint8_t &depth);

} // namespace platform
