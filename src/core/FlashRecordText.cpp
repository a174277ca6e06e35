/*
 * Turns flash entries into German text, cell by cell, and joins the cells into CSV. flashRecordCsv
 * shows the whole path: titles and cell texts go through appendCsvRow, which adds quoting and
 * separators, and csvFileBytes encodes the finished text once at the end. The cell texts
 * themselves carry no CSV escaping, which belongs to the row step alone. Titles, cell texts and
 * the choice of the guarded word column all depend on the same column numbers, so a new column
 * needs a case in both switches.
 */
#include "core/FlashRecordText.h"

namespace {

// "HH:mm:ss" by hand: QTime::toString parses its format for every one of up to
// 100,000 rows.
QString timeOfDayText(QTime time)
{
    // The parts of an invalid time are -1, which would not give digits.
    if (!time.isValid())
        return QString();
    const int parts[] = {time.hour(), time.minute(), time.second()};
    QString text(8, u':');
    // Part n fills positions 3n and 3n + 1, so the colons at 2 and 5 stay. An hour of 9 gives 9 /
    // 10 = 0 and 9 % 10 = 9, thus "09".
    for (int part = 0; part < 3; ++part) {
        text[part * 3] = QChar(u'0' + parts[part] / 10);
        text[part * 3 + 1] = QChar(u'0' + parts[part] % 10);
    }
    return text;
}

QString frameCount(const std::optional<int> &frames, const QLocale &locale)
{
    return frames ? locale.toString(*frames) : QString();
}

bool looksLikeFormula(const QString &text)
{
    if (text.isEmpty())
        return false;
    switch (text.front().unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r':
        return true;
    default:
        return false;
    }
}

QString csvCell(const QString &text)
{
    // Unquoted, a semicolon would start a new cell and a CR or LF a new row.
    const bool needsQuotes =
        text.contains(u';') || text.contains(u'"') || text.contains(u'\r') || text.contains(u'\n');
    if (!needsQuotes)
        return text;
    QString quoted = text;
    // The inner quotes are doubled before the outer ones are added, which must stay single: a"b;c
    // becomes "a""b;c".
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString csvWordCell(const QString &word)
{
    // The apostrophe goes in before the quoting, so that it ends up inside the quotes: =a;b
    // becomes "'=a;b".
    return csvCell(looksLikeFormula(word) ? u'\'' + word : word);
}

} // namespace

QString flashRecordColumnTitle(int column)
{
    switch (column) {
    case kRecordTimeColumn:
        return QStringLiteral("Uhrzeit");
    case kRecordWordColumn:
        return QStringLiteral("Wort");
    case kRecordRequestedColumn:
        return QStringLiteral("Angefordert (ms)");
    case kRecordOnScreenColumn:
        return QStringLiteral("Angezeigt (ms)");
    case kRecordCutShortColumn:
        return QStringLiteral("Abgebrochen");
    case kRecordFramesPlannedColumn:
        return QStringLiteral("Bilder geplant");
    case kRecordFramesShownColumn:
        return QStringLiteral("Bilder gezeigt");
    case kRecordTimingColumn:
        return QStringLiteral("Zeitmessung");
    case kRecordConfirmationColumn:
        return QStringLiteral("Bestätigt durch");
    case kRecordPriorityColumn:
        return QStringLiteral("Priorität erhöht");
    case kRecordMarkColumn:
        return QStringLiteral("Bewertung");
    case kRecordDidNotFitColumn:
        return QStringLiteral("Zu breit");
    case kRecordSyllablesColumn:
        return QStringLiteral("Silbenfarben");
    default:
        return QString();
    }
}

// The time of day comes as its own parameter because TFlashEntry has none; only the record's entry
// type stores it.
QString flashRecordCellText(const TFlashEntry &entry, QTime shownAt, int column,
                            const QLocale &locale)
{
    switch (column) {
    case kRecordTimeColumn:
        return timeOfDayText(shownAt);
    case kRecordWordColumn:
        return entry.word;
    case kRecordRequestedColumn:
        return locale.toString(entry.requestedMS);
    case kRecordOnScreenColumn:
        // onScreenMS may hold a mere estimate of the program, so the confirmation is tested before
        // the number is shown. A confirmed 33.34 reads "33,3" in a German locale.
        if (entry.confirmedBy == TFlashConfirmation::None)
            return QStringLiteral("nicht bestätigt");
        return locale.toString(entry.onScreenMS, 'f', 1);
    case kRecordCutShortColumn:
        return entry.cutShort ? QStringLiteral("ja") : QString();
    case kRecordFramesPlannedColumn:
        return frameCount(entry.framesPlanned, locale);
    case kRecordFramesShownColumn:
        return frameCount(entry.framesShown, locale);
    case kRecordTimingColumn:
        return flashTimingName(entry.frameLocked);
    case kRecordConfirmationColumn:
        return flashConfirmationName(entry.confirmedBy);
    case kRecordPriorityColumn:
        // Both answers are written out here, while the columns for exceptions leave the normal
        // case empty.
        return entry.prioritiesRaised ? QStringLiteral("ja") : QStringLiteral("nein");
    case kRecordMarkColumn:
        return readingMarkText(entry.mark);
    case kRecordDidNotFitColumn:
        return entry.didNotFit ? QStringLiteral("ja") : QString();
    case kRecordSyllablesColumn:
        return entry.syllablesPending ? QStringLiteral("nicht bereit") : QString();
    default:
        return QString();
    }
}

QString flashTimingName(bool frameLocked)
{
    return frameLocked ? QStringLiteral("Bildwiederholung") : QStringLiteral("Zähler");
}

QString flashConfirmationName(TFlashConfirmation confirmedBy)
{
    // Without a default label, a compiler that checks switches over enums can report a
    // confirmation added later that has no name here.
    switch (confirmedBy) {
    case TFlashConfirmation::Screen:
        return QStringLiteral("Bildschirm");
    case TFlashConfirmation::DisplayServer:
        return QStringLiteral("Bildschirm und Anzeigeserver");
    case TFlashConfirmation::None:
        break;
    }
    return QString();
}

QString flashTimingDescription(bool frameLocked, TFlashConfirmation confirmedBy)
{
    // frameLocked makes a difference only for Screen. None leaves the switch for the text at the
    // end, which explains the "nicht bestätigt" of the cells.
    switch (confirmedBy) {
    case TFlashConfirmation::Screen:
        if (frameLocked)
            return QStringLiteral(
                "„Angezeigt“ mit der Zeitmessung „Bildwiederholung“: die Zeit zwischen den "
                "beiden Bildwechseln, mit denen der Bildschirm das Wort nach Auskunft des "
                "Anzeigeservers gezeigt und wieder gelöscht hat.");
        return QStringLiteral(
            "„Angezeigt“ mit der Zeitmessung „Zähler“, bestätigt durch den Bildschirm: die Zeit "
            "zwischen den beiden Bildwechseln, mit denen der Bildschirm das Wort nach Auskunft "
            "des Anzeigeservers gezeigt und wieder gelöscht hat (ein Compositor steht zwischen "
            "Programm und Bildschirm; das Wort bleibt mindestens so lange wie eingestellt).");
    case TFlashConfirmation::DisplayServer:
        return QStringLiteral(
            "„Angezeigt“ mit der Zeitmessung „Zähler“, bestätigt durch Bildschirm und "
            "Anzeigeserver: vom Bildwechsel, mit dem das Wort nach Auskunft des Anzeigeservers "
            "auf dem Bildschirm erschien, bis zur Bestätigung des Anzeigeservers, dass es wieder "
            "gelöscht ist (kein Compositor zwischen Anzeigeserver und Bildschirm).");
    case TFlashConfirmation::None:
        break;
    }
    return QStringLiteral(
        "„nicht bestätigt“: Das Grafiksystem hat nicht gemeldet, wann das Wort auf dem "
        "Bildschirm erschien und wieder verschwand (es meldet hier keine Bilder, wie unter "
        "Wayland ohne Xwayland, oder es hat nicht rechtzeitig geantwortet). Die Zeit, die das "
        "Programm mit seinem eigenen Zähler misst, sagt nicht, was der Bildschirm zeigte.");
}

QLocale csvLocale()
{
    QLocale locale(QLocale::German, QLocale::Germany);
    // A display time of 1500 is written "1500", not "1.500".
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

void appendCsvRow(QString &text, const QStringList &cells, const QList<int> &freeTextColumns)
{
    // The separator goes in front of every cell but the first, so no row ends with a stray ';'
    // that would read as one more empty cell.
    for (qsizetype column = 0; column < cells.size(); ++column) {
        if (column > 0)
            text += u';';
        // Cells outside freeTextColumns get the quoting but no apostrophe, so a negative number
        // there stays a number.
        text += freeTextColumns.contains(int(column)) ? csvWordCell(cells[column])
                                                      : csvCell(cells[column]);
    }
    text += QStringLiteral("\r\n");
}

QByteArray csvFileBytes(const QString &text)
{
    // The mark belongs at the start of the file only, so this is called once, after the last row
    // has been appended.
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

QByteArray flashRecordCsv(const TFlashRecord &record)
{
    const QLocale locale = csvLocale();
    QString text;
    // An estimate that saves reallocations, not a limit: 100 entries reserve 256 + 6,400 = 6,656
    // characters, and a longer text still grows.
    text.reserve(256 + record.size() * 64);
    QStringList cells;
    for (int column = 0; column < kRecordColumnCount; ++column)
        cells << flashRecordColumnTitle(column);
    // The titles are fixed texts, so no column is named as free text.
    appendCsvRow(text, cells);
    for (qsizetype row = 0; row < record.size(); ++row) {
        const TFlashRecordEntry &entry = record.at(row);
        // The list is reused from row to row; without clearing it, each row would repeat the
        // header and all rows before it.
        cells.clear();
        for (int column = 0; column < kRecordColumnCount; ++column)
            cells << flashRecordCellText(entry, column, locale);
        // The column number serves as the cell's index, which holds because the loop adds every
        // column in order from 0.
        appendCsvRow(text, cells, {kRecordWordColumn});
    }
    return csvFileBytes(text);
}
