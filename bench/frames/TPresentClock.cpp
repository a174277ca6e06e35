/*
 * Models the server's frames as a straight line, a base frame with its start time and a period,
 * fitted to Present notifications. After open(), learn() asks for the running frame and then calls
 * update() until its time is up; later the caller has to keep calling update(). Each update()
 * passes what has come to take(), which stores it and has estimate() fit the line anew, then asks
 * for the next frames. frameStartNs() and frameAt() read the line in either direction, so they
 * need a learn() that succeeded.
 */
#include "TPresentClock.h"

#include "PresentConnection.h"

#include "TFlashProbe.h"
#include "TFlashSeries.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>
#include <xcb/present.h>
#include <xcb/xcb.h>

namespace {

// Frames the phase is the median over: half a second at 60 Hz.
constexpr std::size_t kPhaseFrames = 30;
// Frames kept for the period, measured between frames half of them apart.
constexpr std::size_t kKeptFrames = 240;
// With fewer frames than this the period stays 0, which marks the grid as unknown.
constexpr std::size_t kLeastFrames = 8;
// Notifications asked for ahead of the running frame.
constexpr std::uint64_t kAhead = 4;

double median(const std::vector<double> &values)
{
    return TSampleSummary::of(values).median;
}

} // namespace

TPresentClock::~TPresentClock()
{
    if (FEvents)
        xcb_unregister_for_special_event(FConnection, FEvents);
    if (FConnection)
        xcb_disconnect(FConnection);
}

bool TPresentClock::open(const QString &display, QString &error)
{
    FConnection = openPresentConnection(display, error);
    if (!FConnection)
        return false;
    FRoot = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data->root;
    const std::uint32_t eventId = xcb_generate_id(FConnection);
    xcb_present_select_input(FConnection, eventId, FRoot, XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY);
    FEvents = xcb_register_for_special_xge(FConnection, &xcb_present_id, eventId, nullptr);
    return true;
}

bool TPresentClock::learn(int ms, QString &error)
{
    // A target of 0 has passed: the server answers at once with the running frame.
    request(0);
    xcb_flush(FConnection);
    const std::int64_t end = monotonicNs() + std::int64_t{ms} * 1'000'000;
    while (monotonicNs() < end && !stopRequested) {
        update();
        sleepNs(1'000'000);
    }
    if (FTicks.size() < kLeastFrames || FPeriodNs <= 0) {
        error =
            QStringLiteral("the X server reported %1 frames in %2 ms").arg(FTicks.size()).arg(ms);
        return false;
    }
    return true;
}

void TPresentClock::request(std::uint64_t msc)
{
    // The serial names the frame asked for, so that an answer for a frame that
    // had passed already (it comes at once, off the grid) can be told apart.
    xcb_present_notify_msc(FConnection, FRoot, std::uint32_t(msc), msc, 0, 0);
}

void TPresentClock::update()
{
    while (xcb_generic_event_t *event = xcb_poll_for_special_event(FConnection, FEvents)) {
        const auto *complete = reinterpret_cast<xcb_present_complete_notify_event_t *>(event);
        if (complete->event_type == XCB_PRESENT_COMPLETE_NOTIFY &&
            complete->kind == XCB_PRESENT_COMPLETE_KIND_NOTIFY_MSC)
            take(complete->msc, complete->ust, complete->serial);
        std::free(event);
    }
    if (!FStarted)
        return;
    // Until the period is known, the newest notification stands in for the running frame, and
    // before that the frame of the first answer.
    const std::uint64_t running = FPeriodNs > 0    ? frameAt(monotonicNs())
                                  : FTicks.empty() ? FRequestedUpTo
                                                   : FTicks.back().msc;
    // After a long pause, ask only for frames still to come.
    FRequestedUpTo = std::max(FRequestedUpTo, running);
    // With frame 100 running and 102 the last one asked for, this requests 103 and 104. Each frame
    // is asked for once.
    while (FRequestedUpTo < running + kAhead)
        request(++FRequestedUpTo);
    xcb_flush(FConnection);
}

void TPresentClock::take(std::uint64_t msc, std::uint64_t ustUs, std::uint32_t serial)
{
    // The first answer gives a frame number to start from. It came at once and not at a frame's
    // start, so it is not kept as a tick.
    if (!FStarted) {
        FStarted = true;
        FRequestedUpTo = msc;
        return;
    }
    // An answer to a request that came too late carries a later frame than its serial names.
    if (std::uint32_t(msc) != serial)
        return;
    const std::int64_t ustNs = std::int64_t(ustUs) * 1000;
    ++FNotifications;
    // Judged against the grid as it was before this notification. At 16.67 ms per frame the limit
    // is about 4.17 ms either way.
    const bool offGrid =
        FPeriodNs > 0 && std::abs(double(ustNs - frameStartNs(msc))) > FPeriodNs / 4;
    FOffGrid += offGrid ? 1 : 0;
    // Ticks off the grid are kept as well, since the medians hold single outliers down.
    FTicks.push_back({msc, ustNs, offGrid});
    if (FTicks.size() > kKeptFrames)
        FTicks.pop_front();
    estimate();
}

void TPresentClock::estimate()
{
    if (FTicks.size() < kLeastFrames)
        return;
    // The distance thins out the jitter: with 240 ticks of successive frames the pairs lie 120
    // frames apart, and an error of 6 ms shifts a slope by 0.05 ms.
    const std::size_t half = FTicks.size() / 2;
    std::vector<double> slopes;
    for (std::size_t i = 0; i + half < FTicks.size(); ++i) {
        const TTick &a = FTicks[i];
        const TTick &b = FTicks[i + half];
        if (b.msc > a.msc)
            slopes.push_back(double(b.ustNs - a.ustNs) / double(b.msc - a.msc));
    }
    if (slopes.empty())
        return;
    FPeriodNs = median(slopes);
    FBaseMsc = FTicks.back().msc;
    std::vector<double> phases;
    const std::size_t first = FTicks.size() > kPhaseFrames ? FTicks.size() - kPhaseFrames : 0;
    // Moves each tick to the base frame: one that is 10 frames older has 10 periods added to its
    // time. The difference of the unsigned frame numbers wraps below zero, and the cast makes it
    // negative again.
    for (std::size_t i = first; i < FTicks.size(); ++i)
        phases.push_back(double(FTicks[i].ustNs) -
                         double(std::int64_t(FTicks[i].msc - FBaseMsc)) * FPeriodNs);
    FBaseNs = median(phases);
}

bool TPresentClock::wasOffGrid(std::uint64_t msc) const
{
    // Ticks are searched from the newest back, and the search ends at the first one older than the
    // frame.
    for (auto tick = FTicks.rbegin(); tick != FTicks.rend() && tick->msc >= msc; ++tick)
        if (tick->msc == msc)
            return tick->offGrid;
    return true;
}

std::int64_t TPresentClock::frameStartNs(std::uint64_t msc) const
{
    return std::int64_t(std::llround(FBaseNs + double(std::int64_t(msc - FBaseMsc)) * FPeriodNs));
}

std::uint64_t TPresentClock::frameAt(std::int64_t ns) const
{
    // Rounds down, also before the base: 2.5 periods after it gives base + 2, half a period before
    // it base - 1. The period must not be 0.
    return FBaseMsc + std::uint64_t(std::int64_t(std::floor((double(ns) - FBaseNs) / FPeriodNs)));
}
