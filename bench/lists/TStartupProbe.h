#pragma once

#include <QString>

#include <optional>

// The program started with a word list saved in its settings and the alphabetical
// order active, under a private Xvfb: the time from starting it until its main
// window is viewable, and its peak memory then (VmHWM), when the list is loaded
// and ordered.
struct TStartupResult
{
    double medianSeconds = 0;
    double peakKilobytes = 0;
    QString runsText; // every run's time
};

std::optional<TStartupResult> measureStartups(const QString &program, const QString &list,
                                              int runs);
