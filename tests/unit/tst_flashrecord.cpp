/*
 * Checks how flashes are recorded, kept and written out. makeFlashRecordEntry turns what was shown
 * into an entry, TFlashRecord keeps entries in the order of appending up to its bound and lets a
 * later mark reach one of them, and flashRecordCsv and flashRecordCellText turn entries into text.
 * The CSV row tests start from entry(), change the fields in question and compare whole rows byte
 * by byte, so a changed column has to be changed in all the expected rows. A slot ending in _data
 * supplies the rows for the slot of the same name.
 */
#include "core/FlashRecord.h"
#include "core/FlashRecordText.h"
#include "core/WordText.h"

#include <QtTest>

#include <optional>

namespace {

// Thirteen columns, so each expected row below has twelve separators even where its last cells are
// empty. csvRows also takes the length of this text to find the first row.
const QByteArray kHeader = "Uhrzeit;Wort;Angefordert (ms);Angezeigt (ms);Abgebrochen;"
                           "Bilder geplant;Bilder gezeigt;Zeitmessung;Bestätigt durch;Priorität "
                           "erhöht;Bewertung;Zu breit;Silbenfarben\r\n";

// An ordinary flash that each test then alters. The 750 ms in the time show that the CSV cuts to
// whole seconds: 08:15:02, not 08:15:03. The confirmation has to be set here, because without one
// the time on screen is written as "nicht bestätigt" instead of a number.
TFlashRecordEntry entry(const QString &word, std::int32_t requestedMS, double onScreenMS)
{
    TFlashRecordEntry result;
    result.shownAt = QTime(8, 15, 2, 750);
    result.word = word;
    result.requestedMS = requestedMS;
    result.onScreenMS = onScreenMS;
    result.confirmedBy = TFlashConfirmation::DisplayServer;
    return result;
}

// The CSV text after the byte order mark and the header row.
QByteArray csvRows(const TFlashRecord &record)
{
    const QByteArray csv = flashRecordCsv(record);
    // The mark takes three bytes, EF BB BF. The header's size counts bytes too, two for each
    // umlaut, so both offsets fit the UTF-8 array. What is skipped is not compared here;
    // csvStartsWithTheMarkAndTheGermanHeader does that.
    return csv.mid(3 + kHeader.size());
}

} // namespace

// Lets an entry travel in a QVariant, which addColumn and QFETCH need to hand it from csvRow_data
// to csvRow.
Q_DECLARE_METATYPE(TFlashRecordEntry)

// The record of flashes: its bound, its entries and the CSV file made from it.
class TestFlashRecord : public QObject
{
    Q_OBJECT

private slots:
    void csvStartsWithTheMarkAndTheGermanHeader()
    {
        const QByteArray csv = flashRecordCsv(TFlashRecord());
        QCOMPARE(csv, "\xEF\xBB\xBF" + kHeader);
    }

