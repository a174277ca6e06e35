#pragma once

// How the record of flashes reads: its columns, the text of each cell, and the
// CSV file made from it for German spreadsheet programs.

#include "core/FlashRecord.h"

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringList>

enum TFlashRecordColumn
{
    kRecordTimeColumn,
    kRecordWordColumn,
    kRecordRequestedColumn,
    kRecordOnScreenColumn,
    kRecordCutShortColumn,
    kRecordFramesPlannedColumn,
    kRecordFramesShownColumn,
    kRecordTimingColumn,
    kRecordConfirmationColumn,
    kRecordPriorityColumn,
    kRecordMarkColumn,
    kRecordDidNotFitColumn,
    // Only the record of the run has this one; the history keeps the columns before it.
    kRecordSyllablesColumn,
    kRecordColumnCount
};
inline constexpr int kRecordStoredColumnCount = kRecordSyllablesColumn;

QString flashRecordColumnTitle(int column);

// The cell's text with the locale's numbers (its group separator only when its
// number options allow one); milliseconds on the screen with one decimal, frame
// counts empty when unknown, "nicht bestätigt" for a time on the screen that
// nobody confirmed, "ja" for a word taken off the screen early and nothing for
// one shown its full time; likewise "ja" for a word too wide for the surface,
// and "nicht bereit" for a word shown in one colour because its syllables were
// not ready yet.
// The record's entries and the history's flashes read the same; shownAt is the
// flash's time of day.
QString flashRecordCellText(const TFlashEntry &flash, QTime shownAt, int column,
                            const QLocale &locale);
inline QString flashRecordCellText(const TFlashRecordEntry &entry, int column,
                                   const QLocale &locale)
{
    return flashRecordCellText(entry, entry.shownAt, column, locale);
}

// The timing's name in the record, the name of who confirmed the time on the
// screen, and a sentence for the user saying how a timing with that
// confirmation measures the time on the screen.
QString flashTimingName(bool frameLocked);
QString flashConfirmationName(TFlashConfirmation confirmedBy);
QString flashTimingDescription(bool frameLocked, TFlashConfirmation confirmedBy);

// The record as a CSV file for German spreadsheet programs: UTF-8 with a byte
// order mark, a header row, ';' between cells, CR LF after each row, decimal
// commas without group separators. A cell with ';', '"', CR or LF is put in
// quotes with its quotes doubled. A word that a spreadsheet would take for a
// formula (it begins with '=', '+', '-', '@', a tab or CR) gets an apostrophe in
// front, so that it is shown as text and never evaluated.
QByteArray flashRecordCsv(const TFlashRecord &record);

// The parts of that file, for other tables written the same way: the locale of
// its numbers, one row (the cells at freeTextColumns hold the user's text, such
// as words, kept from being read as a formula), and the text as the file's bytes.
QLocale csvLocale();
void appendCsvRow(QString &text, const QStringList &cells, const QList<int> &freeTextColumns = {});
QByteArray csvFileBytes(const QString &text);
