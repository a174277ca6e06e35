/*
 * Shows a word image in a window for a counted number of screen refreshes, and measures the
 * refresh period, both through the X server's Present extension. One process-wide channel hands
 * out serial numbers, drains completion events and keeps their stamps until the asker takes them.
 * A flash uploads both images when constructed; start() queues the word, and repeated calls to
 * finished() read the refresh it appeared at, queue the blank for a later refresh and wait for its
 * report. No thread or callback drives this: clock and flash advance only when called.
 */
#include "platform/FramePresenter.h"

#include "core/FrameTiming.h"
#include "platform/Display.h"
#include "platform/Platform.h"
#include "platform/XcbLinux.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstdlib>
#include <unistd.h>
#include <unordered_map>
#include <vector>
#include <xcb/present.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace platform {

namespace {

std::int64_t nowMicroseconds()
{
    return performanceCounter() * 1'000'000 / performanceFrequency();
}

// The Present events of the program's windows, read from the toolkit's
// connection into a queue of their own (the toolkit never sees them) and kept
// by serial number until the one who asked takes them.
class TPresentChannel
{
public:
    // The channel of the running program; nullptr without an X server that has Present.
    static TPresentChannel *instance()
    {
        // create() runs once and a nullptr result is kept as well, so an unsuitable server is not
        // asked again. The channel is never deleted, and the connection it uses stays the
        // toolkit's.
        static TPresentChannel *channel = create();
        return channel;
    }

    xcb_connection_t *connection() const { return FConnection; }

    // Asks the server to report completed presents of the window.
    void watch(xcb_window_t window)
    {
        // One queue per window is enough, although every flash and every clock start calls this
        // for its window.
        for (const TWatched &watched : FWatched)
            if (watched.window == window)
                return;
        const std::uint32_t eventId = xcb_generate_id(FConnection);
        xcb_present_select_input(FConnection, eventId, window,
                                 XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY);
        // The event id used in the selection ties the window's events to this queue, which
        // readEvents() empties.
        xcb_special_event_t *queue =
            xcb_register_for_special_xge(FConnection, &xcb_present_id, eventId, nullptr);
        FWatched.push_back({window, queue});
    }

    // Distinct serials let several flashes and a clock share the channel without taking each
    // other's reports. After 4294967295 the counter wraps to 0 and the second increment makes it
    // 1.
    std::uint32_t nextSerial()
    {
        // 0 marks presents whose completion nobody waits for.
        if (++FSerial == 0)
            ++FSerial;
        return FSerial;
    }

    // The completion of the present or notification with this serial, once reported.
    std::optional<TFrameStamp> take(std::uint32_t serial)
    {
        // This does not block: it sorts in what has already arrived and then looks the serial up.
        readEvents();
        const auto found = FCompleted.find(serial);
        if (found == FCompleted.end())
            return std::nullopt;
        const TFrameStamp stamp = found->second;
        // A report is handed out once. A second take() of the same serial finds nothing, so the
        // caller has to keep the stamp.
        FCompleted.erase(found);
        return stamp;
    }

    // Blank frames waiting in the server for their refresh, of every flash running.
    struct TPendingBlank
    {
        // A key for comparison only; it is never dereferenced.
        const void *owner;
        xcb_window_t window;
        std::uint64_t refresh;
    };
    // Shared by all flashes, so that a word shown inside another one can find the blank that would
    // cover it.
    std::vector<TPendingBlank> pendingBlanks;
    // The flashes that exist now.
    std::vector<TPresentedFlash *> flashes;

    void dropPendingBlanks(const void *owner)
    {
        std::erase_if(pendingBlanks,
                      [owner](const TPendingBlank &blank) { return blank.owner == owner; });
    }

private:
    struct TWatched
    {
        xcb_window_t window;
        xcb_special_event_t *queue;
    };

    static TPresentChannel *create()
    {
        xcb_connection_t *connection = qtConnection();
        if (!connection)
            return nullptr;
        for (xcb_extension_t *extension : {&xcb_present_id, &xcb_xfixes_id}) {
            // xcb caches this data and owns it, so it is not freed, unlike the replies below.
            const xcb_query_extension_reply_t *data = xcb_get_extension_data(connection, extension);
            if (!data || !data->present)
                return nullptr;
        }
        // Both extensions want their version asked before first use.
        std::free(xcb_present_query_version_reply(
            connection, xcb_present_query_version(connection, 1, 0), nullptr));
        // Region objects, which limit each present to the changed pixels, exist from XFixes
        // version 2 on. A failed query gives a null reply and counts as too old.
        xcb_xfixes_query_version_reply_t *xfixes = xcb_xfixes_query_version_reply(
            connection, xcb_xfixes_query_version(connection, 2, 0), nullptr);
        const bool regions = xfixes && xfixes->major_version >= 2;
        std::free(xfixes);
        if (!regions)
            return nullptr;
        auto *channel = new TPresentChannel;
        channel->FConnection = connection;
        return channel;
    }

