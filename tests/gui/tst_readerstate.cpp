/*
 * Checks what the main window takes over when a reader is chosen, using a real history database
 * and scripted dialogs. A reader's last state gets there in one of two ways: prepareReader writes
 * it through the store before the window starts, or the test works with lists and buttons and then
 * changes reader or ends the run. Choosing the reader again should bring that state back, which is
 * checked through the form's getters, the status line, the session and the messages shown.
 * Messages are cleared just before a choice where they are counted, so that earlier ones do not
 * interfere.
 */
#include "THistoryFixture.h"
#include "core/IniFile.h"
#include "core/StatusTexts.h"
#include "frmPresentation/TPresentationControl.h"

// Each reader continues where they stopped: choosing a reader brings back what
// they worked with last (list, ordering, place, display time, timing, the
// exercise's switches, words per exercise, presentation), from this run or from
// the database; a list that cannot be brought back leaves the loaded one.
class TestReaderState : public QObject
{
    Q_OBJECT

private:
    // A working state with every item away from the program's defaults and
    // from what the fixture starts with.
    static THistoryWorkingState preparedState(const QString &listPath)
    {
        // The place counts from 0, so 22 is the word that messages call number 23, and a list
        // needs at least 23 words to take it back.
        THistoryWorkingState state;
        // The day of this moment is the one that the status line and the message about a missing
        // list name.
        state.takenAt = QDateTime(QDate(2026, 12, 10), QTime(16, 45));
        state.listPath = listPath;
        state.sortOrder = 2;
        state.sortAscending = false;
        state.place = 22;
        state.displayTimeMS = 278;
        state.frameLocked = true;
        state.adaptDisplayTime = true;
        state.advanceAfterMark = true;
        // Fewer than the 30 words of the list used with this state, so that the position display
        // shows which of the two numbers it counts to.
        state.wordsPerExercise = 25;
        state.presentation.fixationMark = true;
        state.presentation.fixationMarkMS = 750;
        state.presentation.varyFixationMark = true;
        state.presentation.mask = true;
        state.presentation.maskMS = 150;
        state.presentation.syllableColors = true;
        state.presentation.firstSyllableColor = colors::fromRgb(0, 128, 0);
        state.presentation.secondSyllableColor = colors::fromRgb(128, 0, 128);
        state.presentation.shrinkLongWords = false;
        return state;
    }

    // A reader with an ended session that left the state.
    static void prepareReader(THistoryFixture &fixture, const QString &name,
                              const std::optional<THistoryWorkingState> &state)
    {
        // The store is released on return, so a window started afterwards can know this reader
        // only from the database.
        const std::unique_ptr<THistoryStore> store = fixture.openStore();
        THistoryReader reader;
        reader.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        reader.name = name;
        // The reader goes in before the session, which refers to it by id.
        QVERIFY(store->addReader(reader));
        THistorySession session =
            preparedSession(reader.id, QDateTime(QDate(2026, 12, 10), QTime(16, 30)), 180.0, 20, 5);
        // With std::nullopt the session is stored without a working state, which
        // readerWithoutAStateKeepsTheSettings uses for its second row.
        session.workingState = state;
        QVERIFY(store->writeSession(session));
    }

    // A list of words of different lengths, so that its orderings differ:
    // "a", "bb", ..., one letter more each line.
    static QString writeLengthList(THistoryFixture &fixture, const QString &name, int count)
    {
        QByteArray content;
        for (int i = 1; i <= count; ++i)
            content += QByteArray(i, char('a' + (i - 1) % 26)) + "\r\n";
        return fixture.writeList(name, content);
    }

    // What the window works with now, as the history would take it.
    static THistoryWorkingState windowState(const TMainForm &form)
    {
        // The moment of taking is cleared, because it would make two states differ even when
        // nothing in the window had changed. A state compared with this one needs its takenAt
        // cleared too.
        THistoryWorkingState state = form.workingState();
        state.takenAt = QDateTime();
        return state;
    }

