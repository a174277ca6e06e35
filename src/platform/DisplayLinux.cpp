/*
 * Talks to the X server over the toolkit's own connection to wait for drawing, to fill areas
 * directly and to notice when a window gets covered. A fill first looks up how the window's visual
 * encodes colours, then computes the pixel value itself and sends the rectangles without waiting
 * for an answer. The cover watch selects visibility events on its window and picks them out of the
 * toolkit's event stream. Without an X connection, each of these does nothing or reports false.
 */
#include "platform/Display.h"
#include "platform/XcbLinux.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>
#include <xcb/xcb.h>

namespace platform {

// Null when there is no application object yet or the toolkit does not run on X11. The connection
// belongs to Qt, so callers must not close it.
xcb_connection_t *qtConnection()
{
    const auto *x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Searches each depth of each screen for the visual id. The result points into the connection's
// setup data and must not be freed; depth is written only when a visual is found.
const xcb_visualtype_t *findVisual(xcb_connection_t *connection, xcb_visualid_t id,
                                   std::uint8_t &depth)
{
    for (auto screen = xcb_setup_roots_iterator(xcb_get_setup(connection)); screen.rem;
         xcb_screen_next(&screen))
        for (auto depths = xcb_screen_allowed_depths_iterator(screen.data); depths.rem;
             xcb_depth_next(&depths))
            for (auto visual = xcb_depth_visuals_iterator(depths.data); visual.rem;
                 xcb_visualtype_next(&visual))
                if (visual.data->visual_id == id) {
                    depth = depths.data->depth;
                    return visual.data;
                }
    return nullptr;
}

namespace {

// How a window turns a colour into a pixel value, and a graphics context to fill
// it with; looked up once per window.
struct TFillTarget
{
    xcb_window_t window = 0;
    xcb_gcontext_t context = 0;
    std::uint32_t redMask = 0;
    std::uint32_t greenMask = 0;
    std::uint32_t blueMask = 0;
    std::uint32_t alphaBits = 0;
};

// Makes target describe the window, asking the server only when the window differs from the last
// one. The result is false when pixel values cannot be computed for it.
bool prepareTarget(xcb_connection_t *connection, xcb_window_t window, TFillTarget &target)
{
    // A failed lookup is remembered too: the window is recorded before the checks, and the red
    // mask then stays 0.
    if (target.window == window)
        return target.redMask != 0;
    // The old context has to go before the reset below clears its id.
    if (target.context)
        xcb_free_gc(connection, target.context);
    target = TFillTarget{};
    target.window = window;
    xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), nullptr);
    if (!attributes)
        return false;
    std::uint8_t depth = 0;
    const xcb_visualtype_t *visual = findVisual(connection, attributes->visual, depth);
    std::free(attributes);
    // Only direct colour values can be computed without asking the server.
    if (!visual || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR)
        return false;
    target.redMask = visual->red_mask;
    target.greenMask = visual->green_mask;
    target.blueMask = visual->blue_mask;
    // Shifting a 32-bit value by 32 is undefined, hence the separate case. At depth 32 with colour
    // masks covering the low 24 bits, alphaBits becomes 0xFF000000, which makes the fill opaque;
    // at depth 24 it becomes 0.
    const std::uint32_t allBits = depth >= 32 ? 0xFFFFFFFFu : (1u << depth) - 1;
    target.alphaBits = allBits & ~(target.redMask | target.greenMask | target.blueMask);
    target.context = xcb_generate_id(connection);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(connection, target.context, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    return true;
}

// Scales a value of 0 to 255 to the width of the mask and moves it into place. With mask 0xF800
// the shift is 11 and the mask shrinks to 31, so 128 gives 128 × 31 / 255 = 15, placed as 0x7800.
std::uint32_t channel(int value, std::uint32_t mask)
{
    int shift = 0;
    while (mask && !(mask & 1u)) {
        mask >>= 1;
        ++shift;
    }
    return (std::uint32_t(value) * mask / 255u) << shift;
}

} // namespace

void syncDisplay()
{
    xcb_connection_t *connection = qtConnection();
    if (!connection)
        return;
    // The server handles requests in order: its answer to a round trip means
    // every earlier request, the last frame included, has been carried out.
    xcb_get_input_focus_reply_t *reply =
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    // Only the arrival of the reply matters, not its content; freeing null after a failed request
    // is harmless.
    std::free(reply);
}

bool fillOnScreen(QWindow *window, const QRegion &area, const QColor &color)
{
    xcb_connection_t *connection = qtConnection();
    if (!connection || !window || area.isEmpty())
        return false;
    // Holds one window at a time: calls that alternate between windows repeat the lookup, which
    // waits for the server.
    static TFillTarget target;
    if (!prepareTarget(connection, xcb_window_t(window->winId()), target))
        return false;
    const std::uint32_t pixel = channel(color.red(), target.redMask) |
                                channel(color.green(), target.greenMask) |
                                channel(color.blue(), target.blueMask) | target.alphaBits;
    xcb_change_gc(connection, target.context, XCB_GC_FOREGROUND, &pixel);
    // The window's own pixels may be finer than the toolkit's: round outwards.
    const qreal ratio = window->devicePixelRatio();
    std::vector<xcb_rectangle_t> rectangles;
    for (const QRect &rect : area) {
        // At a ratio of 1.5, a rectangle from x = 1 with width 3 covers 1.5 to 6 and becomes x = 1
        // with width 5, so no edge pixel is left out.
        const QRect scaled =
            QRectF(QPointF(rect.topLeft()) * ratio, QSizeF(rect.size()) * ratio).toAlignedRect();
        rectangles.push_back({std::int16_t(scaled.x()), std::int16_t(scaled.y()),
                              std::uint16_t(scaled.width()), std::uint16_t(scaled.height())});
    }
    xcb_poly_fill_rectangle(connection, target.window, target.context,
                            std::uint32_t(rectangles.size()), rectangles.data());
    // Requests wait in a local buffer until flushed; without this the fill could appear much
    // later.
    xcb_flush(connection);
    return true;
}

// Reads the server's visibility reports from the toolkit's events; the toolkit
// itself does not ask for them, so the watch adds them to what the window selects.
struct TCoverWatch::TData : QAbstractNativeEventFilter
{
    xcb_window_t window = 0;
    std::function<void()> covered;

