/*
 * Keeps a bounded queue of flashes, running totals of their marks, and the staircase that steps
 * the display time. A flash is added by flashStarts, then marked and ended in either order; its
 * mark moves the staircase only when the next flash starts, so until then it can be corrected
 * freely. The reversal flag of the newest flash is worked out afresh whenever its mark or ending
 * changes. Code that changes a mark, sets cutShort or drops a flash must adjust the totals in the
 * same step.
 */
#include "core/Exercise.h"

#include <algorithm>
#include <map>
#include <utility>

std::optional<double> TExerciseCounts::shareRight() const
{
    const qsizetype marked = right + wrong;
    // With no marks the division would be 0 / 0; three right and one wrong give 0.75.
    if (marked == 0)
        return std::nullopt;
    return double(right) / double(marked);
}

// A bound of at least 1 ensures that flashStarts has a flash to drop when the bound is reached;
// with 0 it would take the front of an empty queue.
TExercise::TExercise(qsizetype maxFlashes) : FMaxFlashes(std::max<qsizetype>(maxFlashes, 1)) {}

void TExercise::setAdapting(bool adapting)
{
    // Only the change from off to on restarts the rule, so a repeated call with true keeps the
    // current run of right words.
    if (adapting && !FAdapting)
        FRule.restart();
    FAdapting = adapting;
}

std::optional<staircase::TDirection> TExercise::pendingStep() const
{
    if (!FAdapting || FFlashes.empty() || FFlashes.back().cutShort)
        return std::nullopt;
    // Works on a copy, because afterMark advances the rule and this question may be asked several
    // times for one flash.
    staircase::TUpDownRule rule = FRule;
    return rule.afterMark(FFlashes.back().mark);
}

void TExercise::updateLastReversal()
{
    if (FFlashes.empty())
        return;
    const std::optional<staircase::TDirection> direction = pendingStep();
    // FLastDirection still holds the step before this flash. A mark that calls for no step, or for
    // one in the same direction, clears a flag set earlier.
    FFlashes.back().reversal = direction && FLastDirection && *FLastDirection != *direction;
}

TExercise::TStart TExercise::flashStarts(std::int32_t displayTimeMS, double refreshPeriodMS)
{
    // The step comes from the flash before's mark as it stands now, so a
    // corrected mark counts as corrected; each flash is looked at once, here.
    if (!FFlashes.empty()) {
        TExerciseFlash &last = FFlashes.back();
        if (!last.ended && !last.cutShort) {
            last.cutShort = true;
            ++FCutShort;
        }
        // Has to come before the rule and FLastDirection move on; afterwards the mark would be
        // counted twice and its direction compared with itself.
        updateLastReversal();
        if (FAdapting && !last.cutShort)
            if (const std::optional<staircase::TDirection> direction = FRule.afterMark(last.mark)) {
                FLastDirection = direction;
                displayTimeMS = staircase::step(displayTimeMS, *direction, refreshPeriodMS);
            }
    }
    if (size() >= FMaxFlashes) {
        // The oldest flash leaves the totals before it leaves the queue. The rule and the last
        // direction stay as they are.
        count(FFlashes.front().mark, -1);
        FCutShort -= FFlashes.front().cutShort ? 1 : 0;
        FFlashes.pop_front();
    }
    TExerciseFlash flash;
    flash.number = ++FLastNumber;
    flash.displayTimeMS = displayTimeMS;
    FFlashes.push_back(flash);
    return {flash.number, displayTimeMS};
}

void TExercise::addKeptFlash(std::int32_t displayTimeMS, TReadingMark mark, double shownMS,
                             bool cutShort)
{
    // The step the staircase took before it is in the display time as kept; the
    // rule is followed only for the reversals.
    const std::uint64_t number = flashStarts(displayTimeMS, 0).number;
    // flashStarts may have stepped the time it was given, so the kept value is put back.
    FFlashes.back().displayTimeMS = displayTimeMS;
    markLast(mark);
    // Ending the flash here keeps the next flashStarts from treating it as cut short.
    flashEnds(number, shownMS, cutShort);
}