    void csvRow_data()
    {
        // The entry goes in whole and the expected row is spelled out with its CR LF, so each case
        // also covers the cells it does not name.
        QTest::addColumn<TFlashRecordEntry>("row");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("decimal comma, one decimal")
            << entry("Haus", 250, 250.34)
            << QByteArray(
                   "08:15:02;Haus;250;250,3;;;;Zähler;Bildschirm und Anzeigeserver;nein;;;\r\n");
        // Rounding carries into the whole number, 35.96 to 36,0, and the zero after the comma is
        // kept.
        QTest::newRow("rounded to one decimal")
            << entry("Haus", 35, 35.96)
            << QByteArray(
                   "08:15:02;Haus;35;36,0;;;;Zähler;Bildschirm und Anzeigeserver;nein;;;\r\n");
        // 20001.25 is exact in binary, so this is a true half at the second decimal, and it goes
        // up to 20001,3.
        QTest::newRow("no group separator")
            << entry("Haus", 20000, 20001.25)
            << QByteArray("08:15:02;Haus;20000;20001,3;;;;Zähler;Bildschirm und "
                          "Anzeigeserver;nein;;;\r\n");
        QTest::newRow("non-ASCII word in UTF-8")
            << entry("Bär", 100, 100)
            << QByteArray(
                   "08:15:02;Bär;100;100,0;;;;Zähler;Bildschirm und Anzeigeserver;nein;;;\r\n");
        QTest::newRow("semicolon quoted")
            << entry("Haus;Maus", 250, 250)
            << QByteArray("08:15:02;\"Haus;Maus\";250;250,0;;;;Zähler;"
                          "Bildschirm und Anzeigeserver;nein;;;\r\n");
        // Each quote inside is doubled and the field is then enclosed, which is why it ends in
        // three quotes: the doubled one and the closing one.
        QTest::newRow("quote doubled")
            << entry("Sag \"Hallo\"", 250, 250)
            << QByteArray("08:15:02;\"Sag \"\"Hallo\"\"\";250;250,0;;;;Zähler;Bildschirm und "
                          "Anzeigeserver;nein;;;\r\n");
        QTest::newRow("line feed quoted")
            << entry("Zeile\neins", 250, 250)
            << QByteArray("08:15:02;\"Zeile\neins\";250;250,0;;;;Zähler;Bildschirm und "
                          "Anzeigeserver;nein;;;\r\n");
        QTest::newRow("CR LF quoted")
            << entry("Zeile\r\nzwei", 250, 250)
            << QByteArray("08:15:02;\"Zeile\r\nzwei\";250;250,0;;;;Zähler;"
                          "Bildschirm und Anzeigeserver;nein;;;\r\n");
        // An empty word leaves its cell empty, without quotes, and the columns after it stay in
        // place.
        QTest::newRow("empty word")
            << entry("", 250, 250)
            << QByteArray("08:15:02;;250;250,0;;;;Zähler;Bildschirm und Anzeigeserver;nein;;;\r\n");
        QTest::newRow("hyphen inside a word stays")
            << entry("Haus-Tür", 250, 250)
            << QByteArray("08:15:02;Haus-Tür;250;250,0;;;;Zähler;Bildschirm und "
                          "Anzeigeserver;nein;;;\r\n");
        // A spreadsheet would evaluate these as formulas; the apostrophe keeps them text.
        QTest::newRow("leading minus")
            << entry("-ung", 250, 250)
            << QByteArray(
                   "08:15:02;'-ung;250;250,0;;;;Zähler;Bildschirm und Anzeigeserver;nein;;;\r\n");
        QTest::newRow("leading equals")
            << entry("=1+1", 250, 250)
            << QByteArray(
                   "08:15:02;'=1+1;250;250,0;;;;Zähler;Bildschirm und Anzeigeserver;nein;;;\r\n");
        QTest::newRow("leading plus")
            << entry("+49", 250, 250)
            << QByteArray(
                   "08:15:02;'+49;250;250,0;;;;Zähler;Bildschirm und Anzeigeserver;nein;;;\r\n");
        QTest::newRow("leading at")
            << entry("@A1", 250, 250)
            << QByteArray(
                   "08:15:02;'@A1;250;250,0;;;;Zähler;Bildschirm und Anzeigeserver;nein;;;\r\n");
        // A tab calls for the apostrophe but not for quotes, unlike the line feed and the CR LF
        // above.
        QTest::newRow("leading tab")
            << entry("\tx", 250, 250)
            << QByteArray(
                   "08:15:02;'\tx;250;250,0;;;;Zähler;Bildschirm und Anzeigeserver;nein;;;\r\n");
        // Both rules meet here: the apostrophe goes in front of the text first, and the quotes
        // then enclose it together with the semicolon.
        QTest::newRow("formula with a semicolon")
            << entry("=A1;B1", 250, 250)
            << QByteArray("08:15:02;\"'=A1;B1\";250;250,0;;;;Zähler;Bildschirm und "
                          "Anzeigeserver;nein;;;\r\n");
        // The apostrophe is for text cells only. A requested time of -5 starts with a minus as
        // well, but must stay a number for the spreadsheet.
        QTest::newRow("negative requested time is a number")
            << entry("Haus", -5, 0.5)
            << QByteArray(
                   "08:15:02;Haus;-5;0,5;;;;Zähler;Bildschirm und Anzeigeserver;nein;;;\r\n");

        // Base for the locked cases further down, which copy it and change a few fields. Planned
        // and shown frames differ, 15 and 16, so that swapped columns would be noticed.
        TFlashRecordEntry locked = entry("Haus", 250, 250.02);
        locked.framesPlanned = 15;
        locked.framesShown = 16;
        locked.frameLocked = true;
        locked.prioritiesRaised = true;
        locked.confirmedBy = TFlashConfirmation::Screen;
        QTest::newRow("frames of the refresh-locked timing, raised priority")
            << locked
            << QByteArray("08:15:02;Haus;250;250,0;;15;16;Bildwiederholung;Bildschirm;ja;;;\r\n");

        // Nobody reported when the screen showed it: no figure that only looks measured.
        TFlashRecordEntry unconfirmed = entry("Haus", 250, 250.4);
        unconfirmed.confirmedBy = TFlashConfirmation::None;
        QTest::newRow("not confirmed")
            << unconfirmed
            << QByteArray("08:15:02;Haus;250;nicht bestätigt;;;;Zähler;;nein;;;\r\n");
        // The planned frames are known before the flash and stay at 15. The shown frames are
        // unset, which gives an empty cell rather than 0, and no confirmation empties that column
        // as well.
        TFlashRecordEntry givenUp = locked;
        givenUp.framesShown.reset();
        givenUp.confirmedBy = TFlashConfirmation::None;
        QTest::newRow("locked flash given up")
            << givenUp
            << QByteArray("08:15:02;Haus;250;nicht bestätigt;;15;;Bildwiederholung;;ja;;;\r\n");

        // Taken off the screen early: the time it was there, and "ja".
        TFlashRecordEntry cut = entry("Haus", 1500, 20.5);
        cut.cutShort = true;
        QTest::newRow("cut short")
            << cut
            << QByteArray(
                   "08:15:02;Haus;1500;20,5;ja;;;Zähler;Bildschirm und Anzeigeserver;nein;;;\r\n");
        // Only the frames shown and the flag differ from the copied entry. The time still reads
        // 250,0, since the CSV prints onScreenMS as it stands and does not work it out from the 3
        // frames.
        TFlashRecordEntry cutLocked = locked;
        cutLocked.framesShown = 3;
        cutLocked.cutShort = true;
        QTest::newRow("locked flash cut short")
            << cutLocked
            << QByteArray("08:15:02;Haus;250;250,0;ja;15;3;Bildwiederholung;Bildschirm;ja;;;\r\n");

        // Drawn at the fixed size and cut at the surface's edges.
        TFlashRecordEntry tooWide = entry("Donaudampfschifffahrt", 250, 250);
        tooWide.didNotFit = true;
        QTest::newRow("did not fit")
            << tooWide
            << QByteArray("08:15:02;Donaudampfschifffahrt;250;250,0;;;;Zähler;Bildschirm und "
                          "Anzeigeserver;nein;;ja;\r\n");
        // Shown in one colour: its syllables were not ready yet.
        TFlashRecordEntry oneColour = entry("Tomate", 250, 250);
        oneColour.syllablesPending = true;
        QTest::newRow("syllables not ready")
            << oneColour
            << QByteArray("08:15:02;Tomate;250;250,0;;;;Zähler;Bildschirm und "
                          "Anzeigeserver;nein;;;nicht bereit\r\n");
        // The mark has a column of its own between the raised priority and the width. Unmarked
        // entries leave it empty, as the rows above do.
        TFlashRecordEntry right = entry("Haus", 250, 250);
        right.mark = TReadingMark::Right;
        QTest::newRow("read right")
            << right
            << QByteArray("08:15:02;Haus;250;250,0;;;;Zähler;Bildschirm und "
                          "Anzeigeserver;nein;richtig gelesen;;\r\n");
        TFlashRecordEntry wrong = entry("Haus", 250, 250);
        wrong.mark = TReadingMark::Wrong;
        QTest::newRow("read wrong")
            << wrong
            << QByteArray("08:15:02;Haus;250;250,0;;;;Zähler;Bildschirm und "
                          "Anzeigeserver;nein;falsch gelesen;;\r\n");
    }

