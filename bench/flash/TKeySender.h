#pragma once

#include <QString>

#include <cstdint>
#include <vector>

struct xcb_connection_t;

// Types keys on an X display through the XTEST extension, as xdotool does, but
// from a connection kept open, so that the moment of sending is known to the
// microsecond and no process start lies between it and the key.
class TKeySender
{
public:
    TKeySender() = default;
    ~TKeySender();
    TKeySender(const TKeySender &) = delete;
    TKeySender &operator=(const TKeySender &) = delete;

    bool open(const QString &display, QString &error);
    // Alt pressed, the letter pressed and released, Alt released; sent at once.
    // The letter's key is looked up beforehand with keycodeOf().
    void sendAltKey(std::uint8_t keycode);
    // The key that types this character; 0 when the keyboard has none.
    std::uint8_t keycodeOf(std::uint32_t keysym) const;

private:
    xcb_connection_t *FConnection = nullptr;
    std::uint8_t FAltKeycode = 0;
    std::uint8_t FFirstKeycode = 0;
    int FKeysymsPerKeycode = 0;
    std::vector<std::uint32_t> FKeysyms;
};