std::optional<std::uint64_t> TExercise::markLast(TReadingMark mark)
{
    if (FFlashes.empty())
        return std::nullopt;
    TExerciseFlash &last = FFlashes.back();
    // Taking the old mark out first makes a correction from right to wrong move one count across,
    // and a repeated mark change nothing.
    count(last.mark, -1);
    last.mark = mark;
    count(mark, +1);
    updateLastReversal();
    return last.number;
}

void TExercise::flashEnds(std::uint64_t number, double shownMS, bool cutShort)
{
    TExerciseFlash *found = find(number);
    // The end of a flash that has already been dropped is ignored.
    if (!found)
        return;
    TExerciseFlash &flash = *found;
    flash.ended = true;
    flash.shownMS = shownMS;
    // A flash cut short by the next one may still report its own end; the test keeps it from being
    // counted twice, and a false argument does not clear the flag.
    if (cutShort && !flash.cutShort) {
        flash.cutShort = true;
        ++FCutShort;
    }
    // For an older flash the step has already been decided, so its reversal flag stays.
    if (&flash == &FFlashes.back())
        updateLastReversal();
}

TReadingMark TExercise::markOf(std::uint64_t number) const
{
    const TExerciseFlash *flash = find(number);
    return flash ? flash->mark : TReadingMark::None;
}

TExerciseFlash *TExercise::find(std::uint64_t number)
{
    return const_cast<TExerciseFlash *>(std::as_const(*this).find(number));
}

const TExerciseFlash *TExercise::find(std::uint64_t number) const
{
    // Numbers are consecutive from the oldest flash kept.
    if (FFlashes.empty() || number < FFlashes.front().number || number > FFlashes.back().number)
        return nullptr;
    // With 41 as the oldest number, flash 43 is at index 2.
    return &FFlashes[static_cast<std::size_t>(number - FFlashes.front().number)];
}

void TExercise::count(TReadingMark mark, int delta)
{
    if (mark == TReadingMark::Right)
        FRight += delta;
    else if (mark == TReadingMark::Wrong)
        FWrong += delta;
}

TExerciseCounts TExercise::counts() const
{
    TExerciseCounts counts;
    counts.shown = size();
    counts.right = FRight;
    counts.wrong = FWrong;
    counts.cutShort = FCutShort;
    return counts;
}

std::vector<TDisplayTimeRow> TExercise::displayTimeTable() const
{
    // The map's key order puts the shortest display time first.
    std::map<std::int32_t, TDisplayTimeRow> rows;
    for (const TExerciseFlash &flash : FFlashes) {
        TDisplayTimeRow &row = rows[flash.displayTimeMS];
        row.displayTimeMS = flash.displayTimeMS;
        if (flash.cutShort) {
            ++row.cutShort;
            // Leaves cut short flashes out of the row's shown, right and wrong, whereas counts()
            // includes them in its totals.
            continue;
        }
        ++row.shown;
        row.right += flash.mark == TReadingMark::Right ? 1 : 0;
        row.wrong += flash.mark == TReadingMark::Wrong ? 1 : 0;
    }
    std::vector<TDisplayTimeRow> table;
    table.reserve(rows.size());
    for (const auto &[time, row] : rows)
        table.push_back(row);
    return table;
}

std::vector<std::int32_t> TExercise::reversalTimes() const
{
    std::vector<std::int32_t> times;
    for (const TExerciseFlash &flash : FFlashes)
        if (flash.reversal)
            times.push_back(flash.displayTimeMS);
    return times;
}

std::optional<double> TExercise::thresholdMS() const
{
    // Computed from the flashes still kept, so a reversal no longer contributes once its flash is
    // dropped.
    return staircase::thresholdMS(reversalTimes());
}
