#include "core/HistoryText.h"

#include "core/FlashRecordText.h"

THistoryFlash historyFlashOfEntry(const TFlashRecordEntry &entry, const QString &sessionId,
                                  const QString &listFile, const QDateTime &now)
{
    THistoryFlash flash;
    flash.sessionId = sessionId;
    flash.exerciseFlash = entry.exerciseFlash;
    QDate day = now.date();
    if (entry.shownAt.isValid() && entry.shownAt > now.time())
        day = day.addDays(-1);
    flash.shownAt = entry.shownAt.isValid() ? QDateTime(day, entry.shownAt) : now;
    flash.word = entry.word;
    flash.listFile = listFile;
    flash.requestedMS = entry.requestedMS;
    flash.onScreenMS = entry.onScreenMS;
    flash.confirmedBy = entry.confirmedBy;
    flash.framesPlanned = entry.framesPlanned;
    flash.framesShown = entry.framesShown;
    flash.frameLocked = entry.frameLocked;
    flash.prioritiesRaised = entry.prioritiesRaised;
    flash.cutShort = entry.cutShort;
    flash.didNotFit = entry.didNotFit;
    flash.mark = entry.mark;
    return flash;
}

TFlashRecordEntry recordEntryOfHistoryFlash(const THistoryFlash &flash)
{
    TFlashRecordEntry entry;
    entry.shownAt = flash.shownAt.time();
    entry.word = flash.word;
    entry.requestedMS = flash.requestedMS;
    entry.onScreenMS = flash.onScreenMS;
    entry.confirmedBy = flash.confirmedBy;
    entry.framesPlanned = flash.framesPlanned;
    entry.framesShown = flash.framesShown;
    entry.frameLocked = flash.frameLocked;
    entry.prioritiesRaised = flash.prioritiesRaised;
    entry.cutShort = flash.cutShort;
    entry.didNotFit = flash.didNotFit;
    entry.exerciseFlash = flash.exerciseFlash;
    entry.mark = flash.mark;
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

THistorySession sessionCountedFromFlashes(THistorySession session,
                                          const std::vector<THistoryFlash> &flashes)
{
    const TExercise exercise = exerciseOfSession(session, flashes);
    const TExerciseCounts counts = exercise.counts();
    session.shown = counts.shown;
    session.right = counts.right;
    session.wrong = counts.wrong;
    session.cutShort = counts.cutShort;
    session.thresholdMS = exercise.thresholdMS();
    if (!flashes.empty()) {
        if (session.displayTimeAtStartMS <= 0)
            session.displayTimeAtStartMS = flashes.front().requestedMS;
        session.displayTimeAtEndMS = flashes.back().requestedMS;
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
    for (int column = 0; column < kRecordColumnCount; ++column)
        cells << flashRecordColumnTitle(column);
    cells << QStringLiteral("Liste");
    appendCsvRow(text, cells);
    for (const THistoryFlash &flash : flashes) {
        const TFlashRecordEntry entry = recordEntryOfHistoryFlash(flash);
        cells.clear();
        cells << flash.shownAt.date().toString(QStringLiteral("dd.MM.yyyy"));
        for (int column = 0; column < kRecordColumnCount; ++column)
            cells << flashRecordCellText(entry, column, locale);
        cells << flash.listFile;
        // A list's file name is as free as a word.
        appendCsvRow(text, cells, {1 + kRecordWordColumn, int(cells.size()) - 1});
    }
    return csvFileBytes(text);
}

QString historyPanelText(const QString &readerName, int waiting, bool off)
{
    QStringList parts;
    // A long name would push the other panels away.
    constexpr qsizetype kLongestName = 40;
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
    return parts.join(QStringLiteral(" · "));
}
