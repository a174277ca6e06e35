/*
 * Turns the outcome of a finished flash into a record entry and keeps such entries in a deque of
 * bounded length. A mark is added afterwards, by searching back from the newest entry for the
 * flash's number.
 */
#include "core/FlashRecord.h"

#include "core/WordText.h"

#include <algorithm>

TFlashRecordEntry makeFlashRecordEntry(const QString &word, std::int32_t requestedMS,
                                       const TFlashShown &shown, const QDateTime &now,
                                       std::int64_t nowCounter, std::int64_t counterFrequency)
{
    TFlashRecordEntry entry;
    const std::int64_t sinceOnset = std::max<std::int64_t>(nowCounter - shown.onset, 0);
    // 30,000 ticks at 10,000,000 a second are 3 ms, so the onset is `now` less 3 ms.
    const QDateTime onset =
        counterFrequency > 0 ? now.addMSecs(-(sinceOnset * 1000 / counterFrequency)) : now;
    entry.shownAt = onset.time();
    entry.word = wordForMessage(word);
    entry.requestedMS = requestedMS;
    // Copies only the shared outcome part. exerciseFlash stays 0 here, and setMark finds entries
    // by it.
    static_cast<TFlashOutcome &>(entry) = shown;
    return entry;
}

// At least one entry, or append would pop from an empty deque.
TFlashRecord::TFlashRecord(qsizetype maxEntries) : FMaxEntries(std::max<qsizetype>(maxEntries, 1))
{
}

void TFlashRecord::append(TFlashRecordEntry entry)
{
    if (size() >= FMaxEntries)
        FEntries.pop_front();
    FEntries.push_back(std::move(entry));
}

void TFlashRecord::setMark(std::uint64_t exerciseFlash, TReadingMark mark, qsizetype newest)
{
    // Looking no further keeps a mark given during a flash, whose entry does not
    // exist yet, from walking the whole record.
    const qsizetype first = std::max<qsizetype>(size() - newest, 0);
    // With 10 entries and newest = 2, only indexes 9 and 8 are examined.
    for (qsizetype index = size() - 1; index >= first; --index) {
        TFlashRecordEntry &entry = FEntries[static_cast<std::size_t>(index)];
        if (entry.exerciseFlash == exerciseFlash) {
            entry.mark = mark;
            return;
        }
    }
}

bool TFlashRecord::hasFrameCounts() const
{
    return std::any_of(FEntries.begin(), FEntries.end(), [](const TFlashRecordEntry &entry) {
        return entry.framesPlanned.has_value() || entry.framesShown.has_value();
    });
}
