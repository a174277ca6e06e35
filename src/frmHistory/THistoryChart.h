#pragma once

// The chart of a reader's sessions over calendar time: each session's threshold
// on a logarithmic axis of milliseconds, and its share of words read right on a
// second axis in percent.

#include "history/HistoryStore.h"

#include <vector>

class QChart;

// Names of the chart's series (their object names), for whoever inspects them.
// A point's x is its session's start in milliseconds since 1970 (UTC).
namespace historychart {
inline constexpr const char *kThresholdSeries = "serThreshold";
inline constexpr const char *kShareRightSeries = "serShareRight";
} // namespace historychart

// A new chart; the caller owns it (a chart view takes it over).
QChart *makeHistoryChart(const std::vector<THistorySession> &sessions);
