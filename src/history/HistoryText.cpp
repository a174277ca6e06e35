/*
 * Converts flashes between the running record and the history, rebuilds a kept session's figures
 * from its flashes, and makes the German texts and the CSV file. For the rebuilding, the flashes
 * are replayed into an exercise, the exercise's counts and threshold go into the session, and the
 * display times at start and end come from the first and last flash. The functions share no state;
 * the flashes have to come in the order they were shown.
 */
#include "history/HistoryText.h"

#include "core/FlashRecordText.h"

THistoryFlash historyFlashOfEntry(const TFlashRecordEntry &entry, const QString &sessionId,
                                  const QString &listFile, const QDateTime &now)
{
    THistoryFlash flash;
    static_cast<TFlashEntry &>(flash) = entry;
    flash.sessionId = sessionId;
    QDate day = now.date();
    // An entry of 23:59:58 handled at 00:00:03 on the 11th is later than now's time of day, so it
    // is dated the 10th; without the step back it would lie almost a day in the future.
    if (entry.shownAt.isValid() && entry.shownAt > now.time())
        day = day.addDays(-1);
    flash.shownAt = entry.shownAt.isValid() ? QDateTime(day, entry.shownAt) : now;
    flash.listFile = listFile;
    return flash;
}

TFlashRecordEntry recordEntryOfHistoryFlash(const THistoryFlash &flash)
{
    TFlashRecordEntry entry;
    static_cast<TFlashEntry &>(entry) = flash;
    // Date, session id and list file are not carried over, so historyFlashOfEntry() has to be
    // given them anew.
    entry.shownAt = flash.shownAt.time();
    return entry;
}

TExercise exerciseOfSession(const THistorySession &session,
                            const std::vector<THistoryFlash> &flashes)
{
    TExercise exercise;
    exercise.setAdapting(session.adaptDisplayTime);
    for (const THistoryFlash &flash : flashes)
        exercise.addKeptFlash(flash.requestedMS, flash.mark, flash.onScreenMS, flash.cutShort);
    return exercise;
}

void countSession(THistorySession &session, const TExercise &exercise)
{
    const TExerciseCounts counts = exercise.counts();
    session.shown = counts.shown;
    session.right = counts.right;
    session.wrong = counts.wrong;
    session.cutShort = counts.cutShort;
    session.thresholdMS = exercise.thresholdMS();
}

THistorySession sessionCountedFromFlashes(THistorySession session,
                                          const std::vector<THistoryFlash> &flashes)
{
    countSession(session, exerciseOfSession(session, flashes));
    if (!flashes.empty()) {
        // A start time the session kept wins over the flashes, while the end is taken from the
        // last flash regardless. With no start kept and flashes at 300, 280 and 278 ms, the
        // session gets 300 and 278.
        if (session.displayTimeAtStartMS <= 0)
            session.displayTimeAtStartMS = flashes.front().requestedMS;
        session.displayTimeAtEndMS = flashes.back().requestedMS;
    } else if (session.displayTimeAtEndMS <= 0) {
        // No word shown yet: the time is still the one it started with.
        session.displayTimeAtEndMS = session.displayTimeAtStartMS;
    }
    return session;
}

QByteArray historyFlashesCsv(const std::vector<THistoryFlash> &flashes)
{
    const QLocale locale = csvLocale();
    QString text;
    text.reserve(256 + qsizetype(flashes.size()) * 80);
    // The date first, the list last: the record's columns keep their order.
    QStringList cells{QStringLiteral("Datum")};
    for (int column = 0; column < kRecordStoredColumnCount; ++column)
        cells << flashRecordColumnTitle(column);
    cells << QStringLiteral("Liste");
    appendCsvRow(text, cells);
    for (const THistoryFlash &flash : flashes) {
        cells.clear();
        cells << flash.shownAt.date().toString(QStringLiteral("dd.MM.yyyy"));
        for (int column = 0; column < kRecordStoredColumnCount; ++column)
            cells << flashRecordCellText(flash, flash.shownAt.time(), column, locale);
        // The date in front shifts the record's columns by one, so the word's cell is 1 +
        // kRecordWordColumn, and the list, added last, is at cells.size() - 1.
        cells << flash.listFile;
        // A list's file name is as free as a word.
        appendCsvRow(text, cells, {1 + kRecordWordColumn, int(cells.size()) - 1});
    }
    return csvFileBytes(text);
}

QString historyPanelText(const QString &readerName, int waiting, bool off, const QString &note)
{
    QStringList parts;
    // A long name would push the other panels away.
    constexpr qsizetype kLongestName = 40;
    // Cutting at 39 and adding the ellipsis keeps a long name at 40 characters in all; one of
    // exactly 40 stays whole.
    if (!readerName.isEmpty())
        parts << QStringLiteral("Leser: ") +
                     (readerName.size() > kLongestName
                          ? readerName.left(kLongestName - 1) + QStringLiteral("…")
                          : readerName);
    if (off)
        parts << QStringLiteral("Verlauf aus");
    else if (waiting > 0)
        parts << (waiting == 1
                      ? QStringLiteral("Verlauf wartet: 1 Eintrag")
                      : QStringLiteral("Verlauf wartet: %1 Einträge")
                            .arg(QLocale(QLocale::German, QLocale::Germany).toString(waiting)));
    if (!note.isEmpty())
        parts << note;
    return parts.join(QStringLiteral(" · "));
}

QString continuationText(const QDate &date, const QString &listFileName, std::int64_t wordNumber,
                         std::int32_t displayTimeMS)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    QString text =
        QStringLiteral("Weiter wie am %1: ").arg(date.toString(QStringLiteral("dd.MM.yyyy")));
    // Both values go in by one arg() call, so a file name that itself contains %2 is left as it
    // is.
    if (!listFileName.isEmpty())
        text += QStringLiteral("%1, Wort %2, ").arg(listFileName, german.toString(wordNumber));
    return text + QStringLiteral("%1 ms").arg(german.toString(displayTimeMS));
}