    void csvRow()
    {
        QFETCH(TFlashRecordEntry, row);
        QFETCH(QByteArray, expected);
        // A fresh record for each case, so the CSV holds exactly one row after the header.
        TFlashRecord record;
        record.append(row);
        QCOMPARE(csvRows(record), expected);
    }

    void csvRowsOldestFirst()
    {
        TFlashRecord record;
        record.append(entry("eins", 100, 100.5));
        record.append(entry("zwei", 200, 200.5));
        QCOMPARE(csvRows(record),
                 QByteArray(
                     "08:15:02;eins;100;100,5;;;;Zähler;Bildschirm und Anzeigeserver;nein;;;\r\n"
                     "08:15:02;zwei;200;200,5;;;;Zähler;Bildschirm und Anzeigeserver;nein;;;\r\n"));
    }

    // The table groups thousands as German numbers do; the CSV file does not.
    void cellTextFollowsTheLocale()
    {
        // Named outright, so the expected separators do not depend on the locale of the machine
        // that runs the test.
        const QLocale german(QLocale::German, QLocale::Germany);
        const TFlashRecordEntry row = entry("Haus", 20000, 20001.25);
        QCOMPARE(flashRecordCellText(row, kRecordRequestedColumn, german), "20.000");
        QCOMPARE(flashRecordCellText(row, kRecordOnScreenColumn, german), "20.001,3");
        // entry() leaves framesShown unset, and an unset count gives empty text here as it does in
        // the CSV.
        QCOMPARE(flashRecordCellText(row, kRecordFramesShownColumn, german), QString());
    }