    // Returns false on every path, so the toolkit still handles each event itself, including those
    // reported here.
    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        // The message may be read as an XCB event only when the type says so.
        if (type != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // The top bit marks events sent by another client and is not part of the event's type.
        if ((event->response_type & 0x7F) != XCB_VISIBILITY_NOTIFY)
            return false;
        const auto *visibility = reinterpret_cast<const xcb_visibility_notify_event_t *>(event);
        // Partly and fully obscured both count as covered.
        if (visibility->window == window && visibility->state != XCB_VISIBILITY_UNOBSCURED)
            covered();
        return false;
    }
};

// The filter is installed last, so if the connection, the window or its attributes are missing,
// the watch stays idle and covered is never called.
TCoverWatch::TCoverWatch(QWindow *window, std::function<void()> covered)
    : d(std::make_unique<TData>())
{
    xcb_connection_t *connection = qtConnection();
    if (!connection || !window)
        return;
    d->window = xcb_window_t(window->winId());
    d->covered = std::move(covered);
    xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, d->window), nullptr);
    if (!attributes)
        return;
    // Setting the mask replaces this client's whole selection on the window, so the toolkit's own
    // events must be kept in it.
    const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
    std::free(attributes);
    xcb_change_window_attributes(connection, d->window, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    QCoreApplication::instance()->installNativeEventFilter(d.get());
}

// The filter is taken out before its data is freed; the application object may already be gone at
// shutdown.
TCoverWatch::~TCoverWatch()
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeNativeEventFilter(d.get());
}

} // namespace platform
