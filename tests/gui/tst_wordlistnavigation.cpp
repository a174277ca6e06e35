/*
 * Checks how the main window moves through a word list with its display, next and previous
 * buttons, and what it reports at the ends, at the exercise limit and without a list. A test
 * starts the fixture, loads a list through the scripted file dialog and then clicks buttons or
 * triggers menu commands. Results are read from the form's index, position and panels and from the
 * messages the prompter recorded. A word is on the surface just while its flash runs, so the tests
 * look at it from inside the flash by way of a timer.
 */
#include "TMainFormFixture.h"
#include "core/StatusTexts.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

#include <functional>

using Icon = TPrompter::Icon;

// Two numbers must be kept apart: currentIndex counts from 0 and is -1 without a list, while the
// first part of the position counts from 1 once a word was shown and is 0 before that.
class TestWordListNavigation : public QObject
{
    Q_OBJECT

private:
    // The word on the surface while the flash that the command starts runs, seen
    // from inside it; empty when no flash ran.
    static QString wordDuringFlash(TMainFormFixture &fixture, const std::function<void()> &command)
    {
        QString seen;
        // The timer is queued before the command and fires when the flash runs its event loop. The
        // command itself returns after the flash, when shownWord is empty again.
        QTimer::singleShot(0, fixture.form.get(), [&] {
            if (fixture.form->isFlashing())
                seen = fixture.form->shownWord();
        });
        // The flash gets 30 ms so that the timer can fire within it. Afterwards the time is set to
        // 1 ms whatever it was before, which keeps later clicks of the same test short.
        fixture.form->setDisplayTimeMS(30);
        command();
        fixture.form->setDisplayTimeMS(1);
        // After a command that flashed nothing the timer is still pending: it must
        // not fire once `seen` is gone.
        QCoreApplication::processEvents();
        return seen;
    }
    static QString wordDuringFlash(TMainFormFixture &fixture, const char *buttonName)
    {
        return wordDuringFlash(fixture, [&] { fixture.click(buttonName); });
    }

private slots:
    void withoutListEveryButtonReportsIt_data()
    {
        QTest::addColumn<QString>("buttonName");
        QTest::newRow("Anzeigen") << "btnDisplay";
        QTest::newRow("Nächstes Wort") << "btnNext";
        QTest::newRow("Zurück") << "btnPrev";
    }
    void withoutListEveryButtonReportsIt()
    {
        QFETCH(QString, buttonName);
        TMainFormFixture fixture;
        fixture.start();
        // The click happens before a list is loaded, so it must give one error message and leave
        // the index at -1.
        fixture.click(buttonName.toLatin1().constData());
        QCOMPARE(fixture.prompter.shown.size(), 1);
        // This reference points into the prompter's record, so it is used before the load below,
        // which adds to that record.
        const auto &shown = fixture.prompter.shown.constFirst();
        QCOMPARE(shown.icon, Icon::Error);
        QCOMPARE(shown.caption, QStringLiteral("Keine Wortliste geladen"));
        QCOMPARE(shown.text, QStringLiteral("Keine Wortliste geladen"));
        QCOMPARE(fixture.form->currentIndex(), -1);
        QCOMPARE(fixture.position(), QStringLiteral("0 / 0"));

        fixture.load(fixture.writeNumberedList("liste.txt", 3));
        QCOMPARE(fixture.form->currentIndex(), 0);
    }

