/*
 * Sends Alt key combinations to an X server as fake input. open() must succeed first: it connects,
 * checks for XTEST and copies the keyboard mapping that keycodeOf() searches, and sendAltKey()
 * needs the connection and the Alt keycode found there.
 */
#include "TKeySender.h"

#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace {

constexpr std::uint32_t kAltLeft = 0xFFE9;

} // namespace

TKeySender::~TKeySender()
{
    if (FConnection)
        xcb_disconnect(FConnection);
}

bool TKeySender::open(const QString &display, QString &error)
{
    // xcb_connect() returns an object even on failure, to be released with xcb_disconnect(); the
    // early returns leave that to the destructor.
    FConnection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(FConnection)) {
        error = QStringLiteral("cannot connect to display %1").arg(display);
        return false;
    }
    const xcb_query_extension_reply_t *xtest = xcb_get_extension_data(FConnection, &xcb_test_id);
    if (!xtest || !xtest->present) {
        error = QStringLiteral("the X server has no XTEST extension");
        return false;
    }
    const xcb_setup_t *setup = xcb_get_setup(FConnection);
    FFirstKeycode = setup->min_keycode;
    auto *mapping = xcb_get_keyboard_mapping_reply(
        FConnection,
        xcb_get_keyboard_mapping(FConnection, setup->min_keycode,
                                 setup->max_keycode - setup->min_keycode + 1),
        nullptr);
    if (!mapping) {
        error = QStringLiteral("cannot read the keyboard mapping");
        return false;
    }
    FKeysymsPerKeycode = mapping->keysyms_per_keycode;
    const xcb_keysym_t *keysyms = xcb_get_keyboard_mapping_keysyms(mapping);
    FKeysyms.assign(keysyms, keysyms + xcb_get_keyboard_mapping_keysyms_length(mapping));
    // The keysyms pointer lies inside this reply, so it may be freed only after the copy above.
    std::free(mapping);
    FAltKeycode = keycodeOf(kAltLeft);
    if (!FAltKeycode) {
        error = QStringLiteral("the keyboard has no left Alt key");
        return false;
    }
    return true;
}

std::uint8_t TKeySender::keycodeOf(std::uint32_t keysym) const
{
    for (int i = 0; FKeysymsPerKeycode > 0 && i < int(FKeysyms.size()); ++i)
        if (FKeysyms[i] == keysym)
            return std::uint8_t(FFirstKeycode + i / FKeysymsPerKeycode);
    return 0;
}

void TKeySender::sendAltKey(std::uint8_t key)
{
    const auto fake = [this](std::uint8_t type, std::uint8_t keycode) {
        xcb_test_fake_input(FConnection, type, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    };
    fake(XCB_KEY_PRESS, FAltKeycode);
    fake(XCB_KEY_PRESS, key);
    fake(XCB_KEY_RELEASE, key);
    fake(XCB_KEY_RELEASE, FAltKeycode);
    // xcb buffers requests; without the flush the key could wait there while its time is already
    // being counted.
    xcb_flush(FConnection);
}
