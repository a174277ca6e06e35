/*
 * Flashes a block of known length through the Present extension and reads back when the server
 * completed it. open() makes the window, both pixmaps and the event queue, and has to succeed
 * before the other calls. flash() gives its two presents consecutive serials, and
 * lastFlashFrames() finds their completion events by these, so it has to run before the next
 * show() or flash() moves the serial on.
 */
#include "TPresentClient.h"

#include "PresentConnection.h"

#include "TFlashProbe.h"

#include <cstdlib>
#include <xcb/present.h>
#include <xcb/xcb.h>

TPresentClient::~TPresentClient()
{
    // The event queue belongs to the connection, so it is given back before the connection is
    // closed.
    if (FEvents)
        xcb_unregister_for_special_event(FConnection, FEvents);
    if (FConnection)
        xcb_disconnect(FConnection);
}

bool TPresentClient::open(const QString &display, QString &error)
{
    FConnection = openPresentConnection(display, error);
    if (!FConnection)
        return false;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data;
    const auto width = std::uint16_t(FGeometry.width());
    const auto height = std::uint16_t(FGeometry.height());

    // No window manager runs: an override-redirect window stays where it is put.
    FWindow = xcb_generate_id(FConnection);
    // The protocol wants the values in the order of their mask bits: the background pixel first,
    // then override-redirect.
    const std::uint32_t windowValues[] = {screen->white_pixel, 1};
    xcb_create_window(FConnection, XCB_COPY_FROM_PARENT, FWindow, screen->root,
                      std::int16_t(FGeometry.x()), std::int16_t(FGeometry.y()), width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, windowValues);
    xcb_map_window(FConnection, FWindow);

    // The two frames, made once before any flash.
    const xcb_gcontext_t gc = xcb_generate_id(FConnection);
    xcb_create_gc(FConnection, gc, FWindow, XCB_GC_FOREGROUND, &screen->white_pixel);
    const xcb_rectangle_t whole{0, 0, width, height};
    // A quarter is left free on each side: in the 400 x 200 window the block is 200 x 100 at (100,
    // 50).
    const xcb_rectangle_t block{std::int16_t(width / 4), std::int16_t(height / 4),
                                std::uint16_t(width / 2), std::uint16_t(height / 2)};
    FBlank = xcb_generate_id(FConnection);
    FBlock = xcb_generate_id(FConnection);
    // A new pixmap has undefined contents, so both are painted white all over before the block is
    // drawn on one.
    for (const std::uint32_t pixmap : {FBlank, FBlock}) {
        xcb_create_pixmap(FConnection, screen->root_depth, pixmap, FWindow, width, height);
        xcb_change_gc(FConnection, gc, XCB_GC_FOREGROUND, &screen->white_pixel);
        xcb_poly_fill_rectangle(FConnection, pixmap, gc, 1, &whole);
    }
    xcb_change_gc(FConnection, gc, XCB_GC_FOREGROUND, &screen->black_pixel);
    xcb_poly_fill_rectangle(FConnection, FBlock, gc, 1, &block);
    xcb_free_gc(FConnection, gc);

    const std::uint32_t eventId = xcb_generate_id(FConnection);
    // Selected before the first present, so that no completion is missed. The special queue keeps
    // these events apart from the connection's ordinary ones.
    xcb_present_select_input(FConnection, eventId, FWindow, XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY);
    FEvents = xcb_register_for_special_xge(FConnection, &xcb_present_id, eventId, nullptr);
    // A round trip: the window is mapped and the frames are made.
    std::free(xcb_get_input_focus_reply(FConnection, xcb_get_input_focus(FConnection), nullptr));
    return true;
}

void TPresentClient::present(std::uint32_t pixmap, std::uint32_t serial, std::uint64_t msc)
{
    // With divisor and remainder 0, a target frame that has passed already means the next one.
    xcb_present_pixmap(FConnection, FWindow, pixmap, serial, XCB_NONE, XCB_NONE, 0, 0, XCB_NONE,
                       XCB_NONE, XCB_NONE, XCB_PRESENT_OPTION_NONE, msc, 0, 0, 0, nullptr);
}

void TPresentClient::show(bool block)
{
    present(block ? FBlock : FBlank, ++FSerial, 0);
    xcb_flush(FConnection);
}

void TPresentClient::flash(std::uint64_t runningMsc, int frames)
{
    // With frame 1000 running and 3 frames asked for, the block is due at 1002 and the blank at
    // 1005, so the block shows during 1002, 1003 and 1004. The lead of two gives both requests
    // time to reach the server before the first falls due.
    present(FBlock, ++FSerial, runningMsc + 2);
    present(FBlank, ++FSerial, runningMsc + 2 + std::uint64_t(frames));
    xcb_flush(FConnection);
}

int TPresentClient::lastFlashFrames(int timeoutMs)
{
    // The blank took the latest serial, the block the one before it.
    const std::uint32_t blockSerial = FSerial - 1;
    std::int64_t blockMsc = -1;
    std::int64_t blankMsc = -1;
    const std::int64_t end = monotonicNs() + std::int64_t{timeoutMs} * 1'000'000;
    bool skipped = false;
    while ((blockMsc < 0 || blankMsc < 0) && monotonicNs() < end && !stopRequested) {
        xcb_generic_event_t *event = xcb_poll_for_special_event(FConnection, FEvents);
        if (!event) {
            sleepNs(1'000'000);
            continue;
        }
        const auto *complete = reinterpret_cast<xcb_present_complete_notify_event_t *>(event);
        if (complete->event_type == XCB_PRESENT_COMPLETE_NOTIFY &&
            complete->kind == XCB_PRESENT_COMPLETE_KIND_PIXMAP) {
            // Completions of earlier show() calls may still be queued; their serials match neither
            // and they are dropped.
            const bool ours = complete->serial == blockSerial || complete->serial == FSerial;
            skipped = skipped || (ours && complete->mode == XCB_PRESENT_COMPLETE_MODE_SKIP);
            if (complete->serial == blockSerial)
                blockMsc = std::int64_t(complete->msc);
            else if (complete->serial == FSerial)
                blankMsc = std::int64_t(complete->msc);
        }
        std::free(event);
    }
    // Blank at 1005 less block at 1002 gives 3. A skipped present never reached the screen, so its
    // frame number would make the difference meaningless.
    return blockMsc < 0 || blankMsc < 0 || skipped ? -1 : int(blankMsc - blockMsc);
}