    void readEvents()
    {
        // Every queue is drained whoever asks, so one caller's take() also stores the reports that
        // others are waiting for.
        for (const TWatched &watched : FWatched)
            while (xcb_generic_event_t *event =
                       xcb_poll_for_special_event(FConnection, watched.queue)) {
                const auto *complete =
                    reinterpret_cast<const xcb_present_complete_notify_event_t *>(event);
                // Presents with serial 0 cannot be told apart, so their reports are dropped here
                // instead of being stored.
                if (complete->event_type == XCB_PRESENT_EVENT_COMPLETE_NOTIFY &&
                    complete->serial != 0)
                    FCompleted[complete->serial] = {std::int64_t(complete->msc),
                                                    std::int64_t(complete->ust)};
                // xcb hands each event over as allocated memory, so the ignored ones have to be
                // freed too.
                std::free(event);
            }
    }

    xcb_connection_t *FConnection = nullptr;
    std::vector<TWatched> FWatched;
    std::unordered_map<std::uint32_t, TFrameStamp> FCompleted;
    std::uint32_t FSerial = 0;
};

// The window's pixels as the server keeps them: 32 bits per pixel, blue first,
// 8 bits a colour; the images are made in the same layout.
bool windowTakesImages(xcb_connection_t *connection, xcb_window_t window, std::uint8_t &depth)
{
    xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), nullptr);
    if (!attributes)
        return false;
    // The depth comes back to the caller through the reference; the pixmaps must be created with
    // the same depth as the window.
    const xcb_visualtype_t *visual = findVisual(connection, attributes->visual, depth);
    std::free(attributes);
    // With these masks a pixel is the number 0xRRGGBB. Stored with the low byte first, as checked
    // below, it begins with blue.
    if (!visual || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR || visual->red_mask != 0xFF0000u ||
        visual->green_mask != 0xFF00u || visual->blue_mask != 0xFFu || (depth != 24 && depth != 32))
        return false;
    const xcb_setup_t *setup = xcb_get_setup(connection);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    // Depth 24 alone does not settle the size of a pixel: a server may pack it into 3 bytes, and
    // the 4-byte image rows would not fit. A depth that is not listed counts as unsuitable.
    for (auto format = xcb_setup_pixmap_formats_iterator(setup); format.rem;
         xcb_format_next(&format))
        if (format.data->depth == depth)
            return format.data->bits_per_pixel == 32;
    return false;
}

// The caller owns the returned pixmap and has to free it. The requests are sent without waiting
// for an answer; the flash constructor follows them with syncDisplay().
xcb_pixmap_t uploadImage(xcb_connection_t *connection, xcb_window_t window, std::uint8_t depth,
                         const QImage &image)
{
    // At depth 32 the top byte is premultiplied alpha, at depth 24 it is unused. Both formats take
    // 4 bytes per pixel, so rows follow each other without gaps.
    const QImage pixels = image.convertToFormat(depth == 32 ? QImage::Format_ARGB32_Premultiplied
                                                            : QImage::Format_RGB32);
    const xcb_pixmap_t pixmap = xcb_generate_id(connection);
    xcb_create_pixmap(connection, depth, pixmap, window, std::uint16_t(pixels.width()),
                      std::uint16_t(pixels.height()));
    const xcb_gcontext_t context = xcb_generate_id(connection);
    xcb_create_gc(connection, context, pixmap, 0, nullptr);
    // A request may carry only so many bytes: send the rows in bands.
    const std::uint32_t maxBytes = xcb_get_maximum_request_length(connection) * 4u - 64u;
    // With a limit of 65535 four-byte units, 262076 bytes remain after the 64 kept for the
    // request's header. A row of 1920 pixels takes 7680 bytes, so a band has 34 rows. The outer
    // max keeps the loop moving, the inner one prevents a division by zero for a null image.
    const int rowsPerBand =
        std::max(1, int(maxBytes / std::uint32_t(std::max<qsizetype>(pixels.bytesPerLine(), 1))));
    for (int row = 0; row < pixels.height(); row += rowsPerBand) {
        // The last band may be shorter: 100 rows in bands of 34 go out as 34, 34 and 32.
        const int rows = std::min(rowsPerBand, pixels.height() - row);
        xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, context,
                      std::uint16_t(pixels.width()), std::uint16_t(rows), 0, std::int16_t(row), 0,
                      depth, std::uint32_t(pixels.bytesPerLine() * rows),
                      pixels.constScanLine(row));
    }
    xcb_free_gc(connection, context);
    return pixmap;
}