    // Written in the day, month, year form that the status line uses.
    static QString today() { return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")); }

private slots:
    void everyItemComesBack()
    {
        THistoryFixture fixture;
        const QString listPath = writeLengthList(fixture, QStringLiteral("zweisilbig.txt"), 30);
        prepareReader(fixture, QStringLiteral("Lena K."), preparedState(listPath));
        fixture.startWithList();
        // Moves the window on within the fixture's own list, so that the place checked below has
        // to come from choosing the reader.
        fixture.click("btnDisplay");
        fixture.click("btnNext");
        // Drops whatever was shown while starting, so that the count below covers the choice
        // alone.
        fixture.prompter.clear();
        fixture.chooseReader(QStringLiteral("Lena K."));
        QCOMPARE(fixture.prompter.count(QStringLiteral("message")), 0);

        TMainForm &form = *fixture.form;
        QCOMPARE(form.wordListFile(), listPath);
        QCOMPARE(form.wordList().count(), 30);
        QCOMPARE(form.sortOrder(), 2);
        QVERIFY(!form.sortAsc());
        QCOMPARE(form.currentIndex(), 22);
        QCOMPARE(form.displayTimeMS(), 278);
        QVERIFY(form.frameLocked());
        // The value and the tick on its action are checked separately, as one could be restored
        // without the other.
        QVERIFY(form.frameLockedAction()->isChecked());
        QVERIFY(form.adaptDisplayTime());
        QVERIFY(fixture.action("mnuAdaptDisplayTime")->isChecked());
        QVERIFY(form.advanceAfterMark());
        QVERIFY(fixture.action("mnuAdvanceAfterMark")->isChecked());
        QCOMPARE(form.exerciseMaxCount(), 25);
        QVERIFY(form.presentation().settings() == preparedState(listPath).presentation);
        // Compares the state as a whole as well, after the single checks, which say more clearly
        // what went wrong.
        THistoryWorkingState expected = preparedState(listPath);
        expected.takenAt = QDateTime();
        QVERIFY(windowState(form) == expected);

        // Index 22 is shown counting from 1, and the total is the 25 words of the exercise, not
        // the 30 of the list.
        QCOMPARE(fixture.position(), QStringLiteral("23 / 25"));
        QCOMPARE(form.statusText(status::kFileNamePanel), listPath);
        QCOMPARE(fixture.historyPanel(),
                 QStringLiteral("Leser: Lena K. · Weiter wie am 10.12.2026: zweisilbig.txt, "
                                "Wort 23, 278 ms"));
        // The session starts with it.
        const std::optional<THistorySession> session = form.readerSession().session();
        // Checked before the optional is dereferenced; on failure QVERIFY leaves the test here.
        QVERIFY(session);
        // The session holds the bare file name, whereas the working state holds the full path.
        QCOMPARE(session->listFile, QStringLiteral("zweisilbig.txt"));
        QCOMPARE(session->displayTimeAtStartMS, 278);
        QVERIFY(session->frameLocked);
        QVERIFY(session->adaptDisplayTime);

        // Longest first: the 24th word has 30 - 23 = 7 letters.
        fixture.click("btnNext");
        QCOMPARE(form.flashRecord().at(form.flashRecord().size() - 1).word, QString(7, u'g'));
        // The status line says it for a few seconds.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.historyPanel(), QStringLiteral("Leser: Lena K."),
                                  TReaderSession::kContinuationShownMS + 5000);
    }

