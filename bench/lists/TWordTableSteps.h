#pragma once

#include <QString>

#include <functional>
#include <optional>

// The steps of the list benchmark on German words: the syllable patterns, the
// syllables of the whole dictionary, the word table made from its sources and
// loaded, the list maker's preview over the whole table, and its dialog opened
// (that step needs a QApplication: the benchmark makes one, offscreen, for it).
struct TWordTableRow
{
    const char *step;
    const char *label;
    double targetSeconds; // 0: no target
};
// In the order they run and are printed.
extern const TWordTableRow kWordTableRows[];
extern const std::size_t kWordTableRowCount;

// One run of the step: its elapsed time in seconds, or nullopt when it failed
// (said on standard error). nullopt for a name that is no step of these.
using TTimedStep = std::function<std::optional<double>()>;
std::optional<TTimedStep> wordTableStep(const QString &step, const QString &dictionary);
