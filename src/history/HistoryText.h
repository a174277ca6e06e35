#pragma once

// Between the record of this run and the history: a flash of the record as the
// history keeps it and back, a kept session as the evaluation reads it, and a
// reader's flashes as a CSV file in the record's conventions.

#include "core/Exercise.h"
#include "core/FlashRecord.h"
#include "history/HistoryStore.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <vector>

// The record's entry as the history keeps it. The entry knows only the time of
// day; its date is now's, or the day before for a time after now (a flash shown
// just before midnight, recorded just after).
THistoryFlash historyFlashOfEntry(const TFlashRecordEntry &entry, const QString &sessionId,
                                  const QString &listFile, const QDateTime &now);
TFlashRecordEntry recordEntryOfHistoryFlash(const THistoryFlash &flash);

// The session's exercise as it ran: its flashes with their display times and
// marks, the reversals and the threshold (with adaptation as the session kept it).
TExercise exerciseOfSession(const THistorySession &session,
                            const std::vector<THistoryFlash> &flashes);

// The session's counts and threshold as the exercise has them.
void countSession(THistorySession &session, const TExercise &exercise);

// The session with its counts and threshold taken from its flashes: for a
// session that never ended (the program was killed), whose own are not kept.
THistorySession sessionCountedFromFlashes(THistorySession session,
                                          const std::vector<THistoryFlash> &flashes);

// The reader's flashes, oldest first, as a CSV file for German spreadsheet
// programs: the date, the record's columns, and the word list.
QByteArray historyFlashesCsv(const std::vector<THistoryFlash> &flashes);

// The console's history panel: the chosen reader ("Leser: Anna"), and how many
// entries wait for the database ("Verlauf wartet: 3 Einträge"); empty with
// neither. off: the history is off for this run. note follows them.
QString historyPanelText(const QString &readerName, int waiting, bool off,
                         const QString &note = QString());

// What a chosen reader continues with: "Weiter wie am 10.12.2026:
// zweisilbig.txt, Wort 23, 278 ms"; without a list's file name (its list was
// not restored) the time alone.
QString continuationText(const QDate &date, const QString &listFileName, std::int64_t wordNumber,
                         std::int32_t displayTimeMS);
