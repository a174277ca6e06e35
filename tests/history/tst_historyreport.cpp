/*
 * Builds one reader's history in a SQLite file and checks the report that makeHistoryReport()
 * derives from it, text for text. The initTestCase() slot writes five sessions through session()
 * and write(); the slots after it read that shared store and don't add to it, so their expected
 * numbers all rest on those five. The path is countedReaderSessions(), then flashesOfSessions(),
 * then makeHistoryReport(), which narrows the whole history to the requested period. Two tests
 * stand apart from the store: thresholdChanges() hands in sessions made on the spot, and names()
 * works on an ini file in the same temporary folder.
 */
#include "core/IniFile.h"
#include "history/HistoryReport.h"

#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

// The progress report's content for periods of a prepared history in a
// database file: the summary's sentences, the table of sessions, the words read
// wrong most often, the lists used; and the names the dialog remembers.
class TestHistoryReport : public QObject
{
    Q_OBJECT

private:
    // Declared before FStore, so it is destroyed after it: the store lets go of its database file
    // before the folder is deleted.
    QTemporaryDir FFolder;
    std::unique_ptr<THistoryStore> FStore;
    // Set in initTestCase() before the first call of session(), which copies it into what it
    // makes.
    QString FReaderId;

    // Makes a session without storing it, so thresholdChanges() can use it with no database. The
    // counts are taken as given and needn't match the words written later; a threshold of
    // std::nullopt stands for a session in which none could be determined.
    THistorySession session(const QDate &day, const QString &list, std::optional<double> threshold,
                            int shown, int right, int wrong, int cutShort)
    {
        THistorySession result;
        result.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        result.readerId = FReaderId;
        // A fixed time of day, which the rows are expected to show, e.g. "09.10.2026 10:00".
        result.start = QDateTime(day, QTime(10, 0));
        result.end = result.start.addSecs(900);
        result.listFile = list;
        // Start and end differ (250 and 170) so that the table's two time columns can't be swapped
        // unnoticed.
        result.displayTimeAtStartMS = 250;
        result.displayTimeAtEndMS = 170;
        result.adaptDisplayTime = true;
        result.shown = shown;
        result.right = right;
        result.wrong = wrong;
        result.cutShort = cutShort;
        result.thresholdMS = threshold;
        return result;
    }

    // Stores the session and then one flash for each word, in the order given. Words from index
    // cutShortFrom on are marked as cut short; the default of -1 marks none.
    void write(const THistorySession &session, const QList<std::pair<QString, TReadingMark>> &words,
               int cutShortFrom = -1)
    {
        // QVERIFY leaves only this helper when it fails, and the caller goes on. The failure still
        // counts for initTestCase(), and QtTest then runs no test function.
        QVERIFY(FStore->writeSession(session));
        for (int index = 0; index < words.size(); ++index) {
            THistoryFlash flash;
            flash.sessionId = session.id;
            // Numbered from 1 within the session, while index starts at 0.
            flash.exerciseFlash = std::uint64_t(index + 1);
            flash.shownAt = session.start.addSecs(5 * index);
            flash.word = words[index].first;
            flash.mark = words[index].second;
            flash.listFile = session.listFile;
            // Each word gets its own duration, one millisecond less than the word before, so a
            // test can tell which word a value came from: the fourth has 250 - 3 = 247.
            flash.requestedMS = 250 - index;
            flash.onScreenMS = flash.requestedMS;
            flash.cutShort = cutShortFrom >= 0 && index >= cutShortFrom;
            flash.confirmedBy = TFlashConfirmation::Screen;
            QVERIFY(FStore->writeFlash(flash));
        }
    }

