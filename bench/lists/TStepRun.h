#pragma once

#include <QString>

#include <optional>
#include <vector>

// One step of the list benchmark (load, an ordering), timed in a process of its own.
struct TStepResult
{
    QString name;
    double coldSeconds = 0;
    std::vector<double> seconds;
    // VmHWM of the step's process, and how far above its resident size before the
    // first run it went.
    double peakKilobytes = 0;
    double addedKilobytes = 0;
    // GNU sort on the same file, run right after each run of the step (the
    // alphabetical ascending one only), so that both meet the same machine.
    double coldSortSeconds = 0;
    std::vector<double> sortSeconds;
};

// Runs the benchmark again as a child with --step and reads what it reports.
std::optional<TStepResult> runStepInChild(const QString &self, const QString &step,
                                          const QString &list, int runs);

// The child's part: one cold run and `runs` timed runs, reported on standard output.
// After each run of the alphabetical ascending order, GNU sort (`sort -f`, in the
// current locale, output thrown away) is timed as well.
int runStepInThisProcess(const QString &step, const QString &list, int runs);