    void listThatCannotComeBack_data()
    {
        // -1 means that no file is written at all; any other number is the count of words the list
        // has when the reader is chosen.
        QTest::addColumn<int>("wordsNow");
        QTest::addColumn<QString>("reason");
        QTest::newRow("file gone") << -1 << "Die Datei ist nicht mehr da.";
        // The boundary case: index 22 needs 23 words, so 22 words are just one too few.
        QTest::newRow("place beyond its end")
            << 22 << "Sie hat nur 22 Wörter, die Stelle war Wort 23 (wurde die Datei geändert?).";
        // A single word calls for the singular in the message, so it needs a row of its own.
        QTest::newRow("one word left")
            << 1 << "Sie hat nur ein Wort, die Stelle war Wort 23 (wurde die Datei geändert?).";
    }
    void listThatCannotComeBack()
    {
        QFETCH(int, wordsNow);
        QFETCH(QString, reason);
        THistoryFixture fixture;
        const QString listPath = fixture.folder.filePath(QStringLiteral("weg.txt"));
        // The path is fixed above in either case, so the stored state names a list even when there
        // is no file behind it.
        if (wordsNow >= 0)
            writeLengthList(fixture, QStringLiteral("weg.txt"), wordsNow);
        prepareReader(fixture, QStringLiteral("Lena K."), preparedState(listPath));
        fixture.startWithList(10);
        const QString loaded = fixture.form->wordListFile();
        // Display shows the first word and each Next moves on by one, which leaves the window at
        // index 2.
        fixture.click("btnDisplay");
        fixture.click("btnNext");
        fixture.click("btnNext");
        fixture.prompter.clear();
        fixture.chooseReader(QStringLiteral("Lena K."));

        QCOMPARE(fixture.prompter.count(QStringLiteral("message")), 1);
        const TScriptedPrompter::Shown &message = fixture.prompter.shown.last();
        QCOMPARE(message.caption, QStringLiteral("Verlauf"));
        // Passing both strings to one arg() call fills the markers in a single pass, so a percent
        // sign in the path is not taken for a marker.
        QCOMPARE(message.text,
                 QStringLiteral("Die Wortliste „%1“, mit der „Lena K.“ zuletzt geübt hat, lässt "
                                "sich nicht wieder laden: %2\n\nDie geladene Wortliste bleibt; "
                                "alles andere ist wieder so eingestellt wie am 10.12.2026.")
                     .arg(listPath, reason));
        // The loaded list and its place stay, with the order it has.
        TMainForm &form = *fixture.form;
        QCOMPARE(form.wordListFile(), loaded);
        QCOMPARE(form.wordList().count(), 10);
        QCOMPARE(form.currentIndex(), 2);
        // The ordering goes with the list: the stored order 2 is not applied when another list
        // stays loaded.
        QCOMPARE(form.sortOrder(), 0);
        // Everything else is restored.
        QCOMPARE(form.displayTimeMS(), 278);
        QVERIFY(form.frameLocked());
        QVERIFY(form.adaptDisplayTime());
        QVERIFY(form.advanceAfterMark());
        QCOMPARE(form.exerciseMaxCount(), 25);
        QVERIFY(form.presentation().settings() == preparedState(listPath).presentation);
        // Only the display time is named, since neither the list nor the word was brought back.
        QCOMPARE(fixture.historyPanel(),
                 QStringLiteral("Leser: Lena K. · Weiter wie am 10.12.2026: 278 ms"));
        form.setDisplayTimeMS(35);
        // Goes on from index 2 to index 3, the fourth word of the list that stayed.
        fixture.click("btnNext");
        QCOMPARE(form.flashRecord().at(form.flashRecord().size() - 1).word,
                 QStringLiteral("Wort4"));
        // The new session must name the list really in use, not the one that could not be loaded.
        QCOMPARE(form.readerSession().session()->listFile, QStringLiteral("liste.txt"));
    }

