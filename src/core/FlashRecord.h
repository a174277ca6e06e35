#pragma once

// The record of every flash of the run, as it was shown: kept in memory for the
// run only, bounded to the newest flashes, and written nowhere unless the user
// saves it.

#include "core/ReadingMark.h"

#include <QDateTime>
#include <QString>
#include <QTime>

#include <cstdint>
#include <deque>
#include <optional>

// Who confirmed when the word was on the screen.
enum class TFlashConfirmation
{
    // Nobody: the display reports no frames here (no X server with Present), or
    // it did not answer in time. The program's own measure is no measure of the screen.
    None,
    // The onset from the display's report of the word's frame, the end from the
    // X server's answer that the blank is drawn: right where no compositor stands
    // between the server and the screen.
    DisplayServer,
    // Onset and end from the display's reports of both frames.
    Screen
};

// What the screen showed of one flash, as the timing that ran it knows it.
struct TFlashOutcome
{
    // How long the word was on the screen, in milliseconds, as far as the
    // program knows it; a measure of the screen only when confirmedBy says so.
    double onScreenMS = 0;
    TFlashConfirmation confirmedBy = TFlashConfirmation::None;
    // The frames the word was planned for (refresh-locked timing) and the frames
    // it was shown in (wherever the display counts them).
    std::optional<int> framesPlanned;
    std::optional<int> framesShown;
    // Which timing ran the flash: locked to the refresh, or the counter.
    bool frameLocked = false;
    // Whether the showing thread ran at raised priority.
    bool prioritiesRaised = false;
    // The word was taken off the screen before its display time was over (a key,
    // a dialog, a menu, a flash inside it); onScreenMS still says what was shown.
    bool cutShort = false;
    // The word was wider than the surface and drawn cut at its edges (long words
    // are not shrunk, or not even the smallest size fits).
    bool didNotFit = false;
    // The word was to be shown in its syllables' colours, but the syllables were
    // not ready yet: it was shown in one colour. Kept for the run's record only.
    bool syllablesPending = false;
};

// What one flash put on the screen, when it began. The window's flash adapter
// fills it; the record entry is made from it once the flash has returned.
struct TFlashShown : TFlashOutcome
{
    // The counter value (the platform's high-resolution counter) at the word's
    // onset; gives the entry its time of day.
    std::int64_t onset = 0;
};

// One flash as it is kept, in the record of the run and in the readers' history:
// the word, the display time asked for, what the screen showed, and the mark.
struct TFlashEntry : TFlashOutcome
{
    QString word;
    std::int32_t requestedMS = 0;
    // The therapist's mark, which may come or change after the entry was made.
    TReadingMark mark = TReadingMark::None;
    // The flash's number in the exercise.
    std::uint64_t exerciseFlash = 0;
};

// The record's entry: the flash and its local time of day at the word's onset.
// Kept as a time of day, not as a date and time, so that showing it needs no time
// zone lookup per row.
struct TFlashRecordEntry : TFlashEntry
{
    QTime shownAt;
};

// The entry for a flash of word at requestedMS that showed what `shown` says.
// `now` and `nowCounter` are the local time and the counter read together after
// the flash; the onset's time of day is counted back from them. A word longer
// than a message may quote is kept as a message quotes it, so that the bound on
// the number of entries also bounds the memory.
TFlashRecordEntry makeFlashRecordEntry(const QString &word, std::int32_t requestedMS,
                                       const TFlashShown &shown, const QDateTime &now,
                                       std::int64_t nowCounter, std::int64_t counterFrequency);

// The newest flashes, oldest first. Appending is cheap and never moves the
// entries already kept (a deque grows in small blocks); once the bound is
// reached, the oldest entry goes as the newest comes.
class TFlashRecord
{
public:
    static constexpr qsizetype kMaxEntries = 100'000;

    explicit TFlashRecord(qsizetype maxEntries = kMaxEntries);

    void append(TFlashRecordEntry entry);
    qsizetype size() const { return static_cast<qsizetype>(FEntries.size()); }
    bool isEmpty() const { return FEntries.empty(); }
    qsizetype maxEntries() const { return FMaxEntries; }
    // Index 0 is the oldest entry kept, size() - 1 the newest.
    const TFlashRecordEntry &at(qsizetype index) const
    {
        return FEntries[static_cast<std::size_t>(index)];
    }
    // Sets the mark of the entry for the exercise's flash with that number among
    // the newest entries. Marks go to the flash that started last: once it has
    // ended, only the flashes it ran inside can have ended after it, so its entry
    // is among the newest (nesting depth + 1); before, it has none yet.
    void setMark(std::uint64_t exerciseFlash, TReadingMark mark, qsizetype newest);
    // True when some entry has frame counts (the refresh-locked timing ran).
    bool hasFrameCounts() const;

private:
    std::deque<TFlashRecordEntry> FEntries;
    qsizetype FMaxEntries;
};