xcb_window_t windowId(QWindow *window)
{
    // winId() makes Qt create the native window if there is none yet. 0 stands for no window, and
    // the flash constructor refuses it.
    return window ? xcb_window_t(window->winId()) : 0;
}

} // namespace

// The checks go from the general to the particular, so the first obstacle is the one reported. An
// empty result means none was found; without a window only the server is judged.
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

// ---------------------------------------------------------------------------

struct TRefreshClock::TData
{
    // The refreshes watched after the first answer.
    static constexpr int kRefreshes = 24;
    // Counted from start(), so it covers the first answer as well as the 24 refreshes, which take
    // 0.4 s at 60 Hz.
    static constexpr std::int64_t kTimeoutMicroseconds = 3'000'000;

    xcb_window_t window = 0;
    std::uint32_t firstSerial = 0;
    // In refresh order; stamps[i] is the answer to serials[i].
    std::vector<std::uint32_t> serials;
    std::vector<TFrameStamp> stamps;
    std::int64_t startedAt = 0;
    bool measuring = false;
    std::optional<double> period;
};

TRefreshClock::TRefreshClock() : d(std::make_unique<TData>()) {}
TRefreshClock::~TRefreshClock() = default;

// Drops any earlier result and begins a new measurement, which period() then carries on. Without a
// channel or a window measuring stays false, so waitForPeriod() returns at once with nothing.
void TRefreshClock::start(QWindow *window)
{
    *d = TData{};
    TPresentChannel *channel = TPresentChannel::instance();
    if (!channel || !window)
        return;
    d->window = windowId(window);
    channel->watch(d->window);
    d->firstSerial = channel->nextSerial();
    // Target 0 has already passed and no divisor is given, so the server answers at once with the
    // current refresh.
    xcb_present_notify_msc(channel->connection(), d->window, d->firstSerial, 0, 0, 0);
    // xcb buffers requests, and polling for events does not send them; without the flush the
    // answer might never come.
    xcb_flush(channel->connection());
    d->startedAt = nowMicroseconds();
    d->measuring = true;
}

bool TRefreshClock::measuring() const
{
    return d->measuring;
}

// Takes the measurement one step further without blocking, so it has to be called repeatedly. One
// call reads the first answer and asks for the following refreshes, later ones collect the
// reports.
std::optional<double> TRefreshClock::period()
{
    TPresentChannel *channel = TPresentChannel::instance();
    if (!d->measuring || !channel)
        return d->period;
    if (d->serials.empty()) {
        // The first answer says which refresh is current; then every one of the
        // following refreshes is asked to be reported.
        if (const std::optional<TFrameStamp> now = channel->take(d->firstSerial)) {
            // If the first answer names refresh 1000, reports are requested for 1001 to 1024.
            for (int refresh = 1; refresh <= TData::kRefreshes; ++refresh) {
                d->serials.push_back(channel->nextSerial());
                xcb_present_notify_msc(channel->connection(), d->window, d->serials.back(),
                                       std::uint64_t(now->refresh + refresh), 0, 0);
            }
            xcb_flush(channel->connection());
        }
    } else {
        // Stamps are taken strictly in order. At the first missing one the loop stops, and later
        // reports wait in the channel for a following call.
        while (d->stamps.size() < d->serials.size()) {
            const std::optional<TFrameStamp> stamp = channel->take(d->serials[d->stamps.size()]);
            if (!stamp)
                break;
            d->stamps.push_back(*stamp);
        }
        if (d->stamps.size() == d->serials.size()) {
            // The measurement ends here even if the stamps give no usable period; the result then
            // stays empty.
            d->measuring = false;
            std::vector<std::int64_t> refreshes;
            std::vector<std::int64_t> microseconds;
            for (const TFrameStamp &stamp : d->stamps) {
                refreshes.push_back(stamp.refresh);
                microseconds.push_back(stamp.microseconds);
            }
            const double period = frames::refreshPeriodMS(refreshes, microseconds);
            if (period > 0)
                d->period = period;
        }
    }
    if (d->measuring && nowMicroseconds() - d->startedAt > TData::kTimeoutMicroseconds)
        d->measuring = false;
    return d->period;
}