    // A reader with nothing to bring back starts with the settings as they are.
    void readerWithoutAStateKeepsTheSettings_data()
    {
        // Both rows choose the same second reader. With false he is not in the database
        // beforehand; with true he has a session there, but one without a state.
        QTest::addColumn<bool>("earlierSession");
        QTest::newRow("new reader") << false;
        QTest::newRow("sessions of an earlier version only") << true;
    }
    void readerWithoutAStateKeepsTheSettings()
    {
        QFETCH(bool, earlierSession);
        THistoryFixture fixture;
        const QString listPath = writeLengthList(fixture, QStringLiteral("zweisilbig.txt"), 30);
        prepareReader(fixture, QStringLiteral("Lena K."), preparedState(listPath));
        if (earlierSession)
            prepareReader(fixture, QStringLiteral("Ben"), std::nullopt);
        fixture.startWithList();
        fixture.chooseReader(QStringLiteral("Lena K."));
        // 300 differs from the 278 restored just before, so the checks below can tell the settings
        // now in force from the first reader's stored ones.
        fixture.form->setDisplayTimeMS(300);
        fixture.click("btnNext");
        const THistoryWorkingState before = windowState(*fixture.form);
        fixture.prompter.clear();
        fixture.chooseReader(QStringLiteral("Ben"));
        QCOMPARE(fixture.prompter.count(QStringLiteral("message")), 0);
        QVERIFY(windowState(*fixture.form) == before);
        // The restored index 22 plus the one click on Next; changing to a reader without a state
        // does not move the place.
        QCOMPARE(fixture.form->currentIndex(), 23);
        QCOMPARE(fixture.historyPanel(), QStringLiteral("Leser: Ben"));
        QCOMPARE(fixture.form->readerSession().session()->displayTimeAtStartMS, 300);
    }

    // Two readers one after the other on two lists, each at their own word and
    // time; then in the next run, from the database alone.
    void readersAlternate()
    {
        THistoryFixture fixture;
        const QString first = fixture.writeNumberedList(QStringLiteral("erste.txt"), 12);
        const QString second = fixture.writeNumberedList(QStringLiteral("zweite.txt"), 12);
        fixture.start();
        // Looks up the form through the fixture at each call, so it still works after the second
        // run has put a new form there.
        const auto lastFlash = [&] {
            const TFlashRecord &record = fixture.form->flashRecord();
            const TFlashRecordEntry &entry = record.at(record.size() - 1);
            return QStringLiteral("%1 %2 ms").arg(entry.word).arg(entry.requestedMS);
        };
        fixture.chooseReader(QStringLiteral("Anna"));
        fixture.load(first);
        fixture.form->setDisplayTimeMS(40);
        fixture.click("btnDisplay");
        fixture.click("btnNext");
        QCOMPARE(lastFlash(), QStringLiteral("Wort2 40 ms"));
        fixture.chooseReader(QStringLiteral("Ben"));
        fixture.load(second);
        fixture.form->setDisplayTimeMS(55);
        // Display is not clicked first: Next goes straight from the first word to the second, so
        // five clicks end at "Wort6".
        for (int word = 0; word < 5; ++word)
            fixture.click("btnNext");
        QCOMPARE(lastFlash(), QStringLiteral("Wort6 55 ms"));

        // The second reader's session is not ended by hand. Changing the reader has to be enough
        // to keep his place, which the next choice of him shows with "Wort7".
        fixture.chooseReader(QStringLiteral("Anna"));
        QCOMPARE(fixture.historyPanel(),
                 QStringLiteral("Leser: Anna · Weiter wie am %1: erste.txt, Wort 2, 40 ms")
                     .arg(today()));
        fixture.click("btnNext");
        QCOMPARE(lastFlash(), QStringLiteral("Wort3 40 ms"));
        fixture.chooseReader(QStringLiteral("Ben"));
        fixture.click("btnNext");
        QCOMPARE(lastFlash(), QStringLiteral("Wort7 55 ms"));
        fixture.chooseReader(QStringLiteral("Anna"));
        fixture.click("btnNext");
        QCOMPARE(lastFlash(), QStringLiteral("Wort4 40 ms"));
        QVERIFY(fixture.form->close());

        // The next run knows only the database.
        fixture.form.reset();
        // The old window is gone by now, so nothing it held in memory can help this run.
        fixture.start();
        // The first reader worked last, so her list is loaded at the start. Choosing the other one
        // first therefore forces a change of list.
        QCOMPARE(fixture.form->wordListFile(), first);
        fixture.chooseReader(QStringLiteral("Ben"));
        QCOMPARE(fixture.form->wordListFile(), second);
        // He stopped at "Wort7" in the run before, so one Next must flash the eighth word, again
        // at his 55 ms.
        fixture.click("btnNext");
        QCOMPARE(lastFlash(), QStringLiteral("Wort8 55 ms"));
        fixture.chooseReader(QStringLiteral("Anna"));
        fixture.click("btnNext");
        QCOMPARE(lastFlash(), QStringLiteral("Wort5 40 ms"));
    }

