/*
 * Measures how long one display refresh of a window lasts, from reports the X server sends through
 * its Present extension. start() requests a single report to learn the current refresh. period()
 * must then be called repeatedly: it turns that answer into requests for the next 24 refreshes,
 * collects their stamps and computes the period when the last one is in. waitForPeriod() does this
 * polling in a loop.
 */
#include "platform/FramePresenter.h"

#include "platform/FrameClock.h"
#include "platform/PresentChannelLinux.h"

namespace platform {

using present::TPresentChannel;
using present::windowId;

struct TRefreshClock::TData
{
    // The refreshes watched after the first answer.
    static constexpr int kRefreshes = 24;
    static constexpr std::int64_t kTimeoutMicroseconds = 3'000'000;

    // The window whose refreshes are watched; it stays watched until the next one.
    xcb_window_t window = 0;
    std::uint32_t firstSerial = 0;
    std::vector<std::uint32_t> serials;
    // stamps[i] answers serials[i], so the size of stamps is also the index of the next serial
    // awaited.
    std::vector<TFrameStamp> stamps;
    std::int64_t startedAt = 0;
    bool measuring = false;
    std::optional<double> period;
    // The reports of this measurement that have not come are wanted no more.
    void forgetReports()
    {
        TPresentChannel *channel = TPresentChannel::instance();
        if (!channel)
            return;
        channel->forget(firstSerial);
        // Serials below stamps.size() have been taken already: with 10 stamps of 24, indices 10 to
        // 23 are forgotten.
        for (std::size_t index = stamps.size(); index < serials.size(); ++index)
            channel->forget(serials[index]);
        firstSerial = 0;
        serials.clear();
        stamps.clear();
    }
};

TRefreshClock::TRefreshClock() : d(std::make_unique<TData>()) {}

TRefreshClock::~TRefreshClock()
{
    d->forgetReports();
    if (TPresentChannel *channel = TPresentChannel::instance(); channel && d->window)
        channel->release(d->window);
}

void TRefreshClock::start(QWindow *window)
{
    TPresentChannel *channel = TPresentChannel::instance();
    d->forgetReports();
    d->measuring = false;
    d->period.reset();
    if (!channel || !window)
        return;
    const xcb_window_t id = windowId(window);
    // Measuring the same window again keeps its watch, so each watch is matched by one release.
    if (id != d->window) {
        channel->watch(id);
        if (d->window)
            channel->release(d->window);
        d->window = id;
    }
    d->firstSerial = channel->expectReport();
    // Target 0 with divisor 0 lies in the past, so the server reports the current refresh at once.
    xcb_present_notify_msc(channel->connection(), d->window, d->firstSerial, 0, 0, 0);
    // xcb only buffers requests; without the flush the server might not see this one before the
    // time runs out.
    xcb_flush(channel->connection());
    d->startedAt = displayClockNow();
    d->measuring = true;
}

bool TRefreshClock::measuring() const
{
    return d->measuring;
}

std::optional<double> TRefreshClock::period()
{
    TPresentChannel *channel = TPresentChannel::instance();
    if (!d->measuring || !channel)
        return d->period;
    if (d->serials.empty()) {
        // The first answer says which refresh is current; then every one of the
        // following refreshes is asked to be reported.
        if (const std::optional<TFrameStamp> now = channel->take(d->firstSerial)) {
            d->firstSerial = 0;
            for (int refresh = 1; refresh <= TData::kRefreshes; ++refresh) {
                // If the current refresh is 1000, the targets are 1001 to 1024.
                d->serials.push_back(channel->expectReport());
                xcb_present_notify_msc(channel->connection(), d->window, d->serials.back(),
                                       std::uint64_t(now->refresh + refresh), 0, 0);
            }
            xcb_flush(channel->connection());
        }
    } else {
        // Stops at the first serial without an answer; the next call resumes there.
        while (d->stamps.size() < d->serials.size()) {
            const std::optional<TFrameStamp> stamp = channel->take(d->serials[d->stamps.size()]);
            if (!stamp)
                break;
            d->stamps.push_back(*stamp);
        }
        if (d->stamps.size() == d->serials.size()) {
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
    // Counted from start() over both phases, and checked after the answers are taken, so a
    // measurement completed in this call stands.
    if (d->measuring && displayClockNow() - d->startedAt > TData::kTimeoutMicroseconds) {
        // No answer in time (a monitor asleep, a slow server): the next flash that
        // needs the period asks again.
        d->measuring = false;
        d->forgetReports();
    }
    return d->period;
}

std::optional<double> TRefreshClock::waitForPeriod(int timeoutMS)
{
    const std::int64_t end = displayClockNow() + std::int64_t(timeoutMS) * 1000;
    // period() clears the measuring flag on completion or timeout, which ends the loop early.
    while (d->measuring && displayClockNow() < end) {
        period();
        if (d->measuring)
            ::usleep(1000);
    }
    // Polls once even with a timeout of 0; a measurement still running goes on after this wait.
    return period();
}

} // namespace platform
