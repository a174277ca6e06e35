#pragma once

#include <QString>

#include <cstdlib>
#include <xcb/present.h>
#include <xcb/xcb.h>

// A connection of the benchmark's own to the X server, with the Present extension
// ready for use; nullptr with the reason in error when there is none. The caller
// disconnects it.
inline xcb_connection_t *openPresentConnection(const QString &display, QString &error)
{
    xcb_connection_t *connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        error = QStringLiteral("cannot connect to display %1").arg(display);
        return nullptr;
    }
    const xcb_query_extension_reply_t *present =
        xcb_get_extension_data(connection, &xcb_present_id);
    if (!present || !present->present) {
        xcb_disconnect(connection);
        error = QStringLiteral("the X server has no Present extension");
        return nullptr;
    }
    std::free(xcb_present_query_version_reply(
        connection,
        xcb_present_query_version(connection, XCB_PRESENT_MAJOR_VERSION, XCB_PRESENT_MINOR_VERSION),
        nullptr));
    return connection;
}
