/*
 * Holds the X11 presenter's pixel checks and uploads, its clock conversions, and a one-pixel
 * present that gives a compositor something to draw. The checks come first throughout:
 * windowTakesImages() settles the depth that uploadImage() then needs, and both work on the
 * connection of the shared channel. keepCompositorDrawing() also asks the channel for the current
 * refresh and the latest one already targeted, so that it stays clear of frames still waiting.
 */
#include "platform/FramePresenter.h"

#include "platform/FrameClock.h"
#include "platform/Platform.h"
#include "platform/PresentChannelLinux.h"

namespace platform {

namespace present {

bool windowTakesImages(xcb_connection_t *connection, xcb_window_t window, std::uint8_t &depth)
{
    xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), nullptr);
    if (!attributes)
        return false;
    // Callers pass depth as 0 and use the value found here for their pixmaps.
    const xcb_visualtype_t *visual = findVisual(connection, attributes->visual, depth);
    std::free(attributes);
    // The images hold one byte per colour at fixed places, so a window with other masks would show
    // wrong colours.
    if (!visual || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR || visual->red_mask != 0xFF0000u ||
        visual->green_mask != 0xFF00u || visual->blue_mask != 0xFFu || (depth != 24 && depth != 32))
        return false;
    const xcb_setup_t *setup = xcb_get_setup(connection);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    // The first format listed for this depth decides. Pixels packed into 3 bytes are refused,
    // since the uploaded rows use 4.
    for (auto format = xcb_setup_pixmap_formats_iterator(setup); format.rem;
         xcb_format_next(&format))
        if (format.data->depth == depth)
            return format.data->bits_per_pixel == 32;
    return false;
}

// The pixmap belongs to the caller. The requests are not flushed here, so the caller has to see to
// that.
xcb_pixmap_t uploadImage(xcb_connection_t *connection, xcb_window_t window, std::uint8_t depth,
                         const QImage &image)
{
    const QImage pixels = image.convertToFormat(depth == 32 ? QImage::Format_ARGB32_Premultiplied
                                                            : QImage::Format_RGB32);
    const xcb_pixmap_t pixmap = xcb_generate_id(connection);
    xcb_create_pixmap(connection, depth, pixmap, window, std::uint16_t(pixels.width()),
                      std::uint16_t(pixels.height()));
    const xcb_gcontext_t context = xcb_generate_id(connection);
    xcb_create_gc(connection, context, pixmap, 0, nullptr);
    // A request may carry only so many bytes: send the rows in bands.
    const std::uint32_t maxBytes = xcb_get_maximum_request_length(connection) * 4u - 64u;
    // If 262076 bytes fit and a row of 2560 pixels takes 10240, a band has 25 rows. A row larger
    // than the limit still gives 1, so the loop ends.
    const int rowsPerBand =
        std::max(1, int(maxBytes / std::uint32_t(std::max<qsizetype>(pixels.bytesPerLine(), 1))));
    for (int row = 0; row < pixels.height(); row += rowsPerBand) {
        const int rows = std::min(rowsPerBand, pixels.height() - row);
        xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, context,
                      std::uint16_t(pixels.width()), std::uint16_t(rows), 0, std::int16_t(row), 0,
                      depth, std::uint32_t(pixels.bytesPerLine() * rows),
                      pixels.constScanLine(row));
    }
    xcb_free_gc(connection, context);
    return pixmap;
}

} // namespace present

using present::TPresentChannel;
using present::uploadImage;
using present::windowId;
using present::windowTakesImages;

// Microseconds on the performance counter's clock: at 1'000'000'000 counts per second, 2'500'000
// counts become 2500.
std::int64_t displayClockNow()
{
    return frames::rescale(performanceCounter(), 1'000'000, performanceFrequency());
}

// The reverse of displayClockNow(): 2500 microseconds become 2'500'000 counts at that frequency.
std::int64_t counterFromDisplayClock(std::int64_t microseconds)
{
    return frames::rescale(microseconds, performanceFrequency(), 1'000'000);
}

// Returns the first obstacle found, or an empty text if there is none. A null window skips the
// pixel format check.
QString framePresentUnavailableReason(QWindow *window)
{
    if (!qtConnection())
        return QStringLiteral("Nicht verfügbar: Bildsynchrones Anzeigen braucht das "
                              "X-Window-System (oder Xwayland).");
    TPresentChannel *channel = TPresentChannel::instance();
    if (!channel)
        return QStringLiteral("Nicht verfügbar: Der Anzeigeserver kann Bilder nicht im Takt "
                              "der Bildwiederholung zeigen (keine Present-Erweiterung).");
    std::uint8_t depth = 0;
    if (window && !windowTakesImages(channel->connection(), windowId(window), depth))
        return QStringLiteral("Nicht verfügbar: Das Pixelformat des Fensters wird nicht "
                              "unterstützt.");
    return {};
}

// Returns true when the present was handed over, not when it was shown. Unless the server is
// Xwayland, the window must be watched at the time, because composited() otherwise answers false.
bool keepCompositorDrawing(QWindow *window, const TUnchangedPixel &pixel)
{
    TPresentChannel *channel = TPresentChannel::instance();
    const xcb_window_t id = windowId(window);
    std::uint8_t depth = 0;
    if (!channel || !id || !windowTakesImages(channel->connection(), id, depth) ||
        !channel->composited(id))
        return false;
    // A present for a refresh replaces a frame waiting for that refresh.
    const std::optional<TFrameStamp> now = channel->currentRefresh(id);
    // With the current refresh at 500, a frame targeted at 501 or later stops the call; a latest
    // target of 500 lets the pixel go to 501.
    if (!now || channel->lastTarget(id) > std::uint64_t(now->refresh))
        return false;
    // The server keeps the pixmap until the present is done.
    QImage image(1, 1, QImage::Format_RGB32);
    image.fill(pixel.colour);
    xcb_connection_t *connection = channel->connection();
    const xcb_pixmap_t pixmap = uploadImage(connection, id, depth, image);
    // Serial 0 because no one waits for the report; readEvents() discards it. No region is given,
    // so the whole pixmap, a single pixel, is drawn at the position.
    xcb_present_pixmap(connection, id, pixmap, 0, 0, 0, std::int16_t(pixel.position.x()),
                       std::int16_t(pixel.position.y()), 0, 0, 0, XCB_PRESENT_OPTION_NONE,
                       std::uint64_t(now->refresh) + 1, 0, 0, 0, nullptr);
    xcb_free_pixmap(connection, pixmap);
    xcb_flush(connection);
    return true;
}

} // namespace platform
