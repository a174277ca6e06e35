#include "platform/Display.h"

#include <QGuiApplication>

#include <cstdlib>
#include <xcb/xcb.h>

namespace platform {

void syncDisplay()
{
    const auto *x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11)
        return;
    xcb_connection_t *connection = x11->connection();
    if (!connection)
        return;
    // The server handles requests in order: its answer to a round trip means
    // every earlier request, the last frame included, has been carried out.
    xcb_get_input_focus_reply_t *reply =
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    std::free(reply);
}

} // namespace platform