std::optional<double> TRefreshClock::waitForPeriod(int timeoutMS)
{
    const std::int64_t end = nowMicroseconds() + std::int64_t(timeoutMS) * 1000;
    // The short sleeps keep the wait from using a whole processor. Running out of time here does
    // not stop the measurement: later calls of period() can still complete it.
    while (d->measuring && nowMicroseconds() < end) {
        period();
        if (d->measuring)
            ::usleep(1000);
    }
    return period();
}

// ---------------------------------------------------------------------------

struct TPresentedFlash::TData
{
    // Normally passed through from top to bottom. cancel() takes a queued word straight to
    // BlankQueued, and a missed deadline leads to Done.
    enum class TState
    {
        Prepared,
        WordQueued,
        BlankQueued,
        Done
    };

    TPresentChannel *channel = nullptr;
    xcb_window_t window = 0;
    xcb_pixmap_t wordPixmap = 0;
    xcb_pixmap_t blankPixmap = 0;
    xcb_xfixes_region_t changed = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int32_t refreshes = 0;
    std::uint32_t wordSerial = 0;
    std::uint32_t blankSerial = 0;
    // 0 until cancel() has queued its blank; after that, further cancels do nothing.
    std::uint32_t cancelSerial = 0;
    std::int64_t deadline = 0;
    TState state = TState::Prepared;
    TFrameStamp word;
    TFrameStamp blank;

    void present(xcb_pixmap_t pixmap, std::uint32_t serial, std::uint64_t refresh)
    {
        // Copying instead of flipping leaves the pixmap usable, so the word can be presented a
        // second time. Only the changed region is drawn. Refresh 0 has already passed, which means
        // the next possible one.
        xcb_present_pixmap(channel->connection(), window, pixmap, serial, 0, changed, x, y, 0, 0, 0,
                           XCB_PRESENT_OPTION_COPY, refresh, 0, 0, 0, nullptr);
        xcb_flush(channel->connection());
    }
};

TPresentedFlash::TPresentedFlash(QWindow *window, const QRect &area, const QRegion &changed,
                                 const QImage &wordFrame, const QImage &blankFrame)
    : d(std::make_unique<TData>())
{
    d->channel = TPresentChannel::instance();
    d->window = windowId(window);
    // Done before the checks, so an unusable flash is listed too; cancel() passes over it because
    // its state stays Prepared.
    if (d->channel)
        d->channel->flashes.push_back(this);
    std::uint8_t depth = 0;
    // After this return wordPixmap is still 0, which isValid() reports as unusable.
    if (!d->channel || !d->window || area.isEmpty() ||
        !windowTakesImages(d->channel->connection(), d->window, depth))
        return;
    xcb_connection_t *connection = d->channel->connection();
    d->channel->watch(d->window);
    d->x = std::int16_t(area.x());
    d->y = std::int16_t(area.y());
    d->wordPixmap = uploadImage(connection, d->window, depth, wordFrame);
    d->blankPixmap = uploadImage(connection, d->window, depth, blankFrame);
    // The region is counted from the frames' own top-left corner.
    std::vector<xcb_rectangle_t> rectangles;
    // With the area at (100, 50), a changed rectangle at (120, 60) becomes (20, 10).
    for (const QRect &rect : changed.translated(-area.topLeft()))
        rectangles.push_back({std::int16_t(rect.x()), std::int16_t(rect.y()),
                              std::uint16_t(rect.width()), std::uint16_t(rect.height())});
    d->changed = xcb_generate_id(connection);
    xcb_xfixes_create_region(connection, d->changed, std::uint32_t(rectangles.size()),
                             rectangles.data());
    // Everything is in the server before the first change on the screen.
    syncDisplay();
}

TPresentedFlash::~TPresentedFlash()
{
    // This comes before the check for pixmaps because unusable flashes are listed as well;
    // cancelPresentedFlashes() would otherwise follow a dangling pointer.
    if (d->channel)
        std::erase(d->channel->flashes, this);
    if (!d->channel || !d->wordPixmap)
        return;
    d->channel->dropPendingBlanks(this);
    // Presents still waiting keep what they show until they are done.
    xcb_connection_t *connection = d->channel->connection();
    xcb_free_pixmap(connection, d->wordPixmap);
    xcb_free_pixmap(connection, d->blankPixmap);
    xcb_xfixes_destroy_region(connection, d->changed);
    xcb_flush(connection);
}

bool TPresentedFlash::isValid() const
{
    return d->wordPixmap != 0;
}

void TPresentedFlash::start(std::int32_t refreshes)
{
    // A flash runs once: after the first start the state is never Prepared again.
    if (!isValid() || d->state != TData::TState::Prepared)
        return;
    // A count of 0 or less becomes 1, so the blank's refresh lies after the word's.
    d->refreshes = std::max(refreshes, 1);
    d->wordSerial = d->channel->nextSerial();
    d->present(d->wordPixmap, d->wordSerial, 0);
    d->state = TData::TState::WordQueued;
    // Generous: a refresh of at most 50 ms, and a second for the server's answer.
    d->deadline = nowMicroseconds() + 1'000'000;
}

