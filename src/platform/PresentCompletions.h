#pragma once

// The display server's answers to frames handed to it ahead of time, kept until
// the flash that asked takes them. A flash that ends forgets what it still
// waits for, and answers nobody waits for are dropped as they come, so nothing
// piles up over a long run.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>

// When a frame reached the screen: the server's refresh counter and its time in
// microseconds on the monotonic clock (that of the platform's counter).
struct TFrameStamp
{
    std::int64_t refresh = -1;
    std::int64_t microseconds = 0;
    // The server dropped the frame for a later one aimed at the same refresh.
    bool skipped = false;
    bool known() const { return refresh >= 0; }
};

class TPresentCompletions
{
public:
    // An answer to this serial is wanted.
    void expect(std::uint32_t serial);
    // The server's answer; kept only when it is wanted.
    void arrived(std::uint32_t serial, const TFrameStamp &stamp);
    // The answer, once it has come; it is then no longer wanted.
    std::optional<TFrameStamp> take(std::uint32_t serial);
    // No answer to this serial is wanted any more, whether it has come or not.
    void forget(std::uint32_t serial);
    // Serials still wanted, answered or not.
    std::size_t size() const { return FWanted.size(); }

private:
    // Serial → its answer, empty until it has come.
    std::unordered_map<std::uint32_t, std::optional<TFrameStamp>> FWanted;
};