    // As on the platform the program comes from: Return and Enter press the
    // focused button, and there is no default button for the other controls.
    void returnPressesTheFocusedButton_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // From the third word (index 2) of five.
        struct TFocus
        {
            const char *widget;
            const char *shown;
            int index;
        };
        // The start is index 2, \"Wort3\": previous leads to index 1, display stays, next leads to
        // index 3. The surface is no button, so a key pressed there must show nothing and leave
        // the index alone.
        const TFocus focuses[] = {{"btnPrev", "Wort2", 1},
                                  {"btnDisplay", "Wort3", 2},
                                  {"btnNext", "Wort4", 3},
                                  {"surface", "", 2}};
        // Each of the four targets gives two rows, one for Return and one for Enter on the keypad,
        // which arrives with its own key code and modifier.
        for (const TFocus &focus : focuses) {
            QTest::addRow("%s, Return", focus.widget) << focus.widget << focus.shown << focus.index
                                                      << int(Qt::Key_Return) << int(Qt::NoModifier);
            QTest::addRow("%s, keypad Enter", focus.widget)
                << focus.widget << focus.shown << focus.index << int(Qt::Key_Enter)
                << int(Qt::KeypadModifier);
        }
    }
    void returnPressesTheFocusedButton()
    {
        QFETCH(QString, focus);
        QFETCH(QString, shown);
        QFETCH(int, index);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        TMainFormFixture fixture;
        fixture.start();
        fixture.load(fixture.writeNumberedList("liste.txt", 5));
        // Loading sets index 0, and two clicks bring it to 2, the starting point of the expected
        // values.
        fixture.click("btnNext");
        fixture.click("btnNext");
        QCOMPARE(fixture.form->currentIndex(), 2);
        // The focus widget of the application is set just in an active window, so the window must
        // be active before the focus is given and checked.
        fixture.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(fixture.form.get()));
        QWidget *target = focus == "surface" ? fixture.form->centralWidget()
                                             : fixture.button(focus.toLatin1().constData());
        target->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), target);
        // Drops the records made by loading, so that the check for no messages at the end concerns
        // the key press alone.
        fixture.prompter.clear();

        // Through the window, as the keyboard delivers it.
        const QString seen = wordDuringFlash(fixture, [&] {
            QTest::keyClick(fixture.form->windowHandle(), Qt::Key(key),
                            Qt::KeyboardModifiers(modifiers));
        });
        // For the surface the expected word is empty, which is what wordDuringFlash returns when
        // no flash ran.
        QCOMPARE(seen, shown);
        QCOMPARE(fixture.form->currentIndex(), index);
        QCOMPARE(fixture.prompter.shown.size(), 0);
    }

    void loadingSetsPanelsAndPosition()
    {
        TMainFormFixture fixture;
        fixture.start();
        const QString path = fixture.writeNumberedList("fünfundzwanzig.txt", 25);
        fixture.load(path);
        QCOMPARE(fixture.prompter.lastDialogTitle,
                 QStringLiteral("Vorhandene Wortliste öffnen..."));
        QCOMPARE(fixture.form->wordListFile(), path);
        QCOMPARE(fixture.form->currentIndex(), 0);
        QCOMPARE(fixture.form->limitAnswer(), -1);
        // The first word is already current, but it has not been shown, so the position still
        // starts with 0. The first display below makes it 1 without moving the index.
        QCOMPARE(fixture.position(), QStringLiteral("0 / 40"));
        QCOMPARE(fixture.form->statusText(status::kFileNamePanel), path);
        QCOMPARE(fixture.form->statusText(status::kTotalPanel),
                 QStringLiteral("Gesamtanzahl: 25      "));

        QCOMPARE(wordDuringFlash(fixture, "btnDisplay"), QStringLiteral("Wort1"));
        QCOMPARE(fixture.position(), QStringLiteral("1 / 40"));
        // The surface is cleared when the flash ends.
        QCOMPARE(fixture.form->shownWord(), QString());
        // Showing again shows the same word.
        QCOMPARE(wordDuringFlash(fixture, "btnDisplay"), QStringLiteral("Wort1"));
        QCOMPARE(fixture.form->currentIndex(), 0);
    }

    void nextFirstShowsSecondWord()
    {
        TMainFormFixture fixture;
        fixture.start();
        fixture.load(fixture.writeNumberedList("liste.txt", 5));
        // Next moves the index before it shows a word. After loading it goes from 0 to 1, so
        // \"Wort1\" is passed over unless it is displayed first or reached by going back.
        QCOMPARE(wordDuringFlash(fixture, "btnNext"), QStringLiteral("Wort2"));
        QCOMPARE(fixture.position(), QStringLiteral("2 / 40"));
        QCOMPARE(wordDuringFlash(fixture, "btnPrev"), QStringLiteral("Wort1"));
        QCOMPARE(fixture.position(), QStringLiteral("1 / 40"));
    }

    void endAndStartOfList()
    {
        TMainFormFixture fixture;
        fixture.start();
        fixture.load(fixture.writeNumberedList("liste.txt", 3));
        fixture.prompter.clear();
        // At index 0 previous gives a message and changes nothing; the position stays at 0 because
        // no word was shown.
        fixture.click("btnPrev");
        QCOMPARE(fixture.prompter.shown.size(), 1);
        QCOMPARE(fixture.prompter.shown.last().caption,
                 QStringLiteral("Anfang der Wortliste erreicht"));
        QCOMPARE(fixture.prompter.shown.last().text,
                 QStringLiteral("Bereits am Anfang der Wortliste!"));
        QCOMPARE(fixture.prompter.shown.last().icon, Icon::Information);
        QCOMPARE(fixture.position(), QStringLiteral("0 / 40"));
        QCOMPARE(fixture.form->currentIndex(), 0);

        // Two clicks lead from index 0 to 2, the last of three words, which is position 3. A
        // further click gives the message and stays there.
        fixture.click("btnNext");
        fixture.click("btnNext");
        QCOMPARE(fixture.position(), QStringLiteral("3 / 40"));
        fixture.prompter.clear();
        fixture.click("btnNext");
        QCOMPARE(fixture.prompter.shown.size(), 1);
        QCOMPARE(fixture.prompter.shown.last().caption, QStringLiteral("Wortliste beendet"));
        QCOMPARE(fixture.prompter.shown.last().text,
                 QStringLiteral("Ende der Wortliste erreicht!"));
        QCOMPARE(fixture.form->currentIndex(), 2);
        QCOMPARE(fixture.position(), QStringLiteral("3 / 40"));
    }

    void endOfListComesBeforeTheLimitQuestion()
    {
        TMainFormFixture fixture;
        fixture.start();
        // The list is as long as the default limit of 40, so at index 39 the end and the limit are
        // reached together and one click could trigger either message.
        fixture.load(fixture.writeNumberedList("liste.txt", 40));
        for (int i = 0; i < 39; ++i)
            fixture.click("btnNext");
        QCOMPARE(fixture.form->currentIndex(), 39);
        fixture.click("btnNext");
        QCOMPARE(fixture.prompter.count("question"), 0);
        QCOMPARE(fixture.prompter.shown.last().caption, QStringLiteral("Wortliste beendet"));
    }

    void oneWordList()
    {
        TMainFormFixture fixture;
        fixture.start();
        // The file has no line end after its single word, which must still count as a word.
        fixture.load(fixture.writeList("eins.txt", "Sonne"));
        // Without this the records of loading would take the first places, and the checks by
        // position below would look at the wrong entries.
        fixture.prompter.clear();
        fixture.click("btnNext");
        fixture.click("btnPrev");
        QCOMPARE(fixture.prompter.shown.at(0).caption, QStringLiteral("Wortliste beendet"));
        QCOMPARE(fixture.prompter.shown.at(1).caption,
                 QStringLiteral("Anfang der Wortliste erreicht"));
        QCOMPARE(wordDuringFlash(fixture, "btnDisplay"), QStringLiteral("Sonne"));
    }

    void limitQuestion_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("Ja") << true;
        QTest::newRow("Nein") << false;
    }
    void limitQuestion()
    {
        QFETCH(bool, answer);
        TMainFormFixture fixture;
        fixture.start();
        const QString path = fixture.writeNumberedList("liste.txt", 45);
        fixture.load(path);
        // Displaying the first word makes the position 1, and 39 clicks on next make it 40.
        // Reaching the limit does not raise the question; the next step beyond it does.
        fixture.click("btnDisplay");
        for (int i = 0; i < 39; ++i)
            fixture.click("btnNext");
        QCOMPARE(fixture.position(), QStringLiteral("40 / 40"));
        QCOMPARE(fixture.prompter.count("question"), 0);

        // The answer is queued before the click, because the question is asked while the click is
        // handled.
        fixture.prompter.answers = {answer};
        fixture.click("btnNext");
        QCOMPARE(fixture.prompter.count("question"), 1);
        const auto &question = fixture.prompter.shown.last();
        QCOMPARE(question.caption, QStringLiteral("Maximale Übungsanzahl erreicht"));
        QCOMPARE(question.text,
                 QStringLiteral("Es wurden so viele Wörter trainiert, wie für die heutige Übung "
                                "geplant waren.\r\nWillst du trotzdem weitermachen?"));
        // The answer is kept as 1 for yes and 0 for no. Yes goes on to index 40 at once, while no
        // stays at 39 with the position unchanged.
        QCOMPARE(fixture.form->limitAnswer(), answer ? 1 : 0);
        QCOMPARE(fixture.form->currentIndex(), answer ? 40 : 39);
        QCOMPARE(fixture.position(),
                 answer ? QStringLiteral("41 / 40") : QStringLiteral("40 / 40"));

        // Asked once per list: the next click moves on without asking.
        fixture.click("btnNext");
        // Saying no holds the reader back for that one click: the next one moves from 39 to 40
        // without a question.
        QCOMPARE(fixture.prompter.count("question"), 1);
        QCOMPARE(fixture.form->currentIndex(), answer ? 41 : 40);

        // Loading a list asks again.
        fixture.load(path);
        // The new list sets the answer back to -1, which is what allows the question to come
        // again.
        QCOMPARE(fixture.form->limitAnswer(), -1);
        // No display click comes first this time. The first next already shows the second word, so
        // 39 clicks reach position 40 and the fortieth raises the question.
        for (int i = 0; i < 40; ++i)
            fixture.click("btnNext");
        QCOMPARE(fixture.prompter.count("question"), 2);
    }

    void cancellingTheDialogChangesNothing()
    {
        TMainFormFixture fixture;
        fixture.start();
        const QString path = fixture.writeNumberedList("liste.txt", 5);
        fixture.load(path);
        fixture.click("btnNext");
        fixture.trigger("mnuOpen"); // no file scripted: cancelled
        // The first of the two file dialogs belongs to the load above, the second is the cancelled
        // one.
        QCOMPARE(fixture.prompter.count("file"), 2);
        QCOMPARE(fixture.form->wordListFile(), path);
        QCOMPARE(fixture.form->currentIndex(), 1);
        QCOMPARE(fixture.form->wordList().count(), 5);
        QCOMPARE(fixture.position(), QStringLiteral("2 / 40"));
    }

    void unreadableFileChangesNothing()
    {
        TMainFormFixture fixture;
        fixture.start();
        const QString path = fixture.writeNumberedList("liste.txt", 5);
        fixture.load(path);
        fixture.click("btnNext");
        // The path is built but no file is written there, so the dialog returns a name that cannot
        // be opened.
        const QString missing = fixture.folder.filePath(QStringLiteral("verschwunden.txt"));
        fixture.load(missing);
        QCOMPARE(fixture.prompter.count("error"), 1);
        QCOMPARE(fixture.prompter.shown.last().text,
                 QStringLiteral("Unable to open file \"%1\"").arg(missing));
        // List, index, position and panel still belong to the old file, so a failed load must not
        // touch them before the new file has been read.
        QCOMPARE(fixture.form->wordListFile(), path);
        QCOMPARE(fixture.form->wordList().count(), 5);
        QCOMPARE(fixture.form->currentIndex(), 1);
        QCOMPARE(fixture.position(), QStringLiteral("2 / 40"));
        QCOMPARE(fixture.form->statusText(status::kFileNamePanel), path);
    }

    void information()
    {
        TMainFormFixture fixture;
        fixture.start();
        fixture.trigger("mnuListInformation");
        QCOMPARE(fixture.prompter.shown.last().caption, QStringLiteral("Keine Wortliste geladen"));
        QCOMPARE(fixture.prompter.shown.last().icon, Icon::Error);

        // The blank line counts as a word of its own, which makes three words, while the line end
        // after the last one does not add a fourth.
        fixture.load(fixture.writeList("Tiere.txt", "Haus\r\n\r\nMaus\r\n"));
        fixture.trigger("mnuListInformation");
        QCOMPARE(fixture.prompter.shown.last().caption,
                 QStringLiteral("Informationen zur geladenen Wortliste"));
        QCOMPARE(fixture.prompter.shown.last().icon, Icon::Information);
        // The message quotes the file's name without its folder and the word at the current index,
        // although that word has not been displayed yet.
        QCOMPARE(fixture.prompter.shown.last().text,
                 QStringLiteral("Die aktuell geladene Wortliste befindet sich in der Datei: "
                                "'Tiere.txt'\r\nDie Wortliste beinhaltet ingesamt 3 Wörter.\r\n"
                                "Aktuell wird das Wort 'Haus' mit dem Index 0 angezeigt."));
        // Index 1 is the blank line, so the word between the quotes is empty.
        fixture.click("btnNext");
        fixture.trigger("mnuListInformation");
        QVERIFY(fixture.prompter.shown.last().text.endsWith(
            QStringLiteral("Aktuell wird das Wort '' mit dem Index 1 angezeigt.")));

        // A file of one long line is quoted by its beginning only.
        fixture.load(fixture.writeList("Zeile.txt", QByteArray(3'000'000, 'w')));
        fixture.trigger("mnuListInformation");
        // The quotation keeps the first 100 characters of the three million and marks the cut with
        // an ellipsis.
        QVERIFY(fixture.prompter.shown.last().text.endsWith(
            QStringLiteral("Aktuell wird das Wort '") + QString(100, QLatin1Char('w')) +
            QStringLiteral("…' mit dem Index 0 angezeigt.")));
    }

    void emptyListCountsAsNoList_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty file") << QByteArray();
        // The mark's three bytes are not part of the text, so nothing is left to make a word.
        QTest::newRow("only a byte-order mark") << QByteArray("\xEF\xBB\xBF");
    }
    void emptyListCountsAsNoList()
    {
        QFETCH(QByteArray, content);
        TMainFormFixture fixture;
        fixture.start();
        const QString path = fixture.writeList("leer.txt", content);
        fixture.load(path);
        // An empty file is loaded without an error and its path is kept, but display and
        // information treat the form as if it had no list.
        QCOMPARE(fixture.form->wordListFile(), path);
        QCOMPARE(fixture.form->statusText(status::kTotalPanel),
                 QStringLiteral("Gesamtanzahl: 0      "));
        fixture.trigger("mnuListInformation");
        fixture.click("btnDisplay");
        // One message comes from the information command and one from the display button.
        QCOMPARE(fixture.prompter.count("message"), 2);
        QCOMPARE(fixture.prompter.shown.last().caption, QStringLiteral("Keine Wortliste geladen"));
        QCOMPARE(fixture.form->currentIndex(), -1);
    }

    void codePageWordsAreShownAsWindows1252()
    {
        TMainFormFixture fixture;
        fixture.start();
        // The byte E4 followed by a plain letter is not valid UTF-8, so the file has to be read as
        // Windows-1252, where E4 is ä and FC is ü.
        fixture.load(fixture.writeList("ansi.txt", "B\xE4r\r\nM\xFChle\r\n"));
        QCOMPARE(wordDuringFlash(fixture, "btnDisplay"), QStringLiteral("Bär"));
        // The list hands out the bytes as they were in the file; the conversion shows up in the
        // word on the surface.
        QCOMPARE(fixture.form->wordList().word(1), QByteArray("M\xFChle"));
    }

    // Closing the window while a word is shown must not pull the window away under
    // the running flash: the flash ends at once and the window closes after it.
    void closingDuringAFlash()
    {
        TMainFormFixture fixture;
        fixture.start();
        fixture.load(fixture.writeNumberedList("liste.txt", 3));
        fixture.form->setDisplayTimeMS(20000);
        // Starts as false, so the test fails if the timer's function does not run during the
        // flash.
        bool flashingWhenClosed = false;
        QTimer::singleShot(50, fixture.form.get(), [&] {
            flashingWhenClosed = fixture.form->isFlashing();
            fixture.form->close();
        });
        // The flash would last 20 seconds if it ran to its end, so a click that returns in less
        // than 10 shows that the close cut it short. The wide margin leaves room for a slow
        // machine.
        QElapsedTimer timer;
        timer.start();
        fixture.click("btnNext");
        QVERIFY(flashingWhenClosed);
        QVERIFY2(timer.elapsed() < 10000, "the flash did not end when the window closed");
        QVERIFY(!fixture.form->isFlashing());
        // The word whose flash was cut short still counts as shown: next moved to index 1, which
        // is position 2.
        QCOMPARE(fixture.position(), QStringLiteral("2 / 40"));
        // The window may close some time after the click has returned, so the check is repeated
        // while events are handled.
        QTRY_VERIFY(!fixture.form->isVisible());
    }
};

// Starts the tests under a QApplication. The moc file has to come after the class, whose Q_OBJECT
// members it implements.
QTEST_MAIN(TestWordListNavigation)
#include "tst_wordlistnavigation.moc"
