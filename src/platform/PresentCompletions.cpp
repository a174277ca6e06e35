/*
 * A map slot per serial carries each answer: expect opens it empty, arrived fills it, take or
 * forget removes it, so expect must come before arrived.
 */
#include "platform/PresentCompletions.h"

void TPresentCompletions::expect(std::uint32_t serial)
{
    // Expecting a serial again keeps an answer already stored.
    FWanted.try_emplace(serial);
}

void TPresentCompletions::arrived(std::uint32_t serial, const TFrameStamp &stamp)
{
    const auto found = FWanted.find(serial);
    if (found != FWanted.end())
        found->second = stamp;
}

std::optional<TFrameStamp> TPresentCompletions::take(std::uint32_t serial)
{
    const auto found = FWanted.find(serial);
    if (found == FWanted.end() || !found->second)
        return std::nullopt;
    // Copied first, since erasing destroys the stored stamp.
    const TFrameStamp stamp = *found->second;
    FWanted.erase(found);
    return stamp;
}

void TPresentCompletions::forget(std::uint32_t serial)
{
    FWanted.erase(serial);
}
