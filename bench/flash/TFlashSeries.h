#pragma once

#include "TFlashProbe.h"

#include <QString>

#include <vector>

// The flashes of one display time under one load, and what became of them.
struct TFlashSeries
{
    QString load;
    // Whom the program ran as: an ordinary user with or without RealtimeKit, or root.
    QString runAs;
    // Where the readers' history went: off (no reader chosen), local (a SQLite
    // file) or postgres (a PostgreSQL server).
    QString history = QStringLiteral("off");
    int requestedMs = 0;
    int planned = 0;
    std::vector<TFlashMeasurement> flashes;
    // Flashes whose word was seen again after it had gone.
    int cameBack = 0;
    // Percent of one core that other processes on the machine used meanwhile.
    double otherLoad = 0;
    // Flashes the program recorded as confirmed by the display.
    int confirmed = 0;
    // Flashes the program reported it showed.
    int reported = 0;
    // Flashes the history database held for the reader after the run; -1 when it
    // could not be read or the history was off.
    int stored = -1;

    bool historyOn() const { return history != QLatin1String("off"); }
    // The history was on and did not get every flash the program showed.
    bool historyFailed() const { return historyOn() && stored != reported; }

    // Never appeared, or never went.
    int missing() const;
    int stuck() const;
    // Measured shorter than requested by more than the probe's uncertainty.
    int cutShort() const;
    // Shown while the showing thread had a raised priority.
    int raised() const;
    // Measured minus requested, in milliseconds, of every flash seen from start to end.
    std::vector<double> errors() const;
    std::vector<double> latencies() const;
    double widestUncertaintyMs() const;
};

// Order statistics of a sample; all 0 for an empty one.
struct TSampleSummary
{
    int count = 0;
    double min = 0;
    double median = 0;
    double p95 = 0;
    double max = 0;
    // 95th percentile of the absolute values.
    double p95Absolute = 0;

    static TSampleSummary of(std::vector<double> values);
};