    // Hands over the reader's whole history with its flashes, not just the period's part, so the
    // tests also cover the selection by date in makeHistoryReport().
    THistoryReport report(const QDate &from, const QDate &to)
    {
        const std::vector<THistorySession> sessions = countedReaderSessions(*FStore, FReaderId);
        THistoryReportRequest request;
        request.readerName = QStringLiteral("Lena K.");
        request.period = {from, to};
        // A fixed day of issue keeps the report independent of the day the test runs.
        request.issued = QDate(2026, 12, 18);
        request.program = QStringLiteral("Tarvenau 1.0.0");
        return makeHistoryReport(request, sessions, flashesOfSessions(*FStore, sessions));
    }

private slots:
    void initTestCase()
    {
        THistoryConnection connection;
        connection.localPath = FFolder.filePath(QStringLiteral("Verlauf.sqlite"));
        FStore = openHistoryStore(connection, QStringLiteral("report"));
        THistoryReader reader;
        // The id is kept in the fixture as well, since sessions are written and looked up by it.
        reader.id = FReaderId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        reader.name = QStringLiteral("Lena K.");
        QVERIFY(FStore->addReader(reader));
        const auto wrong = TReadingMark::Wrong;
        const auto right = TReadingMark::Right;
        // The session says 32 words shown but only five flashes are stored. The summary expects
        // 32, so an ended session's totals come from its own counts, while the words read wrong
        // come from the flashes: Haus 3, Maus 1, and Rad left out as read right.
        write(session(QDate(2026, 10, 9), QStringLiteral("zweisilbig.txt"), 612.0, 32, 20, 10, 0),
              {{QStringLiteral("Haus"), wrong},
               {QStringLiteral("Maus"), wrong},
               {QStringLiteral("Haus"), wrong},
               {QStringLiteral("Rad"), right},
               {QStringLiteral("Haus"), wrong}});
        // Words shown but none marked and no threshold: it adds 5 to the words of a period and
        // nothing to the share read right.
        write(session(QDate(2026, 10, 16), QStringLiteral("zweisilbig.txt"), std::nullopt, 5, 0, 0,
                      0),
              {});
        // The threshold of 400.4 has a decimal so that the two roundings show: "400 ms" in the
        // summary, "400,4" in the table.
        THistorySession locked =
            session(QDate(2026, 11, 20), QStringLiteral("dreisilbig.txt"), 400.4, 36, 30, 5, 2);
        // The one session with this flag; its row must show "Bildwiederholung" as its timing where
        // the killed session's shows "Zähler".
        locked.frameLocked = true;
        write(locked, {{QStringLiteral("Bär"), wrong},
                       {QStringLiteral("Haus"), wrong},
                       {QStringLiteral("Bär"), wrong}});
        // Has counts but no flashes, so it can't add to the words read wrong though it reports 10
        // of them.
        write(session(QDate(2026, 12, 11), QStringLiteral("dreisilbig.txt"), 214.0, 40, 30, 10, 0),
              {});
        // Never ended (the program was killed): counted from its words, the
        // last one cut short.
        THistorySession killed =
            session(QDate(2026, 12, 14), QStringLiteral("Tiere.txt"), std::nullopt, 0, 0, 0, 0);
        // An invalid end is what marks the session as not ended. Its counts of 0 must then give
        // way to those of its four flashes.
        killed.end = QDateTime();
        // The last argument cuts short the word at index 3, the second "Tür". It still counts as
        // marked and as read wrong: 2 of 4 right, "Tür 2".
        write(killed,
              {{QStringLiteral("Rad"), right},
               {QStringLiteral("Tür"), wrong},
               {QStringLiteral("Hut"), right},
               {QStringLiteral("Tür"), wrong}},
              3);
    }

    // Expected texts for periods of the five sessions. Lists and wrong words are joined as "name
    // count", the most frequent first, so that a row can state them as one string. The sentences
    // are compared whole, and so is their order.
    void summary_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("summary");
        QTest::addColumn<QStringList>("dates");
        QTest::addColumn<QString>("wrongWords");
        QTest::addColumn<QString>("lists");

