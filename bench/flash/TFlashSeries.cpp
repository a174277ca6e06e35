/*
 * Derives the counts and samples of a flash series from its raw measurements, and reduces a sample
 * to order statistics. Everything is computed anew on each call, so flashes can be added at any
 * time. The filters on shown and cleared matter: an edge that was not seen has time 0 and would
 * distort the figures.
 */
#include "TFlashSeries.h"

#include <algorithm>
#include <cmath>

namespace {

// Nearest-rank percentile of sorted values.
double percentile(const std::vector<double> &sorted, double fraction)
{
    // The rank counts from 1: for 30 values, 0.95 gives 28.5, rounded up to 29, so index 28. The
    // sample must not be empty.
    const auto rank = static_cast<std::size_t>(std::ceil(fraction * double(sorted.size())));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

} // namespace

int TFlashSeries::missing() const
{
    return int(std::count_if(flashes.begin(), flashes.end(),
                             [](const TFlashMeasurement &flash) { return !flash.shown; }));
}

int TFlashSeries::stuck() const
{
    // Flashes that came back had cleared before, so the count below does not include them.
    return cameBack +
           int(std::count_if(flashes.begin(), flashes.end(), [](const TFlashMeasurement &flash) {
               return flash.shown && !flash.cleared;
           }));
}

int TFlashSeries::raised() const
{
    return int(std::count_if(flashes.begin(), flashes.end(), [](const TFlashMeasurement &flash) {
        return flash.shown && flash.niceShown < 0;
    }));
}

int TFlashSeries::cutShort() const
{
    // For 100 ms requested, 99.98 ms with an uncertainty of 0.01 ms is short; with 0.03 ms it may
    // still have been full length.
    int count = 0;
    for (const TFlashMeasurement &flash : flashes)
        if (flash.shown && flash.cleared &&
            flash.durationMs() + flash.uncertaintyMs() < requestedMs)
            ++count;
    return count;
}

std::vector<double> TFlashSeries::errors() const
{
    std::vector<double> result;
    for (const TFlashMeasurement &flash : flashes)
        if (flash.shown && flash.cleared)
            result.push_back(flash.durationMs() - requestedMs);
    return result;
}

std::vector<double> TFlashSeries::latencies() const
{
    std::vector<double> result;
    for (const TFlashMeasurement &flash : flashes)
        if (flash.shown)
            result.push_back(flash.latencyMs());
    return result;
}

double TFlashSeries::widestUncertaintyMs() const
{
    double widest = 0;
    for (const TFlashMeasurement &flash : flashes)
        if (flash.shown && flash.cleared)
            widest = std::max(widest, flash.uncertaintyMs());
    return widest;
}

TSampleSummary TSampleSummary::of(std::vector<double> values)
{
    TSampleSummary result;
    if (values.empty())
        return result;
    std::sort(values.begin(), values.end());
    result.count = int(values.size());
    result.min = values.front();
    result.max = values.back();
    result.median = values.size() % 2
                        ? values[values.size() / 2]
                        : (values[values.size() / 2 - 1] + values[values.size() / 2]) / 2;
    result.p95 = percentile(values, 0.95);
    // Taking absolute values breaks the order (-3, 1, 2 becomes 3, 1, 2), so the sample is sorted
    // again; the signed figures must be taken before this.
    for (double &value : values)
        value = std::abs(value);
    std::sort(values.begin(), values.end());
    result.p95Absolute = percentile(values, 0.95);
    return result;
}
