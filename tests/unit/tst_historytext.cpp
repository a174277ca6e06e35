/*
 * Checks the conversions around the history. historyFlashOfEntry and recordEntryOfHistoryFlash
 * carry a flash from the record of this run to the history and back, exerciseOfSession and
 * sessionCountedFromFlashes rebuild an exercise and its totals from kept flashes, and
 * writeHistoryConnection and readHistoryConnection pass the connection through the settings file.
 * The remaining tests compare the history's CSV and the German texts for the status line word for
 * word. Everything runs on values in memory and on settings files in temporary folders; no
 * database is opened.
 */
#include "core/Exercise.h"
#include "core/IniFile.h"
#include "history/HistorySettings.h"
#include "history/HistoryText.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// A kept flash with a fixed session, list and time. The time on screen equals the requested one,
// so a test that needs the two to differ sets onScreenMS itself.
THistoryFlash flash(std::uint64_t number, const QString &word, std::int32_t requestedMS,
                    TReadingMark mark)
{
    THistoryFlash result;
    result.sessionId = QStringLiteral("s1");
    result.exerciseFlash = number;
    result.shownAt = QDateTime(QDate(2026, 3, 12), QTime(10, 15, 2));
    result.word = word;
    result.listFile = QStringLiteral("Tiere.txt");
    result.requestedMS = requestedMS;
    result.onScreenMS = requestedMS;
    result.confirmedBy = TFlashConfirmation::Screen;
    result.mark = mark;
    return result;
}

