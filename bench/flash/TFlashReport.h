#pragma once

// The flash benchmark's report: a table per load on standard output, and every
// flash in a CSV file.

#include "TFlashSeries.h"

#include <QString>
#include <QStringList>

#include <vector>

// One row per series of the load, with whether it met the target, and what the
// columns mean.
void printFlashTables(const std::vector<TFlashSeries> &all, const QStringList &loads);
// False when the file cannot be written.
bool writeFlashCsv(const QString &path, const std::vector<TFlashSeries> &all);
