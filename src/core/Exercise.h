#pragma once

// The exercise of this run as the therapist marks it: every flash with its
// display time and mark, the display time that follows the reader when
// adaptation is on, and what the evaluation shows of it (counts, the table of
// display times, the reversals and the threshold).

#include "core/ReadingMark.h"
#include "core/Staircase.h"

#include <QtGlobal>

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

struct TExerciseFlash
{
    // 1 for the first flash of the run; numbers go on when old flashes are dropped.
    std::uint64_t number = 0;
    // The display time the flash was given.
    std::int32_t displayTimeMS = 0;
    TReadingMark mark = TReadingMark::None;
    // The staircase turned at this flash: its mark called for a step against the
    // direction of the step before. Known as soon as the mark is given.
    bool reversal = false;
    // Set once the flash has ended: how long its word was on the screen.
    bool ended = false;
    double shownMS = 0;
    // The word was taken off the screen before its display time was over (a key,
    // a dialog, a menu, a flash started inside it): no trial at its display time,
    // so its mark does not move the staircase.
    bool cutShort = false;
};

struct TExerciseCounts
{
    qsizetype shown = 0;
    qsizetype right = 0;
    qsizetype wrong = 0;
    // Of the shown flashes, those cut short (their marks are counted above too).
    qsizetype cutShort = 0;
    qsizetype unmarked() const { return shown - right - wrong; }
    // Right among the marked words; nothing while no word is marked.
    std::optional<double> shareRight() const;
};

// The flashes given one display time: shown whole with their marks, and cut
// short apart (whatever their marks).
struct TDisplayTimeRow
{
    std::int32_t displayTimeMS = 0;
    qsizetype shown = 0;
    qsizetype right = 0;
    qsizetype wrong = 0;
    qsizetype cutShort = 0;
};

class TExercise
{
public:
    // As many flashes as the record of flashes keeps: an exercise of a few dozen
    // words is far below it, and a run left going for days stays bounded.
    static constexpr qsizetype kMaxFlashes = 100'000;

    explicit TExercise(qsizetype maxFlashes = kMaxFlashes);

    // The 1-up/2-down rule steps the display time. Switching it on starts a new
    // run of right words.
    void setAdapting(bool adapting);
    bool adapting() const { return FAdapting; }

    struct TStart
    {
        std::uint64_t number = 0;
        std::int32_t displayTimeMS = 0;
    };
    // A flash is about to start with displayTimeMS. With adaptation on, the final
    // mark of the flash before may call for a step first (with the refresh lock's
    // period, 0 for the counter timing); the new flash gets the display time that
    // results, which the caller takes as its display time from now on.
    // A flash that has not ended yet is cut short by this one, which blanks its
    // word first.
    TStart flashStarts(std::int32_t displayTimeMS, double refreshPeriodMS);
    // The flash with that number has ended, its word shownMS on the screen, cut
    // short or not.
    void flashEnds(std::uint64_t number, double shownMS, bool cutShort);

    // A flash of an earlier session as it was kept: given displayTimeMS, marked,
    // and ended after shownMS. With adaptation on as it was then, the staircase's
    // reversals and the threshold come out as they did.
    void addKeptFlash(std::int32_t displayTimeMS, TReadingMark mark, double shownMS, bool cutShort);

    // Marks the flash that started last, replacing its mark; its number, or
    // nothing before the first flash.
    std::optional<std::uint64_t> markLast(TReadingMark mark);
    // The mark of the flash with that number (none for a dropped or unknown one).
    TReadingMark markOf(std::uint64_t number) const;

    bool isEmpty() const { return FFlashes.empty(); }
    qsizetype size() const { return static_cast<qsizetype>(FFlashes.size()); }
    qsizetype maxFlashes() const { return FMaxFlashes; }
    // Index 0 is the oldest flash kept.
    const TExerciseFlash &at(qsizetype index) const
    {
        return FFlashes[static_cast<std::size_t>(index)];
    }

    TExerciseCounts counts() const;
    // Shown, right and wrong for each display time used, shortest first.
    std::vector<TDisplayTimeRow> displayTimeTable() const;
    // The display times at the reversals, oldest first.
    std::vector<std::int32_t> reversalTimes() const;
    // The mean display time at the last six reversals; nothing before six.
    std::optional<double> thresholdMS() const;

private:
    const TExerciseFlash *find(std::uint64_t number) const;
    TExerciseFlash *find(std::uint64_t number);
    void count(TReadingMark mark, int delta);
    // The step the last flash's mark calls for as it stands now, if any.
    std::optional<staircase::TDirection> pendingStep() const;
    // Whether the last flash is a reversal, from its mark as it stands now.
    void updateLastReversal();

    std::deque<TExerciseFlash> FFlashes;
    qsizetype FMaxFlashes;
    std::uint64_t FLastNumber = 0;
    bool FAdapting = false;
    staircase::TUpDownRule FRule;
    std::optional<staircase::TDirection> FLastDirection;
    // Kept up to date, so that the status line needs no pass over the flashes.
    qsizetype FRight = 0;
    qsizetype FWrong = 0;
    qsizetype FCutShort = 0;
};