        // Shared by the periods that contain the session of 20.11.2026, the source of both words.
        const QString cut2 = QStringLiteral("2 Wörter wurden vor Ablauf der Anzeigedauer vom "
                                            "Bildschirm genommen (abgebrochen); ihre Bewertung "
                                            "änderte die Anzeigedauer nicht.");
        // A period of a single day includes that day. 20 of 30 marked words are 66.7 %, given as
        // 67 %; the two words shown but not marked don't count in the share.
        QTest::newRow("one session")
            << QDate(2026, 10, 9) << QDate(2026, 10, 9)
            << QStringList{QStringLiteral("In einer Sitzung am 09.10.2026 las Lena K. 32 Wörter."),
                           QStringLiteral("Von 30 bewerteten Wörtern wurden 20 richtig gelesen: "
                                          "ein Anteil richtig von 67 %."),
                           QStringLiteral("Die Schwelle lag bei 612 ms.")}
            << QStringList{QStringLiteral("09.10.2026 10:00")} << QStringLiteral("Haus 3, Maus 1")
            << QStringLiteral("zweisilbig.txt 1");
        // The sentence names the first and last session's days, not the period's 01.10. Words: 32
        // + 5 + 36 + 40 = 113; marked: 30 + 0 + 35 + 40 = 105; right: 20 + 30 + 30 = 80, so 76 %.
        // The threshold goes from 612 to 214, a change of -398 / 612 = -65 %, passing over the
        // session without one. Haus is summed over two sessions, 3 + 1 = 4. The session of 14.12.
        // lies outside.
        QTest::newRow("several")
            << QDate(2026, 10, 1) << QDate(2026, 12, 11)
            << QStringList{QStringLiteral("In 4 Sitzungen vom 09.10.2026 bis zum 11.12.2026 las "
                                          "Lena K. 113 Wörter."),
                           QStringLiteral("Von 105 bewerteten Wörtern wurden 80 richtig gelesen: "
                                          "ein Anteil richtig von 76 %."),
                           QStringLiteral("Die Schwelle sank von 612 ms am 09.10.2026 auf 214 ms "
                                          "am 11.12.2026 (−65 %)."),
                           cut2}
            << QStringList{QStringLiteral("09.10.2026 10:00"), QStringLiteral("16.10.2026 10:00"),
                           QStringLiteral("20.11.2026 10:00"), QStringLiteral("11.12.2026 10:00")}
            << QStringLiteral("Haus 4, Bär 2, Maus 1")
            << QStringLiteral("zweisilbig.txt 2, dreisilbig.txt 2");
        // Without a session there is one sentence and nothing else; here it names the period's own
        // dates, having no session's to name.
        QTest::newRow("none") << QDate(2026, 1, 1) << QDate(2026, 1, 31)
                              << QStringList{QStringLiteral(
                                     "Von Lena K. gab es vom 01.01.2026 bis zum 31.01.2026 "
                                     "keine Sitzung.")}
                              << QStringList() << QString() << QString();
        // Each figure comes from the four flashes, as the stored counts are 0. One cut word also
        // tests the singular wording, and the last sentence tells the reader of the report how the
        // values were obtained.
        QTest::newRow("never ended")
            << QDate(2026, 12, 14) << QDate(2026, 12, 14)
            << QStringList{QStringLiteral("In einer Sitzung am 14.12.2026 las Lena K. 4 Wörter."),
                           QStringLiteral("Von 4 bewerteten Wörtern wurden 2 richtig gelesen: ein "
                                          "Anteil richtig von 50 %."),
                           QStringLiteral("Eine Schwelle war in keiner Sitzung bestimmbar (sie "
                                          "braucht sechs Umkehrpunkte der angepassten "
                                          "Anzeigedauer)."),
                           QStringLiteral("1 Wort wurde vor Ablauf der Anzeigedauer vom Bildschirm "
                                          "genommen (abgebrochen); seine Bewertung änderte die "
                                          "Anzeigedauer nicht."),
                           QStringLiteral("Eine Sitzung ist nicht regulär beendet (sie lief noch, "
                                          "oder das Programm wurde abgebrochen); ihre Werte sind "
                                          "aus ihren Wörtern gezählt.")}
            << QStringList{QStringLiteral("14.12.2026 10:00")} << QStringLiteral("Tür 2")
            << QStringLiteral("Tiere.txt 1");
        // 30 of 35 marked words are 85.7 %, given as 86 %. With one session the threshold is
        // stated alone, without a change.
        QTest::newRow("cut words, locked")
            << QDate(2026, 11, 20) << QDate(2026, 11, 20)
            << QStringList{QStringLiteral("In einer Sitzung am 20.11.2026 las Lena K. 36 Wörter."),
                           QStringLiteral("Von 35 bewerteten Wörtern wurden 30 richtig gelesen: "
                                          "ein Anteil richtig von 86 %."),
                           QStringLiteral("Die Schwelle lag bei 400 ms."), cut2}
            << QStringList{QStringLiteral("20.11.2026 10:00")} << QStringLiteral("Bär 2, Haus 1")
            << QStringLiteral("dreisilbig.txt 1");
        // One threshold among two sessions gives no change to report, so the sentence names the
        // day of the one there is. Words: 5 + 36 = 41.
        QTest::newRow("first without threshold")
            << QDate(2026, 10, 16) << QDate(2026, 11, 20)
            << QStringList{QStringLiteral("In 2 Sitzungen vom 16.10.2026 bis zum 20.11.2026 las "
                                          "Lena K. 41 Wörter."),
                           QStringLiteral("Von 35 bewerteten Wörtern wurden 30 richtig gelesen: "
                                          "ein Anteil richtig von 86 %."),
                           QStringLiteral("Die Schwelle war nur am 20.11.2026 bestimmbar: 400 ms."),
                           cut2}
            << QStringList{QStringLiteral("16.10.2026 10:00"), QStringLiteral("20.11.2026 10:00")}
            << QStringLiteral("Bär 2, Haus 1")
            << QStringLiteral("zweisilbig.txt 1, dreisilbig.txt 1");
        // With no marked word a share would divide by zero; a sentence of its own takes its place.
        QTest::newRow("no word marked")
            << QDate(2026, 10, 16) << QDate(2026, 10, 16)
            << QStringList{QStringLiteral("In einer Sitzung am 16.10.2026 las Lena K. 5 Wörter."),
                           QStringLiteral("Bewertet wurde kein Wort."),
                           QStringLiteral("Eine Schwelle war in keiner Sitzung bestimmbar (sie "
                                          "braucht sechs Umkehrpunkte der angepassten "
                                          "Anzeigedauer).")}
            << QStringList{QStringLiteral("16.10.2026 10:00")} << QString()
            << QStringLiteral("zweisilbig.txt 1");
    }
    // Runs once for each row of summary_data() and compares every part of the report that the row
    // describes.
    void summary()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, summary);
        QFETCH(QStringList, dates);
        QFETCH(QString, wrongWords);
        QFETCH(QString, lists);
        const THistoryReport made = report(from, to);
        // Checked first: if reading the history had failed, the comparisons below would blame the
        // report for it.
        QCOMPARE(FStore->status().state, THistoryStatus::TState::Ready);
        QCOMPARE(made.summary, summary);
        QStringList rowDates;
        // The rows must come in the order of the sessions, oldest first; comparing the lists whole
        // checks order and number at once.
        for (const THistoryReportRow &row : made.rows)
            rowDates << row.date;
        QCOMPARE(rowDates, dates);
        // QCOMPARE wants both sides of one type, hence the casts.
        QCOMPARE(int(made.sessions.size()), int(dates.size()));
        QCOMPARE(made.hasSessions(), !dates.isEmpty());
        // Flattened to the form of the expected string, e.g. "Haus 3, Maus 1"; an empty list gives
        // an empty string.
        QStringList words;
        for (const THistoryWordCount &word : made.wrongWords)
            words << QStringLiteral("%1 %2").arg(word.word).arg(word.count);
        QCOMPARE(words.join(QStringLiteral(", ")), wrongWords);
        QStringList used;
        for (const THistoryListUse &list : made.lists)
            used << QStringLiteral("%1 %2").arg(list.listFile).arg(list.sessions);
        QCOMPARE(used.join(QStringLiteral(", ")), lists);
    }

    // Checks the parts around the summary: title, facts, remarks and the cells of the table, for a
    // period that holds the last three sessions.
    void titleFactsAndRows()
    {
        THistoryReportRequest request;
        request.readerName = QStringLiteral("Lena K.");
        // Neither end is a day with a session. The facts must show these dates, unlike the
        // summary, which names the days of sessions.
        request.period = {QDate(2026, 11, 1), QDate(2026, 12, 31)};
        // The blanks here and the line break at the end of the remarks must be gone in the report.
        request.practice = QStringLiteral(" Praxis Sonnenweg ");
        request.issued = QDate(2026, 12, 18);
        request.remarks = QStringLiteral("Liest Zusammensetzungen sicherer.\n");
        const std::vector<THistorySession> sessions = countedReaderSessions(*FStore, FReaderId);
        const THistoryReport made =
            makeHistoryReport(request, sessions, flashesOfSessions(*FStore, sessions));
        QCOMPARE(made.title, QStringLiteral("Bericht zum Lesetraining: Lena K."));
        // No therapist given: no line for one.
        QCOMPARE(made.facts, (QStringList{QStringLiteral("Zeitraum: 01.11.2026 bis 31.12.2026"),
                                          QStringLiteral("Ausgestellt am: 18.12.2026"),
                                          QStringLiteral("Praxis: Praxis Sonnenweg")}));
        QCOMPARE(made.remarks, QStringLiteral("Liest Zusammensetzungen sicherer."));
        QCOMPARE(made.rows.size(), std::size_t(3));
        // Rows run from the oldest, so index 0 is 20.11., 1 is 11.12. and 2 is the session of
        // 14.12. that never ended.
        const THistoryReportRow &locked = made.rows[0];
        // Compared as one list so that a failure names the first cell that differs. The cells are
        // text in German form, hence the comma in "400,4".
        QCOMPARE((QStringList{locked.date, locked.list, locked.words, locked.shareRight,
                              locked.threshold, locked.startTime, locked.endTime, locked.timing}),
                 (QStringList{QStringLiteral("20.11.2026 10:00"), QStringLiteral("dreisilbig.txt"),
                              QStringLiteral("36"), QStringLiteral("86 %"), QStringLiteral("400,4"),
                              QStringLiteral("250"), QStringLiteral("170"),
                              QStringLiteral("Bildwiederholung")}));
        // The session that never ended: its values from its words, the time at
        // its end the last word's.
        const THistoryReportRow &killed = made.rows[2];
        // The end time is 250 - 3 = 247 from the last flash, not the 170 that session() put into
        // the session. A threshold that is missing shows as a dash.
        QCOMPARE((QStringList{killed.words, killed.shareRight, killed.threshold, killed.endTime,
                              killed.timing}),
                 (QStringList{QStringLiteral("4"), QStringLiteral("50 %"), QStringLiteral("–"),
                              QStringLiteral("247"), QStringLiteral("Zähler")}));
        // As many titles as the cells compared for the first row above.
        QCOMPARE(historyReportColumnTitles().size(), 8);
    }

    // Counts above, within and at the lower end of the five stored sessions.
    void lastSessionsPeriod_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        // Asking for more sessions than there are gives the span of them all, from the first to
        // the last.
        QTest::newRow("ten of five") << 10 << QDate(2026, 10, 9) << QDate(2026, 12, 14);
        QTest::newRow("the last two") << 2 << QDate(2026, 12, 11) << QDate(2026, 12, 14);
        QTest::newRow("the last one") << 1 << QDate(2026, 12, 14) << QDate(2026, 12, 14);
    }
    void lastSessionsPeriod()
    {
        QFETCH(int, count);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        // The leading :: is needed: inside this class the plain name means the test slot, which
        // hides the free function.
        const THistoryReportPeriod period =
            ::lastSessionsPeriod(countedReaderSessions(*FStore, FReaderId), count);
        QCOMPARE(period.from, from);
        QCOMPARE(period.to, to);
        // No sessions, no period: the dates come back invalid rather than as some default day.
        QVERIFY(!::lastSessionsPeriod({}).from.isValid());
    }

    // The three wordings for a first and a last threshold: risen, fallen and unchanged.
    void thresholdChanges_data()
    {
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("last");
        QTest::addColumn<QString>("sentence");
        // (250 - 200) / 200 = +25 %.
        QTest::newRow("rose") << 200.0 << 250.0
                              << QStringLiteral("Die Schwelle stieg von 200 ms am 01.03.2026 auf "
                                                "250 ms am 08.03.2026 (+25 %).");
        // -2 / 600 is -0.33 %. Rounded to a whole number it would read as no change, so a change
        // this small gets a decimal.
        QTest::newRow("below one per cent")
            << 600.0 << 598.0
            << QStringLiteral("Die Schwelle sank von 600 ms am 01.03.2026 auf 598 ms am "
                              "08.03.2026 (−0,3 %).");
        // The values differ, but both round to 300 ms. The sentence goes by the rounded figures,
        // as "fell from 300 to 300" would make no sense.
        QTest::newRow("the same") << 300.2 << 299.8
                                  << QStringLiteral("Die Schwelle lag am 01.03.2026 und am "
                                                    "08.03.2026 bei 300 ms.");
    }
    // Uses two sessions that are never stored, so the history the other tests count stays as it
    // was.
    void thresholdChanges()
    {
        QFETCH(double, first);
        QFETCH(double, last);
        QFETCH(QString, sentence);
        THistorySession a = session(QDate(2026, 3, 1), QStringLiteral("a.txt"), first, 10, 5, 5, 0);
        THistorySession b = session(QDate(2026, 3, 8), QStringLiteral("a.txt"), last, 10, 5, 5, 0);
        THistoryReportRequest request;
        request.readerName = QStringLiteral("Ben");
        request.period = {QDate(2026, 3, 1), QDate(2026, 3, 31)};
        // No flashes are needed: ended sessions bring their own counts and thresholds.
        const THistoryReport made = makeHistoryReport(request, {a, b}, {});
        // Looks for the one sentence among the others; on failure the whole summary is printed.
        QVERIFY2(made.summary.contains(sentence), qPrintable(made.summary.join(QLatin1Char('\n'))));
    }

    // The practice and therapist remembered in the ini file, from a file without them to one
    // written and read back.
    void names()
    {
        const QString path = FFolder.filePath(QStringLiteral("tarvenau.ini"));
        {
            // A section that already holds another key: the names must be added beside it, not
            // replace it.
            TIniFile ini(path);
            ini.writeString(QStringLiteral("LastSettings"), QStringLiteral("WordList"),
                            QStringLiteral("a.txt"));
            // Nothing remembered yet must be told apart from names remembered as empty, hence an
            // optional result.
            QVERIFY(!readHistoryReportNames(ini, QStringLiteral("LastSettings")));
            // The empty therapist is written too, as a key without a value.
            writeHistoryReportNames(ini, QStringLiteral("LastSettings"),
                                    {QStringLiteral("Praxis am Markt"), QString()});
            ini.save();
        }
        QFile file(path);
        // Opened without QIODevice::Text, so the bytes are compared as they stand, with the \r\n
        // line ends.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("[LastSettings]\r\nWordList=a.txt\r\n"
                                            "ReportPractice=Praxis am Markt\r\n"
                                            "ReportTherapist=\r\n"));
        // A new TIniFile reads from the disk, so the names can't come from the object that wrote
        // them.
        const std::optional<THistoryReportNames> read =
            readHistoryReportNames(TIniFile(path), QStringLiteral("LastSettings"));
        QVERIFY(read);
        QCOMPARE(read->practice, QStringLiteral("Praxis am Markt"));
        QCOMPARE(read->therapist, QString());
    }
};

// Needs no display: the report is checked as data. The moc file is included below because the
// class with Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(TestHistoryReport)
#include "tst_historyreport.moc"