// Drives the flash and returns true once nothing is left to wait for, which includes a flash that
// was never started. The blank is queued from here, so calls must come often enough to reach the
// server before the word's last refresh ends.
bool TPresentedFlash::finished()
{
    using TState = TData::TState;
    if (d->state == TState::Done || d->state == TState::Prepared)
        return true;
    TPresentChannel &channel = *d->channel;
    if (d->state == TState::WordQueued) {
        if (const std::optional<TFrameStamp> word = channel.take(d->wordSerial)) {
            d->word = *word;
            // Counted from the refresh the word really appeared at: shown at 1000 for 6 refreshes,
            // it is blanked at 1006 and stays visible from 1000 to 1005.
            const std::uint64_t end = std::uint64_t(word->refresh) + std::uint64_t(d->refreshes);
            d->blankSerial = channel.nextSerial();
            d->present(d->blankPixmap, d->blankSerial, end);
            // A flash this one runs inside has its blank frame waiting for a refresh
            // before this word's end: show this word again right after it.
            for (const auto &blank : channel.pendingBlanks)
                if (blank.window == d->window && blank.refresh > std::uint64_t(word->refresh) &&
                    blank.refresh < end)
                    d->present(d->wordPixmap, 0, blank.refresh);
            // From here on a word starting inside this one can find this blank. If an outer blank
            // waits for 1010 and an inner word runs from 1004 to 1014, then 1010 lies between them
            // and the inner word is presented again for it.
            channel.pendingBlanks.push_back({this, d->window, end});
            d->state = TState::BlankQueued;
            // For 6 refreshes this allows 0.3 s plus the second, 1.3 s in all.
            d->deadline = nowMicroseconds() + std::int64_t(d->refreshes) * 50'000 + 1'000'000;
        }
    }
    // Not an else branch, so a blank queued just above is already looked for in the same call.
    if (d->state == TState::BlankQueued) {
        // cancel() can lead here before the word's report has come in.
        if (!d->word.known())
            if (const std::optional<TFrameStamp> word = channel.take(d->wordSerial))
                d->word = *word;
        // After a cancel two blanks may be under way, the planned one and the early one. Either
        // report ends the flash, and the planned one is preferred if both are there.
        std::optional<TFrameStamp> blank = channel.take(d->blankSerial);
        if (!blank && d->cancelSerial)
            blank = channel.take(d->cancelSerial);
        if (blank) {
            d->blank = *blank;
            channel.dropPendingBlanks(this);
            d->state = TState::Done;
            return true;
        }
    }
    if (nowMicroseconds() > d->deadline) {
        // The server does not answer (a hidden window may never be shown): blank
        // the word and report what is known.
        cancel();
        channel.dropPendingBlanks(this);
        // The blank's report is not awaited, so blankShown() keeps its default stamp, as does
        // wordShown() if the word was never reported.
        d->state = TState::Done;
        return true;
    }
    return false;
}

// Queues the blank for the next possible refresh and returns without waiting; finished() still has
// to be called to see the end.
void TPresentedFlash::cancel()
{
    if (d->state == TData::TState::Done || d->state == TData::TState::Prepared || d->cancelSerial)
        return;
    d->cancelSerial = d->channel->nextSerial();
    d->present(d->blankPixmap, d->cancelSerial, 0);
    if (d->state == TData::TState::WordQueued) {
        // The word may still be waiting for its refresh: the blank frame comes
        // right after it, and the flash ends when it is there.
        d->blankSerial = d->cancelSerial;
        // Leaving WordQueued keeps finished() from queueing another blank, timed by the word's
        // length, once the word is reported.
        d->state = TData::TState::BlankQueued;
        if (const std::optional<TFrameStamp> word = d->channel->take(d->wordSerial))
            d->word = *word;
    }
}

// cancel() does not change the list, so it can be walked directly. Flashes not started or already
// done ignore the call.
void cancelPresentedFlashes()
{
    if (TPresentChannel *channel = TPresentChannel::instance())
        for (TPresentedFlash *flash : channel->flashes)
            flash->cancel();
}

// Holds a default stamp until finished() or cancel() has taken the word's report.
TFrameStamp TPresentedFlash::wordShown() const
{
    return d->word;
}

TFrameStamp TPresentedFlash::blankShown() const
{
    return d->blank;
}

} // namespace platform
