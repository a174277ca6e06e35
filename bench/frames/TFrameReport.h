#pragma once

#include "TFrameSeries.h"

#include <QStringList>

#include <vector>

// The frame benchmark's output: a table per load and timing, the latencies of the
// two timings side by side, what the columns mean, and a file with every flash.

// Every counted flash showed exactly N refreshes and the program counted the same.
bool meetsTarget(const TFrameSeries &series);
void printTables(const std::vector<TFrameSeries> &all, const QStringList &desktops,
                 const QStringList &loads, const QStringList &timings);
void printLatencies(const std::vector<TFrameSeries> &all, const QStringList &desktops,
                    const QStringList &loads);
void printLegend(bool selfTest);
// False if the file cannot be written.
bool writeCsv(const QString &path, const std::vector<TFrameSeries> &all);
