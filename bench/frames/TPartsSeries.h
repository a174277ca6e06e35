#pragma once

// The frame benchmark's flashes with the fixation mark and the mask: the
// refreshes of each part, and their table.

#include "TFrameMonitor.h"
#include "TFrameSeries.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

// The flashes of one display time, timing and load with the fixation mark and
// the mask on, and what the program said of each word.
struct TPartsSeries
{
    QString desktop;
    QString load;
    QString timing;
    int requestedMs = 0;
    std::array<int, 3> expected{};
    std::vector<TPartsFlash> flashes;
    std::vector<TProgramFlash> program;

    int counted() const
    {
        return int(std::count_if(flashes.begin(), flashes.end(),
                                 [](const TPartsFlash &flash) { return flash.counted(); }));
    }
    // Counted flashes with each part its expected frames.
    int exact() const
    {
        return int(std::count_if(flashes.begin(), flashes.end(), [this](const TPartsFlash &flash) {
            return flash.counted() && flash.parts() == expected;
        }));
    }
    // Counted flashes whose word the program counted as the monitor did (the
    // lock, and the counter timing through a compositor; -1 elsewhere).
    int agreeing() const
    {
        if (timing == QLatin1String("counter") && desktop == QLatin1String("plain"))
            return -1;
        int agreeing = 0;
        for (std::size_t i = 0; i < flashes.size() && i < program.size(); ++i)
            agreeing += flashes[i].counted() && flashes[i].parts() &&
                        (*flashes[i].parts())[1] == program[i].shown;
        return agreeing;
    }
    // "30: 9, 31: 1" for one part over the counted flashes; "?" for those whose
    // parts were not told apart.
    QString distribution(int part) const
    {
        std::map<int, int> counts;
        int unknown = 0;
        for (const TPartsFlash &flash : flashes)
            if (flash.counted()) {
                if (const auto parts = flash.parts())
                    ++counts[(*parts)[std::size_t(part)]];
                else
                    ++unknown;
            }
        QStringList items;
        for (const auto &[frames, count] : counts)
            items << QStringLiteral("%1: %2").arg(frames).arg(count);
        if (unknown)
            items << QStringLiteral("?: %1").arg(unknown);
        return items.join(QStringLiteral(", "));
    }
};

// A table per desktop, load and timing of the refreshes each part lasted, and
// what its columns mean; markMs and maskMs: the parts' times.
void printPartsTables(const std::vector<TPartsSeries> &all, int markMs, int maskMs);