    // A program that ends without closing the session (killed) leaves the
    // reader at the word shown last.
    void sessionNeverEndedLeavesItsPlace()
    {
        THistoryFixture fixture;
        const QString list = fixture.writeNumberedList(QStringLiteral("liste.txt"), 12);
        fixture.start();
        fixture.chooseReader(QStringLiteral("Anna"));
        fixture.load(list);
        fixture.form->setDisplayTimeMS(45);
        fixture.click("btnDisplay");
        for (int word = 0; word < 6; ++word)
            fixture.click("btnNext");
        // The form is destroyed next, so this first waits until nothing handed over is still
        // waiting to be written.
        QTRY_VERIFY_WITH_TIMEOUT(fixture.form->readerSession().waiting() == 0, 5000);
        // Gone without closing: no session's end is handed over.
        fixture.form.reset();
        const std::unique_ptr<THistoryStore> store = fixture.openStore();
        const THistoryReader anna = store->readers().front();
        // Makes sure that the case is the intended one: the stored session really has no end.
        QVERIFY(!store->sessions(anna.id).back().end.isValid());

        fixture.start();
        // Loads a different list first, so that the check of the file name cannot pass merely
        // because the start had loaded the old one.
        fixture.load(fixture.writeNumberedList(QStringLiteral("andere.txt"), 3));
        fixture.chooseReader(QStringLiteral("Anna"));
        QCOMPARE(fixture.form->wordListFile(), list);
        // Display showed index 0 and six clicks on Next followed, so the last word shown has index
        // 6.
        QCOMPARE(fixture.form->currentIndex(), 6);
        QCOMPARE(fixture.form->displayTimeMS(), 45);
    }

    // The database busy just when the reader is chosen (another program
    // holds it): what this run handed over for the reader comes back; with
    // nothing of this run, a message and the settings as they are.
    void databaseBusyWhenChosen_data()
    {
        // Tells whether the reader has already worked in this run, so that there is a state to
        // fall back on without reading the database.
        QTest::addColumn<bool>("inThisRun");
        QTest::newRow("reader of this run") << true;
        QTest::newRow("reader of an earlier run") << false;
    }
    void databaseBusyWhenChosen()
    {
        QFETCH(bool, inThisRun);
        THistoryFixture fixture;
        const QString listPath = writeLengthList(fixture, QStringLiteral("zweisilbig.txt"), 30);
        // Stored in both rows, with place 22 and 278 ms. In the first row the reader then goes on
        // to place 4 and 45 ms on another list, so the result shows which of the two states came
        // back.
        prepareReader(fixture, QStringLiteral("Anna"), preparedState(listPath));
        const QString list = fixture.writeNumberedList(QStringLiteral("liste.txt"), 12);
        fixture.start();
        if (inThisRun) {
            fixture.chooseReader(QStringLiteral("Anna"));
            fixture.load(list);
            fixture.form->setDisplayTimeMS(45);
            for (int word = 0; word < 4; ++word)
                fixture.click("btnNext");
        }
        // Another reader with a list and a time of his own comes in between, so that bringing back
        // the first one has to change the window.
        fixture.chooseReader(QStringLiteral("Ben"));
        fixture.load(fixture.writeNumberedList(QStringLiteral("andere.txt"), 3));
        fixture.form->setDisplayTimeMS(60);
        const THistoryWorkingState before = windowState(*fixture.form);

        // A second connection to the same database file plays the other program.
        TRawSqlite other(fixture.databasePath);
        // Runs when the window for choosing readers opens. It selects the row by name, so the test
        // does not depend on the order of the list.
        fixture.windows.insert(QStringLiteral("TReadersForm"), [&](QDialog &dialog) {
            auto &readers = static_cast<TReadersForm &>(dialog);
            for (int row = 0; row < int(readers.readers().size()); ++row)
                if (readers.readers()[std::size_t(row)].name == QLatin1String("Anna"))
                    readers.list()->setCurrentRow(row);
            // Locked only now, when the dialog already has its readers, so that it is the choice
            // confirmed by OK that meets the busy database.
            QVERIFY(other.exec({QStringLiteral("BEGIN EXCLUSIVE")}));
            readers.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        });
        fixture.prompter.clear();
        fixture.trigger("mnuChooseReader");
        // Released only after the menu action has returned, so the lock lasted through the whole
        // change of reader.
        QVERIFY(other.exec({QStringLiteral("COMMIT")}));
        // The choice itself must succeed in both rows; only what is restored with it differs.
        QCOMPARE(fixture.form->readerSession().reader()->name, QStringLiteral("Anna"));
        if (inThisRun) {
            QCOMPARE(fixture.prompter.count(QStringLiteral("message")), 0);
            QCOMPARE(fixture.form->wordListFile(), list);
            QCOMPARE(fixture.form->currentIndex(), 4);
            QCOMPARE(fixture.form->displayTimeMS(), 45);
        } else {
            QCOMPARE(fixture.prompter.count(QStringLiteral("message")), 1);
            // Only the fixed beginning is compared, because the cause of the failure follows the
            // colon.
            QVERIFY2(fixture.prompter.shown.last().text.startsWith(
                         QStringLiteral("Womit „Anna“ zuletzt geübt hat, ließ sich nicht aus der "
                                        "Verlaufsdatenbank lesen: ")),
                     qPrintable(fixture.prompter.shown.last().text));
            // The list, place and 60 ms of the reader before must all still be in force.
            QVERIFY(windowState(*fixture.form) == before);
        }
    }