    // Appending beyond the bound drops the oldest entries first.
    void boundKeepsTheNewest_data()
    {
        // The cases lie on both sides of the bound and well past it. With 250,000 appended,
        // flashes 0 to 149,999 are gone and 150,000 to 249,999 remain.
        QTest::addColumn<int>("appended");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("one below the bound") << 99'999;
        QTest::newRow("the bound") << 100'000;
        QTest::newRow("one more") << 100'001;
        QTest::newRow("two and a half times") << 250'000;
    }

    void boundKeepsTheNewest()
    {
        QFETCH(int, appended);
        TFlashRecord record;
        // The cases and the arithmetic below are written for this bound; if it changes, they have
        // to change with it.
        QCOMPARE(record.maxEntries(), qsizetype(100'000));
        TFlashRecordEntry flash = entry(QString(), 0, 0);
        for (int i = 0; i < appended; ++i) {
            flash.requestedMS = i;
            record.append(flash);
        }
        const int kept = std::min(appended, 100'000);
        QCOMPARE(record.size(), qsizetype(kept));
        // The requested time is the number of the flash: every entry kept is there
        // once, in the order of appending.
        const int first = appended - kept;
        // With 100,001 appended, first is 1: row 0 has to hold flash 1 and row 99,999 flash
        // 100,000. Looking at every row also finds a gap or a repeat in the middle, which the size
        // alone would not show.
        for (int row = 0; row < kept; ++row) {
            if (record.at(row).requestedMS != first + row)
                QFAIL(qPrintable(QStringLiteral("row %1 holds flash %2, expected %3")
                                     .arg(row)
                                     .arg(record.at(row).requestedMS)
                                     .arg(first + row)));
        }
    }

    // A mark reaches the entry of its flash, which is among the newest entries
    // once the flash has ended, and nothing else.
    void markGoesToItsFlashAmongTheNewest_data()
    {
        QTest::addColumn<int>("marked");
        QTest::addColumn<int>("newest");
        QTest::addColumn<int>("expectedRow");
        // Entries for flashes 1..5 in the order 1, 2, 4, 5, 3: flash 3 ran around 4 and 5.
        QTest::newRow("the newest entry") << 3 << 3 << 4;
        // Flash 4 is in row 2, the third from the end, so looking at three entries just reaches
        // it.
        QTest::newRow("an entry before flashes that ran inside it") << 4 << 3 << 2;
        // Flash 2 is in row 1, the fourth from the end. It exists but lies outside the three
        // looked at, so no row is marked.
        QTest::newRow("beyond the newest looked at") << 2 << 3 << -1;
        // All five entries are looked at and none carries the number 6, so the mark must not land
        // on a neighbour.
        QTest::newRow("a flash without an entry yet") << 6 << 5 << -1;
    }
    void markGoesToItsFlashAmongTheNewest()
    {
        QFETCH(int, marked);
        QFETCH(int, newest);
        QFETCH(int, expectedRow);
        TFlashRecord record;
        // The row and the flash number differ from row 2 on, so a mark placed by position instead
        // of by number would be found out.
        for (const int flash : {1, 2, 4, 5, 3}) {
            TFlashRecordEntry made = entry(QString::number(flash), 250, 250);
            made.exerciseFlash = std::uint64_t(flash);
            record.append(made);
        }
        record.setMark(std::uint64_t(marked), TReadingMark::Wrong, newest);
        // An expected row of -1 equals no row, so in those cases every entry has to be unmarked
        // still.
        for (int row = 0; row < record.size(); ++row)
            QCOMPARE(record.at(row).mark,
                     row == expectedRow ? TReadingMark::Wrong : TReadingMark::None);
    }

    void entryFromWhatWasShown()
    {
        TFlashShown shown;
        shown.onset = 5'000'000'000 - 1'250'000'000; // 1250 ms before "now"
        shown.onScreenMS = 251.5;
        shown.framesPlanned = 15;
        shown.framesShown = 16;
        shown.frameLocked = true;
        shown.cutShort = true;
        shown.didNotFit = true;
        shown.syllablesPending = true;
        const QDateTime now(QDate(2026, 12, 16), QTime(10, 0, 0, 500));
        // The last two arguments are the clock reading that belongs to now and its counts per
        // second. The onset of 3,750,000,000 lies 1,250,000,000 counts earlier, or 1.25 s, and
        // 10:00:00.500 less that is 09:59:59.250.
        const TFlashRecordEntry made =
            makeFlashRecordEntry("Haus", 250, shown, now, 5'000'000'000, 1'000'000'000);
        QCOMPARE(made.shownAt, QTime(9, 59, 59, 250));
        QCOMPARE(made.word, "Haus");
        QCOMPARE(made.requestedMS, 250);
        QCOMPARE(made.onScreenMS, 251.5);
        QCOMPARE(made.framesPlanned, std::optional<int>(15));
        QCOMPARE(made.framesShown, std::optional<int>(16));
        QVERIFY(made.frameLocked);
        QVERIFY(made.cutShort);
        QVERIFY(made.didNotFit);
        QVERIFY(made.syllablesPending);
    }

    // A file of one long line is not a word a therapist documents; the record
    // keeps it as a message quotes it, so 100,000 entries stay small.
    void longWordKeptAsAMessageQuotesIt()
    {
        const QString longWord(5000, u'x');
        const TFlashRecordEntry made =
            makeFlashRecordEntry(longWord, 250, TFlashShown(), QDateTime::currentDateTime(), 0, 1);
        // Compared with wordForMessage itself, so the record and the messages cannot drift apart
        // in how they shorten a word. The size below then proves that something was cut at all.
        QCOMPARE(made.word, wordForMessage(longWord));
        QCOMPARE(made.word.size(), qsizetype(kQuotedWordLength + 1));
    }
};

QTEST_GUILESS_MAIN(TestFlashRecord)
#include "tst_flashrecord.moc"