QByteArray readAll(const QString &path)
{
    // A file that cannot be opened gives the same empty array as an empty file, so callers have to
    // look for something they expect in it as well.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// What passes between the record of this run, the settings file and the history.
class TestHistoryText : public QObject
{
    Q_OBJECT

private slots:
    void flashTakesItsDateFromNow_data()
    {
        QTest::addColumn<QTime>("shownAt");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("expected");
        const QDate day(2026, 3, 12);
        // An entry has a time of day but no date, so the date has to come from the moment of
        // recording.
        QTest::newRow("same day") << QTime(10, 0, 5) << QDateTime(day, QTime(10, 0, 6))
                                  << QDateTime(day, QTime(10, 0, 5));
        // 23:59:59 is later than the 00:00:01 of now. A flash cannot lie in the future, so it
        // belongs to the day before.
        QTest::newRow("shown before midnight, recorded after")
            << QTime(23, 59, 59) << QDateTime(day, QTime(0, 0, 1))
            << QDateTime(day.addDays(-1), QTime(23, 59, 59));
        // Only a time later than now moves to the day before; an equal one stays on the same day.
        QTest::newRow("same second") << QTime(12, 0, 0) << QDateTime(day, QTime(12, 0, 0))
                                     << QDateTime(day, QTime(12, 0, 0));
    }
    void flashTakesItsDateFromNow()
    {
        QFETCH(QTime, shownAt);
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, expected);
        TFlashRecordEntry entry;
        entry.shownAt = shownAt;
        QCOMPARE(
            historyFlashOfEntry(entry, QStringLiteral("s"), QStringLiteral("l.txt"), now).shownAt,
            expected);
    }

    void entryGoesOverWhole()
    {
        TFlashRecordEntry entry;
        entry.shownAt = QTime(9, 8, 7);
        // The word holds an umlaut, a semicolon and quotes: it has to go over as it is, without
        // the quoting that the CSV needs.
        entry.word = QStringLiteral("Bär;\"x\"");
        entry.requestedMS = 117;
        entry.onScreenMS = 116.7;
        entry.confirmedBy = TFlashConfirmation::DisplayServer;
        // Planned and shown frames differ, as do the requested time and the time on screen, so
        // fields swapped on the way there or back would be noticed.
        entry.framesPlanned = 7;
        entry.framesShown = 8;
        entry.frameLocked = true;
        entry.prioritiesRaised = true;
        entry.cutShort = true;
        entry.didNotFit = true;
        entry.exerciseFlash = 42;
        entry.mark = TReadingMark::Wrong;
        const THistoryFlash kept =
            historyFlashOfEntry(entry, QStringLiteral("sitzung"), QStringLiteral("Tiere.txt"),
                                QDateTime(QDate(2026, 1, 2), QTime(9, 8, 8)));
        QCOMPARE(kept.sessionId, QStringLiteral("sitzung"));
        QCOMPARE(kept.listFile, QStringLiteral("Tiere.txt"));
        // Session and list belong to the history flash alone and are checked above. The way back
        // has to cut its date and time down to the time of day again.
        const TFlashRecordEntry back = recordEntryOfHistoryFlash(kept);
        QCOMPARE(back.shownAt, entry.shownAt);
        QCOMPARE(back.word, entry.word);
        QCOMPARE(back.requestedMS, entry.requestedMS);
        QCOMPARE(back.onScreenMS, entry.onScreenMS);
        QCOMPARE(back.confirmedBy, entry.confirmedBy);
        QCOMPARE(back.framesPlanned, entry.framesPlanned);
        QCOMPARE(back.framesShown, entry.framesShown);
        QCOMPARE(back.frameLocked, entry.frameLocked);
        QCOMPARE(back.prioritiesRaised, entry.prioritiesRaised);
        QCOMPARE(back.cutShort, entry.cutShort);
        QCOMPARE(back.didNotFit, entry.didNotFit);
        QCOMPARE(back.exerciseFlash, entry.exerciseFlash);
        QCOMPARE(back.mark, entry.mark);
    }

    // A kept session read back as an exercise has the reversals and the
    // threshold it had when it ran, with the display times it was given.
    void sessionReplaysAsItRan()
    {
        TExercise live;
        live.setAdapting(true);
        // Twenty marks with several changes between right and wrong, so that the display time
        // turns round more than once. The single None at index 8 belongs to the flash that is cut
        // short below.
        const QList<TReadingMark> marks{
            TReadingMark::Right, TReadingMark::Right, TReadingMark::Wrong, TReadingMark::Right,
            TReadingMark::Right, TReadingMark::Right, TReadingMark::Right, TReadingMark::Wrong,
            TReadingMark::None,  TReadingMark::Wrong, TReadingMark::Right, TReadingMark::Right,
            TReadingMark::Wrong, TReadingMark::Right, TReadingMark::Right, TReadingMark::Wrong,
            TReadingMark::Right, TReadingMark::Right, TReadingMark::Right, TReadingMark::Right};
        std::int32_t displayTime = 500;
        std::vector<THistoryFlash> kept;
        for (int index = 0; index < marks.size(); ++index) {
            // The display time handed back goes into the next call, so the steps of the adaptation
            // build on each other. The 40 ms added at index 5 come after this call and first count
            // for index 6.
            const TExercise::TStart start = live.flashStarts(displayTime, 0);
            displayTime = start.displayTimeMS;
            // The therapist steps the display time by hand once: kept as given.
            if (index == 5)
                displayTime += 40;
            // The mark is given while the flash is still running, before flashEnds closes it.
            live.markLast(marks[index]);
            const bool cut = index == 8;
            live.flashEnds(start.number, cut ? 20.0 : double(start.displayTimeMS), cut);
            // Takes the time from start and not from displayTime, which at index 5 is already 40
            // ms larger than what this flash was given.
            THistoryFlash each =
                flash(start.number, QStringLiteral("w"), start.displayTimeMS, marks[index]);
            each.onScreenMS = cut ? 20.0 : double(start.displayTimeMS);
            each.cutShort = cut;
            kept.push_back(each);
        }
        THistorySession session;
        // The replay has to be told that the session adapted its display time; the flashes
        // themselves carry only the times and marks.
        session.adaptDisplayTime = true;
        const TExercise replayed = exerciseOfSession(session, kept);
        QCOMPARE(replayed.size(), live.size());
        for (qsizetype index = 0; index < live.size(); ++index) {
            QCOMPARE(replayed.at(index).displayTimeMS, live.at(index).displayTimeMS);
            QCOMPARE(replayed.at(index).mark, live.at(index).mark);
            QCOMPARE(replayed.at(index).cutShort, live.at(index).cutShort);
        }
        // Two empty lists would be equal too, so this makes sure that the comparison below has
        // something to compare.
        QVERIFY(!live.reversalTimes().empty());
        QCOMPARE(replayed.reversalTimes(), live.reversalTimes());
        QCOMPARE(replayed.thresholdMS(), live.thresholdMS());
        QCOMPARE(replayed.counts().right, live.counts().right);
        QCOMPARE(replayed.counts().wrong, live.counts().wrong);
        QCOMPARE(replayed.counts().cutShort, qsizetype(1));

        const THistorySession counted = sessionCountedFromFlashes(session, kept);
        // All twenty flashes count as shown, the one cut short included.
        QCOMPARE(counted.shown, std::int64_t(marks.size()));
        QCOMPARE(counted.right, std::int64_t(live.counts().right));
        QCOMPARE(counted.thresholdMS, live.thresholdMS());
        // The time at the end is the one requested for the last flash kept.
        QCOMPARE(counted.displayTimeAtEndMS, kept.back().requestedMS);
    }

    // A session that runs and has shown no word yet: its time at the end is
    // the one it started with, never 0.
    void sessionWithoutWordsKeepsItsStartTime()
    {
        THistorySession session;
        session.id = QStringLiteral("s");
        // With no flashes there is no last one to take the time at the end from, so the time at
        // the start has to fill both fields.
        session.displayTimeAtStartMS = 278;
        const THistorySession counted = sessionCountedFromFlashes(session, {});
        QCOMPARE(counted.shown, std::int64_t(0));
        QCOMPARE(counted.displayTimeAtStartMS, 278);
        QCOMPARE(counted.displayTimeAtEndMS, 278);
    }

    void csvHasTheDateAndTheList()
    {
        std::vector<THistoryFlash> flashes{
            flash(1, QStringLiteral("Haus"), 250, TReadingMark::Right),
            flash(2, QStringLiteral("=1+1"), 35, TReadingMark::Wrong)};
        // The list name starts with a minus and holds a semicolon and quotes, so it needs the
        // apostrophe, the enclosing quotes and the doubling all at once.
        flashes[1].listFile = QStringLiteral("-Liste; \"neu\".txt");
        flashes[1].shownAt = QDateTime(QDate(2026, 3, 13), QTime(8, 0, 0));
        flashes[1].didNotFit = true;
        const QByteArray csv = historyFlashesCsv(flashes);
        QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
        // mid(3) skips the byte order mark. Splitting at the line feed leaves the carriage return
        // at the end of each line, which is why the expected rows end in \r.
        const QList<QByteArray> lines = csv.mid(3).split('\n');
        QCOMPARE(lines.size(), 4); // three rows and the empty rest after the last CR LF
        QCOMPARE(lines[0],
                 QByteArray("Datum;Uhrzeit;Wort;Angefordert (ms);Angezeigt (ms);"
                            "Abgebrochen;Bilder geplant;Bilder gezeigt;Zeitmessung;"
                            "Bestätigt durch;Priorität erhöht;Bewertung;Zu breit;Liste\r"));
        // Date first and list last, with the twelve columns from time to width in between, in the
        // order of the run's own CSV. The full stop and the two digits of day and month are part
        // of the format.
        QCOMPARE(lines[1], QByteArray("12.03.2026;10:15:02;Haus;250;250,0;;;;Zähler;Bildschirm;"
                                      "nein;richtig gelesen;;Tiere.txt\r"));
        // A word or a list name that a spreadsheet would take for a formula stays text.
        QCOMPARE(lines[2], QByteArray("13.03.2026;08:00:00;'=1+1;35;35,0;;;;Zähler;Bildschirm;"
                                      "nein;falsch gelesen;ja;\"'-Liste; \"\"neu\"\".txt\"\r"));
    }

    void connectionGoesThroughTheSettingsFile_data()
    {
        // The kind travels as an int, which the test data can hold without registering the enum,
        // and is cast back in the test.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("sslMode");
        QTest::newRow("local") << int(THistoryConnection::TKind::Local) << "prefer";
        QTest::newRow("server, verify-full")
            << int(THistoryConnection::TKind::Server) << "verify-full";
        QTest::newRow("server, disable") << int(THistoryConnection::TKind::Server) << "disable";
    }
    void connectionGoesThroughTheSettingsFile()
    {
        QFETCH(int, kind);
        QFETCH(QString, sslMode);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("tarvenau.ini"));
        THistoryConnection connection;
        connection.kind = THistoryConnection::TKind(kind);
        // Every field is filled whatever the kind, since all of them have to survive: a local
        // connection keeps its server fields and a server connection its local path.
        connection.localPath = QStringLiteral("/tmp/verlauf.sqlite");
        connection.host = QStringLiteral("praxis-server");
        connection.port = 5433;
        connection.database = QStringLiteral("tarvenau");
        connection.user = QStringLiteral("raum2");
        connection.sslMode = sslMode;
        connection.service = QStringLiteral("praxis");
        connection.password = QStringLiteral("Geheimnis-4711");
        {
            TIniFile ini(path);
            ini.writeInteger(QStringLiteral("LastSettings"), QStringLiteral("DisplayTimeMS"), 250);
            // Written after DisplayTimeMS, so that the order check below can show that the new
            // keys follow those already there.
            writeHistoryConnection(ini, QStringLiteral("LastSettings"), connection);
            ini.save();
        }
        // Looks at the raw bytes, so the password would be found under any key. The order check
        // below fails if the file could not be read, as both searches then give -1.
        const QByteArray bytes = readAll(path);
        QVERIFY2(!bytes.contains("Geheimnis-4711"), bytes.constData());
        // After the keys that were there.
        QVERIFY(bytes.indexOf("DisplayTimeMS=") < bytes.indexOf("HistoryDatabase="));
        // Reads through a new TIniFile, so the values come from the disk and not from the object
        // that wrote them.
        const THistoryConnection read =
            readHistoryConnection(TIniFile(path), QStringLiteral("LastSettings"));
        QCOMPARE(int(read.kind), kind);
        QCOMPARE(read.localPath, connection.localPath);
        QCOMPARE(read.host, connection.host);
        QCOMPARE(read.port, connection.port);
        QCOMPARE(read.database, connection.database);
        QCOMPARE(read.user, connection.user);
        QCOMPARE(read.sslMode, sslMode);
        QCOMPARE(read.service, connection.service);
        // The password is not stored, so it comes back empty and has to be supplied again after
        // reading.
        QVERIFY(read.password.isEmpty());
    }

    void unknownSettingsGiveTheDefaults()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("tarvenau.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 99999 is above 65535, the highest port number, and "immer" is not a mode the settings
        // know. Each falls back on its own, to 5432 and "prefer", while the valid "Server" beside
        // them still counts.
        file.write("[LastSettings]\r\nHistoryDatabase=Server\r\nHistoryPort=99999\r\n"
                   "HistorySslMode=immer\r\n");
        file.close();
        const THistoryConnection read =
            readHistoryConnection(TIniFile(path), QStringLiteral("LastSettings"));
        QCOMPARE(read.kind, THistoryConnection::TKind::Server);
        QCOMPARE(read.port, 5432);
        QCOMPARE(read.sslMode, QStringLiteral("prefer"));
        // With no file there are no keys at all, and the result is a local connection with an
        // empty path.
        const THistoryConnection none =
            readHistoryConnection(TIniFile(QString()), QStringLiteral("LastSettings"));
        QCOMPARE(none.kind, THistoryConnection::TKind::Local);
        QVERIFY(none.localPath.isEmpty());
    }

    void panelText_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<int>("waiting");
        QTest::addColumn<bool>("off");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing") << "" << 0 << false << "";
        QTest::newRow("reader") << "Anna" << 0 << false << "Leser: Anna";
        // One entry takes the singular "Eintrag"; the case below takes the plural and groups its
        // thousands with a full stop.
        QTest::newRow("one waits")
            << "Anna" << 1 << false << "Leser: Anna · Verlauf wartet: 1 Eintrag";
        QTest::newRow("many wait, no reader")
            << "" << 1234 << false << "Verlauf wartet: 1.234 Einträge";
        // Once the history is off, "Verlauf aus" takes the place of the count, although three
        // entries are waiting.
        QTest::newRow("off") << "Anna" << 3 << true << "Leser: Anna · Verlauf aus";
        // A name of 50 characters is cut to 39 and an ellipsis, 40 in all, so it cannot push the
        // rest out of the panel.
        QTest::newRow("long name")
            << QString(50, u'x') << 0 << false << "Leser: " + QString(39, u'x') + "…";
    }
    void panelText()
    {
        QFETCH(QString, reader);
        QFETCH(int, waiting);
        QFETCH(bool, off);
        QFETCH(QString, expected);
        QCOMPARE(historyPanelText(reader, waiting, off), expected);
    }

    void continuation_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<qint64>("word");
        QTest::addColumn<int>("displayTimeMS");
        QTest::addColumn<QString>("expected");
        // The date is the same in every row because continuation() passes a fixed one, 10 December
        // 2026.
        QTest::newRow("list, word and time")
            << "zweisilbig.txt" << qint64(23) << 278
            << "Weiter wie am 10.12.2026: zweisilbig.txt, Wort 23, 278 ms";
        // Word number and display time are both grouped in the German way, and the list name goes
        // in as it is, with its semicolon and quotes.
        QTest::newRow("thousands") << "Tiere; „Übung“.txt" << qint64(1234) << 12'000
                                   << "Weiter wie am 10.12.2026: Tiere; „Übung“.txt, Wort 1.234, "
                                      "12.000 ms";
        // A word number means nothing without its list, so both are left out and only the display
        // time remains.
        QTest::newRow("list not restored")
            << "" << qint64(23) << 35 << "Weiter wie am 10.12.2026: 35 ms";
    }
    void continuation()
    {
        QFETCH(QString, list);
        QFETCH(qint64, word);
        QFETCH(int, displayTimeMS);
        QFETCH(QString, expected);
        const QString text = continuationText(QDate(2026, 12, 10), list, word, displayTimeMS);
        QCOMPARE(text, expected);
        // After the reader in the status line's panel, and after what waits.
        QCOMPARE(historyPanelText(QStringLiteral("Lena K."), 0, false, text),
                 QStringLiteral("Leser: Lena K. · ") + expected);
        // The order is reader, waiting entries, continuation, joined by " · ". With nothing
        // waiting, as above, that part goes together with its separator.
        QCOMPARE(historyPanelText(QStringLiteral("Lena K."), 2, false, text),
                 QStringLiteral("Leser: Lena K. · Verlauf wartet: 2 Einträge · ") + expected);
    }
};

QTEST_GUILESS_MAIN(TestHistoryText)
#include "tst_historytext.moc"