    // Choosing readers writes nothing to the settings file, and closing writes
    // the keys it always wrote, with what is set at the end.
    void settingsFileUnchangedByChoosingReaders()
    {
        THistoryFixture fixture;
        const QString settingsPath = fixture.folder.filePath(QStringLiteral("tarvenau.ini"));
        const QString listPath = writeLengthList(fixture, QStringLiteral("zweisilbig.txt"), 30);
        prepareReader(fixture, QStringLiteral("Lena K."), preparedState(listPath));
        fixture.startWithList();
        QVERIFY(fixture.form->close());
        // Taken after a run in which no reader was chosen, as the measure for both comparisons
        // below.
        const QByteArray withoutReaders = readAll(settingsPath);
        // Cuts each line at its equals sign, so that comparing two results covers the names, their
        // order and the number of lines but not the values.
        const auto keys = [&] {
            QStringList names;
            for (const QByteArray &line : readAll(settingsPath).split('\n'))
                names << QString::fromUtf8(line.left(line.indexOf('=')));
            return names;
        };
        const QStringList keysWithoutReaders = keys();

        fixture.form.reset();
        fixture.start();
        fixture.chooseReader(QStringLiteral("Lena K."));
        fixture.click("btnNext");
        fixture.chooseReader(QStringLiteral("Ben"));
        fixture.trigger("mnuEndSession");
        // Compared byte for byte while the window is still open, after two choices and an ended
        // session.
        QCOMPARE(readAll(settingsPath), withoutReaders);
        QVERIFY(fixture.form->close());
        // Only the keys are compared from here on, since the values may differ after the work done
        // in this run.
        QCOMPARE(keys(), keysWithoutReaders);
        const TIniFile ini(settingsPath);
        // The restored list is saved as the last one used. The reader chosen after it had no
        // state, so he left it loaded.
        QCOMPARE(ini.readString(QStringLiteral("LastSettings"), QStringLiteral("WordList"), {}),
                 listPath);
        // The reader's name belongs in the history database and must not reach the settings file.
        QVERIFY(!readAll(settingsPath).contains("Lena"));
    }
};

QTEST_MAIN(TestReaderState)
#include "tst_readerstate.moc"
