#pragma once

// The X11 frame presenter's way to the server: the Present extension on the
// toolkit's connection, its events read into queues of their own, and the
// window's pixels. Included by the presenter's X11 files only.

#include "platform/Display.h"
#include "platform/FramePresenter.h"
#include "platform/PresentCompletions.h"
#include "platform/XcbLinux.h"

#include <QByteArray>
#include <QImage>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <unistd.h>
#include <unordered_map>
#include <vector>
#include <xcb/present.h>
#include <xcb/xcb.h>

namespace platform::present {

// The Present events of the program's windows, read from the toolkit's
// connection into queues of their own (the toolkit never sees them) and kept by
// serial number until the one who asked takes them.
class TPresentChannel
{
public:
    // The channel of the running program; nullptr without an X server that has Present.
    static TPresentChannel *instance()
    {
        static TPresentChannel *channel = create();
        return channel;
    }

    xcb_connection_t *connection() const { return FConnection; }

    // Reports of the window's presents are wanted until as many release() calls
    // as watch() calls have come.
    void watch(xcb_window_t window)
    {
        for (TWatched &watched : FWatched)
            if (watched.window == window) {
                ++watched.users;
                return;
            }
        const std::uint32_t eventId = xcb_generate_id(FConnection);
        xcb_present_select_input(FConnection, eventId, window,
                                 XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY);
        xcb_special_event_t *queue =
            xcb_register_for_special_xge(FConnection, &xcb_present_id, eventId, nullptr);
        FWatched.push_back({window, eventId, queue, 1, 0});
    }
    void release(xcb_window_t window)
    {
        const auto found = std::find_if(FWatched.begin(), FWatched.end(),
                                        [window](const TWatched &w) { return w.window == window; });
        if (found == FWatched.end() || --found->users > 0)
            return;
        readEvents();
        // A window that is gone has taken its selection with it; the request then
        // fails harmlessly.
        xcb_present_select_input(FConnection, found->eventId, window, 0);
        xcb_unregister_for_special_event(FConnection, found->queue);
        xcb_flush(FConnection);
        FWatched.erase(found);
    }

    std::uint32_t expectReport()
    {
        // 0 marks presents whose report nobody wants.
        if (++FSerial == 0)
            ++FSerial;
        FReports.expect(FSerial);
        return FSerial;
    }
    std::optional<TFrameStamp> take(std::uint32_t serial)
    {
        readEvents();
        return FReports.take(serial);
    }
    void forget(std::uint32_t serial) { FReports.forget(serial); }

    // The window's refresh now: asked with a notification for no particular
    // refresh, which the server answers at once, followed by a round trip.
    std::optional<TFrameStamp> currentRefresh(xcb_window_t window)
    {
        const std::uint32_t serial = expectReport();
        xcb_present_notify_msc(FConnection, window, serial, 0, 0, 0);
        syncDisplay();
        std::optional<TFrameStamp> stamp = take(serial);
        // The answer is sent before the round trip's reply; should it lag, wait a little.
        for (int attempt = 0; !stamp && attempt < 100; ++attempt) {
            ::usleep(200);
            stamp = take(serial);
        }
        if (!stamp)
            forget(serial);
        return stamp;
    }

    // The latest refresh a frame of the window was handed over for. A later frame
    // goes to a later refresh, so that it never replaces one still waiting.
    std::uint64_t lastTarget(xcb_window_t window) const
    {
        for (const TWatched &watched : FWatched)
            if (watched.window == window)
                return watched.lastTarget;
        return 0;
    }
    void noteTarget(xcb_window_t window, std::uint64_t refresh)
    {
        for (TWatched &watched : FWatched)
            if (watched.window == window)
                watched.lastTarget = std::max(watched.lastTarget, refresh);
    }
    // Frames for later refreshes were withdrawn: this one is the latest left.
    void resetTarget(xcb_window_t window, std::uint64_t refresh)
    {
        for (TWatched &watched : FWatched)
            if (watched.window == window)
                watched.lastTarget = refresh;
    }

