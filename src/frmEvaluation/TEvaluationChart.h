#pragma once

// The chart of an exercise: every flash at its number and display time, in the
// colour of its mark, the reversals of the staircase ringed and the threshold as
// a line; a flash cut short as a hollow point at the time its word was shown.

#include <QString>

class QChart;
class QLogValueAxis;
class TExercise;

// Names of the chart's series (their object names), for whoever inspects it.
namespace evaluation {
inline constexpr const char *kPathSeries = "serPath";
inline constexpr const char *kRightSeries = "serRight";
inline constexpr const char *kWrongSeries = "serWrong";
inline constexpr const char *kUnmarkedSeries = "serUnmarked";
inline constexpr const char *kCutShortSeries = "serCutShort";
inline constexpr const char *kReversalSeries = "serReversals";
inline constexpr const char *kThresholdSeries = "serThreshold";
} // namespace evaluation

// "186,5 ms": a display time that is a mean.
QString millisecondsText(double milliseconds);

// Adds a logarithmic axis of milliseconds at the chart's left, labelled with the
// display times a therapist uses, spanning at least 35 to 2,000 ms and the given
// times; series are attached to the axis returned.
QLogValueAxis *addMillisecondsAxis(QChart &chart, double shortest, double longest,
                                   const QString &title);

// A new chart; the caller owns it (a chart view takes it over).
QChart *makeEvaluationChart(const TExercise &exercise);
