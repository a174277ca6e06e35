#include "core/FlashRecord.h"

#include "core/WordText.h"

#include <algorithm>

TFlashRecordEntry makeFlashRecordEntry(const QString &word, std::int32_t requestedMS,
                                       const TFlashShown &shown, const QDateTime &now,
                                       std::int64_t nowCounter, std::int64_t counterFrequency)
{
    TFlashRecordEntry entry;
    const std::int64_t sinceOnset = std::max<std::int64_t>(nowCounter - shown.onset, 0);
    entry.shownAt =
        counterFrequency > 0 ? now.addMSecs(-(sinceOnset * 1000 / counterFrequency)) : now;
    entry.word = wordForMessage(word);
    entry.requestedMS = requestedMS;
    entry.onScreenMS = shown.onScreenMS;
    entry.framesPlanned = shown.framesPlanned;
    entry.framesShown = shown.framesShown;
    entry.frameLocked = shown.frameLocked;
    return entry;
}

TFlashRecord::TFlashRecord(qsizetype maxEntries) : FMaxEntries(std::max<qsizetype>(maxEntries, 1))
{
}

void TFlashRecord::append(TFlashRecordEntry entry)
{
    if (size() < FMaxEntries) {
        FEntries.push_back(std::move(entry));
        return;
    }
    FEntries[static_cast<std::size_t>(FOldest)] = std::move(entry);
    FOldest = (FOldest + 1) % FMaxEntries;
}

const TFlashRecordEntry &TFlashRecord::at(qsizetype index) const
{
    return FEntries[static_cast<std::size_t>((FOldest + index) % size())];
}

bool TFlashRecord::hasFrameCounts() const
{
    return std::any_of(FEntries.begin(), FEntries.end(), [](const TFlashRecordEntry &entry) {
        return entry.framesPlanned.has_value() || entry.framesShown.has_value();
    });
}
