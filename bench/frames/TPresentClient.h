#pragma once

#include <QRect>
#include <QString>

#include <cstdint>

struct xcb_connection_t;
struct xcb_special_event;

// A minimal X Present client that flashes a dark block exactly as the refresh
// lock does: both frames made beforehand as server pixmaps, the block presented
// at a coming frame and the blank frame N frames after it. The server's
// completion events tell the frames the two reached the screen at. It is the
// yardstick for the simulated monitor, which must see exactly those frames.
class TPresentClient
{
public:
    TPresentClient() = default;
    ~TPresentClient();
    TPresentClient(const TPresentClient &) = delete;
    TPresentClient &operator=(const TPresentClient &) = delete;

    bool open(const QString &display, QString &error);
    // The window on the screen; the block lies in its middle.
    QRect geometry() const { return FGeometry; }
    // Puts the block or the blank frame on the screen at the next frame.
    void show(bool block);
    // Presents the block two frames after the running one, the blank N frames later.
    void flash(std::uint64_t runningMsc, int frames);
    // Frames between the two presents of the last flash as the server completed
    // them; -1 if it did not report both within the time or skipped one.
    int lastFlashFrames(int timeoutMs);

private:
    void present(std::uint32_t pixmap, std::uint32_t serial, std::uint64_t msc);

    xcb_connection_t *FConnection = nullptr;
    xcb_special_event *FEvents = nullptr;
    std::uint32_t FWindow = 0;
    std::uint32_t FBlock = 0;
    std::uint32_t FBlank = 0;
    std::uint32_t FSerial = 0;
    QRect FGeometry{200, 200, 400, 200};
};