    // Whether a compositor stands between the window's screen and the display:
    // the server is Xwayland, or a compositing manager holds the screen's selection.
    bool composited(xcb_window_t window)
    {
        if (FXwayland)
            return true;
        const auto watched =
            std::find_if(FWatched.begin(), FWatched.end(),
                         [window](const TWatched &w) { return w.window == window; });
        if (watched == FWatched.end())
            return false;
        // The selection of the window's screen is looked up once per window, and
        // kept when the window is watched no more; whether it has an owner, at
        // every flash (a compositor may come or go).
        auto selection = FCompositorSelections.find(window);
        if (selection == FCompositorSelections.end())
            selection = FCompositorSelections.emplace(window, compositorSelection(window)).first;
        if (!selection->second)
            return false;
        xcb_get_selection_owner_reply_t *owner = xcb_get_selection_owner_reply(
            FConnection, xcb_get_selection_owner(FConnection, selection->second), nullptr);
        const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
        std::free(owner);
        return owned;
    }

private:
    struct TWatched
    {
        xcb_window_t window;
        std::uint32_t eventId;
        xcb_special_event_t *queue;
        int users;
        std::uint64_t lastTarget;
    };

    // The selection a compositing manager of the window's screen owns.
    xcb_atom_t compositorSelection(xcb_window_t window) const
    {
        xcb_query_tree_reply_t *tree =
            xcb_query_tree_reply(FConnection, xcb_query_tree(FConnection, window), nullptr);
        if (!tree)
            return XCB_ATOM_NONE;
        const xcb_window_t root = tree->root;
        std::free(tree);
        int screen = 0;
        for (auto it = xcb_setup_roots_iterator(xcb_get_setup(FConnection)); it.rem;
             xcb_screen_next(&it), ++screen)
            if (it.data->root == root)
                break;
        const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
        xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
            FConnection, xcb_intern_atom(FConnection, 0, std::uint16_t(name.size()), name.data()),
            nullptr);
        const xcb_atom_t selection = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(atom);
        return selection;
    }

    static TPresentChannel *create()
    {
        xcb_connection_t *connection = qtConnection();
        if (!connection)
            return nullptr;
        const xcb_query_extension_reply_t *data =
            xcb_get_extension_data(connection, &xcb_present_id);
        if (!data || !data->present)
            return nullptr;
        // Present wants its version asked before first use.
        std::free(xcb_present_query_version_reply(
            connection, xcb_present_query_version(connection, 1, 0), nullptr));
        auto *channel = new TPresentChannel;
        channel->FConnection = connection;
        static const char xwayland[] = "XWAYLAND";
        xcb_query_extension_reply_t *extension = xcb_query_extension_reply(
            connection,
            xcb_query_extension(connection, std::uint16_t(std::strlen(xwayland)), xwayland),
            nullptr);
        channel->FXwayland = extension && extension->present;
        std::free(extension);
        return channel;
    }

    void readEvents()
    {
        for (const TWatched &watched : FWatched)
            while (xcb_generic_event_t *event =
                       xcb_poll_for_special_event(FConnection, watched.queue)) {
                const auto *complete =
                    reinterpret_cast<const xcb_present_complete_notify_event_t *>(event);
                if (complete->event_type == XCB_PRESENT_EVENT_COMPLETE_NOTIFY &&
                    complete->serial != 0)
                    FReports.arrived(complete->serial,
                                     {std::int64_t(complete->msc), std::int64_t(complete->ust),
                                      complete->mode == XCB_PRESENT_COMPLETE_MODE_SKIP});
                std::free(event);
            }
    }

    xcb_connection_t *FConnection = nullptr;
    bool FXwayland = false;
    std::vector<TWatched> FWatched;
    // _NET_WM_CM_Sn of each window's screen, once looked up (XCB_ATOM_NONE: none).
    std::unordered_map<xcb_window_t, xcb_atom_t> FCompositorSelections;
    TPresentCompletions FReports;
    std::uint32_t FSerial = 0;
};

// The window's pixels as the server keeps them: 32 bits per pixel, blue first,
// 8 bits a colour; the images are made in the same layout.
bool windowTakesImages(xcb_connection_t *connection, xcb_window_t window, std::uint8_t &depth);

xcb_pixmap_t uploadImage(xcb_connection_t *connection, xcb_window_t window, std::uint8_t depth,
                         const QImage &image);

inline xcb_window_t windowId(QWindow *window)
{
    return window ? xcb_window_t(window->winId()) : 0;
}

} // namespace platform::present
