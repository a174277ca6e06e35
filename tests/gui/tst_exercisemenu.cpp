/*
 * Tests the exercise commands of the main form through real key presses, buttons and menu actions.
 * Pressing btnDisplay or btnNext runs a flash and comes back when the word has gone, so anything
 * meant to happen during a flash is put on a timer beforehand. A mark goes to the latest flash and
 * from there feeds the flash record, the exercise's counts, the status panel, the adapted display
 * time and, if switched on, the delayed move to the next word. The tests follow one mark or key
 * through these places. Settings are checked by closing the form and reading the file it wrote.
 */
#include "TExerciseFixture.h"

// The menu "Übung": marks, steps of the display time, its adaptation, the next
// word after a mark and the status panel.
class TestExerciseMenu : public QObject
{
    Q_OBJECT

private slots:
    // Both orders are run, so replacing a mark is checked from right to wrong and from wrong to
    // right.
    void marksGoToTheLastFlashAndItsRecord_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("otherKey");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("otherText");
        QTest::newRow("R, then F") << int(Qt::Key_R) << int(Qt::Key_F) << "richtig gelesen"
                                   << "falsch gelesen";
        QTest::newRow("F, then R") << int(Qt::Key_F) << int(Qt::Key_R) << "falsch gelesen"
                                   << "richtig gelesen";
    }
    void marksGoToTheLastFlashAndItsRecord()
    {
        QFETCH(int, key);
        QFETCH(int, otherKey);
        QFETCH(QString, text);
        QFETCH(QString, otherText);
        TMainFormFixture fixture;
        startWithList(fixture);
        // Before the run's first flash a mark does nothing.
        press(fixture, Qt::Key(key));
        QVERIFY(fixture.form->exercise().isEmpty());
        QVERIFY(!statusBar(fixture)->extraPanelShown());

        fixture.click("btnDisplay");
        fixture.click("btnNext");
        // Two flashes have been shown by now, and the mark must reach the second one while the
        // first stays unmarked.
        press(fixture, Qt::Key(key));
        const TFlashRecord &record = fixture.form->flashRecord();
        QCOMPARE(record.size(), qsizetype(2));
        QCOMPARE(readingMarkText(record.at(0).mark), QString());
        QCOMPARE(readingMarkText(record.at(1).mark), text);
        // Marking again replaces the mark.
        press(fixture, Qt::Key(otherKey));
        // The record is held by reference, so it shows the new mark without being fetched again.
        QCOMPARE(readingMarkText(record.at(1).mark), otherText);
        const TExerciseCounts counts = fixture.form->exercise().counts();
        // Right and wrong together give 1, so the second mark has taken the place of the first in
        // the counts instead of being added to them.
        QCOMPARE(counts.right + counts.wrong, qsizetype(1));

        openWindow<TFlashRecordForm>(fixture, "mnuFlashRecord", [&](TFlashRecordForm &form) {
            const QAbstractItemModel *model = form.table()->model();
            QCOMPARE(model->columnCount(), int(kRecordColumnCount));
            QCOMPARE(model->headerData(kRecordMarkColumn, Qt::Horizontal).toString(),
                     QStringLiteral("Bewertung"));
            // The last of the exercise's columns; only "Zu breit" and
            // "Silbenfarben" follow it.
            QCOMPARE(kRecordMarkColumn, kRecordDidNotFitColumn - 1);
            QCOMPARE(kRecordDidNotFitColumn, kRecordColumnCount - 2);
            QCOMPARE(model->index(0, kRecordMarkColumn).data().toString(), QString());
            QCOMPARE(model->index(1, kRecordMarkColumn).data().toString(), otherText);
        });
    }

    // A word is marked while it is still on the screen, and the display time
    // stepped then applies from the next flash.
    void markAndStepDuringAFlash()
    {
        TMainFormFixture fixture;
        startWithList(fixture);
        fixture.form->setDisplayTimeMS(300);
        // The timer has to be set before the click, because the click does not return until the
        // flash is over. 100 ms lies well inside the 300 ms flash.
        QTimer::singleShot(100, fixture.form.get(), [&] {
            QVERIFY(fixture.form->isFlashing());
            press(fixture, Qt::Key_R);
            press(fixture, Qt::Key_Plus);
        });
        fixture.click("btnDisplay");
        // 300 divided by 0.9 is 333.3, rounded to 333. The running flash keeps its 300 ms, which
        // the record confirms below; the lower limit of 299 allows for a millisecond of timing.
        QCOMPARE(fixture.form->displayTimeMS(), 333);
        QVERIFY2(fixture.form->lastFlash().onScreenMS >= 299,
                 qPrintable(QString::number(fixture.form->lastFlash().onScreenMS)));
        fixture.click("btnNext");
        const TFlashRecord &record = fixture.form->flashRecord();
        QCOMPARE(record.size(), qsizetype(2));
        QCOMPARE(record.at(0).requestedMS, 300);
        QCOMPARE(record.at(0).mark, TReadingMark::Right);
        QCOMPARE(record.at(1).requestedMS, 333);
        QCOMPARE(record.at(1).mark, TReadingMark::None);
    }

    // A step down multiplies by 0.9 and a step up divides by it: 250 becomes 225 or, rounded from
    // 277.8, 278. The keypad keys arrive with an extra modifier and must work the same way.
    void stepKeysChangeTheDisplayTime_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("expected");
        QTest::newRow("-") << int(Qt::Key_Minus) << int(Qt::NoModifier) << 225;
        QTest::newRow("keypad -") << int(Qt::Key_Minus) << int(Qt::KeypadModifier) << 225;
        QTest::newRow("+") << int(Qt::Key_Plus) << int(Qt::NoModifier) << 278;
        QTest::newRow("keypad +") << int(Qt::Key_Plus) << int(Qt::KeypadModifier) << 278;
    }
    void stepKeysChangeTheDisplayTime()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, expected);
        TMainFormFixture fixture;
        startWithList(fixture);
        fixture.form->setDisplayTimeMS(250);
        press(fixture, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(fixture.form->displayTimeMS(), expected);
        QCOMPARE(statusBar(fixture)->extraPanelText(), status::exerciseText(expected, 0, 0));

        // Stays at -1 unless the dialog for the display time really opens, so a menu item that
        // does nothing cannot pass. The script rejects the dialog, which leaves the stepped time
        // in force.
        int shown = -1;
        fixture.dialogScript = [&](QDialog &dialog) {
            if (qobject_cast<TSpeedSettingForm *>(&dialog))
                shown = dialog.findChild<TIntegerSpinEdit *>()->value();
            return int(QDialog::Rejected);
        };
        fixture.trigger("mnuChangeDisplayTime");
        QCOMPARE(shown, expected);

        // Saved at closing like any other change.
        QVERIFY(fixture.form->close());
        // The line is searched together with its line ends, so that a longer number beginning with
        // the same digits does not match.
        QVERIFY(readAll(fixture.form->settingsPath())
                    .contains("\r\nDisplayTimeMS=" + QByteArray::number(expected) + "\r\n"));
    }

    // A number other than 0 switches on, so 10 counts as on and is saved as 1. Text that is no
    // number counts as off, and so does a missing line.
    void switchesRoundTripThroughTheSettingsFile_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<bool>("adapt");
        QTest::addColumn<bool>("advance");
        QTest::newRow("missing") << QByteArray() << false << false;
        QTest::newRow("both on") << QByteArray("AdaptDisplayTime=1\r\nAdvanceAfterMark=1\r\n")
                                 << true << true;
        QTest::newRow("adapt only")
            << QByteArray("AdaptDisplayTime=10\r\nAdvanceAfterMark=0\r\n") << true << false;
        QTest::newRow("advance only, true is no number")
            << QByteArray("AdaptDisplayTime=true\r\nAdvanceAfterMark=1\r\n") << false << true;
    }
    void switchesRoundTripThroughTheSettingsFile()
    {
        QFETCH(QByteArray, lines);
        QFETCH(bool, adapt);
        QFETCH(bool, advance);
        TMainFormFixture fixture;
        // The file has to be in place before start(), because the form takes the switches from it
        // at that point.
        writeSettings(fixture, "[LastSettings]\r\n" + lines);
        fixture.start();
        QCOMPARE(fixture.form->adaptDisplayTime(), adapt);
        QCOMPARE(fixture.form->advanceAfterMark(), advance);
        QCOMPARE(fixture.action("mnuAdaptDisplayTime")->isChecked(), adapt);
        QCOMPARE(fixture.action("mnuAdvanceAfterMark")->isChecked(), advance);
        // Adaptation on shows the panel from the start.
        QCOMPARE(statusBar(fixture)->extraPanelShown(), adapt);
        QVERIFY(fixture.form->close());
        const QByteArray saved = readAll(fixture.form->settingsPath());
        const QByteArray adaptLine = "AdaptDisplayTime=" + QByteArray(adapt ? "1" : "0") + "\r\n";
        const QByteArray advanceLine =
            "AdvanceAfterMark=" + QByteArray(advance ? "1" : "0") + "\r\n";
        QVERIFY2(saved.contains("\n" + adaptLine) && saved.contains("\n" + advanceLine),
                 saved.constData());
        // Saving must replace an existing line; a second line with the same key would leave two
        // values in the file.
        QCOMPARE(saved.count("AdaptDisplayTime="), 1);
        QCOMPARE(saved.count("AdvanceAfterMark="), 1);
        // A file without them gets them after the refresh lock's key (and
        // before the history's); one with them keeps its order.
        if (lines.isEmpty())
            QVERIFY2(saved.contains("\r\nFrameLocked=0\r\n" + adaptLine + advanceLine +
                                    "ReaderScreen=\r\nHistoryDatabase="),
                     saved.constData());
        else
            QVERIFY2(saved.startsWith("[LastSettings]\r\nAdaptDisplayTime="), saved.constData());

        // Switched from the menu, the opposite is saved.
        fixture.start();
        // This start reads the file saved just above, so each trigger turns the value read into
        // its opposite.
        fixture.trigger("mnuAdaptDisplayTime");
        fixture.trigger("mnuAdvanceAfterMark");
        QVERIFY(fixture.form->close());
        const QByteArray switched = readAll(fixture.form->settingsPath());
        QVERIFY(switched.contains("AdaptDisplayTime=" + QByteArray(adapt ? "0" : "1") + "\r\n"));
        QVERIFY(switched.contains("AdvanceAfterMark=" + QByteArray(advance ? "0" : "1") + "\r\n"));
    }

    // The marks are right, right, wrong. The first right moves nothing, the second takes 40 to 36
    // for the third flash, and the wrong one there brings the fourth back to 40.
    void adaptationFollowsTheMarks()
    {
        TMainFormFixture fixture;
        startWithList(fixture);
        fixture.trigger("mnuAdaptDisplayTime");
        QVERIFY(fixture.form->adaptDisplayTime());
        fixture.form->setDisplayTimeMS(40);
        fixture.click("btnDisplay");
        for (const Qt::Key mark : {Qt::Key_R, Qt::Key_R, Qt::Key_F}) {
            press(fixture, mark);
            fixture.click("btnNext");
        }
        const TFlashRecord &record = fixture.form->flashRecord();
        QCOMPARE(record.size(), qsizetype(4));
        const int expected[] = {40, 40, 36, 40};
        for (int flash = 0; flash < 4; ++flash)
            QCOMPARE(record.at(flash).requestedMS, expected[flash]);
        QCOMPARE(fixture.form->displayTimeMS(), 40);
        // Four words have been shown, but the fourth has no mark yet, so the panel counts 2 and 1.
        QCOMPARE(statusBar(fixture)->extraPanelText(),
                 QStringLiteral("40 ms · 2 richtig · 1 falsch"));
    }

    void nextWordAfterAMark()
    {
        TMainFormFixture fixture;
        startWithList(fixture);
        fixture.trigger("mnuAdvanceAfterMark");
        fixture.click("btnDisplay");
        press(fixture, Qt::Key_R);
        QVERIFY(fixture.form->advancePending());
        // Half the delay is long enough to notice an immediate advance and short enough not to run
        // into the proper one.
        QTest::qWait(TMainForm::kAdvanceDelayMS / 2);
        // Not before its second.
        QCOMPARE(fixture.form->currentIndex(), 0);
        // Polls while events are processed, so the test goes on as soon as the word changes; 3000
        // ms is just the point at which it gives up.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.form->currentIndex(), 1, 3000);
        QVERIFY(!fixture.form->advancePending());
        QCOMPARE(fixture.form->flashRecord().size(), qsizetype(2));
        QCOMPARE(fixture.position(), status::positionText(2, 40));
    }

    // A mark given while its word is on the screen never cuts the word: the
    // second counts from the word's end.
    void nextWordWaitsForTheMarkedWordToGo()
    {
        TMainFormFixture fixture;
        startWithList(fixture);
        fixture.trigger("mnuAdvanceAfterMark");
        fixture.form->setDisplayTimeMS(1500);
        // If the second were counted from the mark, it would end about 1300 ms into the flash,
        // with the word still due on the screen until 1500 ms.
        QTimer::singleShot(300, fixture.form.get(), [&] {
            press(fixture, Qt::Key_R);
            QVERIFY(fixture.form->isFlashing());
        });
        QElapsedTimer clock;
        clock.start();
        fixture.click("btnDisplay");
        // Read as soon as the click returns, which is slightly after the word has gone. The 50 ms
        // allowance in the later comparison covers that gap.
        const qint64 wordWent = clock.elapsed();
        QVERIFY(fixture.form->advancePending());
        const TFlashRecordEntry &first = fixture.form->flashRecord().at(0);
        QVERIFY(!first.cutShort);
        QVERIFY2(first.onScreenMS >= 1500, qPrintable(QString::number(first.onScreenMS)));
        QCOMPARE(first.mark, TReadingMark::Right);
        QTRY_COMPARE_WITH_TIMEOUT(fixture.form->currentIndex(), 1, 4000);
        const qint64 nextWord = clock.elapsed();
        QVERIFY2(nextWord - wordWent >= TMainForm::kAdvanceDelayMS - 50,
                 qPrintable(QStringLiteral("%1 ms after the word went").arg(nextWord - wordWent)));
        QVERIFY(!fixture.form->exercise().at(0).cutShort);
    }

    // A menu opened over the word ends its flash: the record, the exercise and
    // the chart count it as cut short, its mark moves no staircase, and the
    // per-time table counts it apart.
    void menuDuringAFlashCutsItShort()
    {
        TMainFormFixture fixture;
        startWithList(fixture);
        fixture.trigger("mnuAdaptDisplayTime");
        fixture.form->setDisplayTimeMS(40);
        fixture.click("btnDisplay");
        // This first right mark is what makes the test meaningful: another full right one would
        // complete the pair that shortens the display time.
        press(fixture, Qt::Key_R);
        fixture.form->setDisplayTimeMS(2000);
        QMenu *menu = fixture.form->findChild<QMenu *>(QStringLiteral("mnuExercise"));
        QVERIFY(menu);
        // popup() returns at once, so the second timer can be set after it to close the menu
        // again. The first timer fires 300 ms into a flash of 2000 ms.
        QTimer::singleShot(300, menu, [&] {
            QVERIFY(fixture.form->isFlashing());
            menu->popup(fixture.form->mapToGlobal(QPoint(10, 10)));
            QTimer::singleShot(50, menu, &QMenu::close);
        });
        QElapsedTimer clock;
        clock.start();
        fixture.click("btnNext");
        press(fixture, Qt::Key_R);
        const TFlashRecordEntry &cut = fixture.form->flashRecord().at(1);
        QVERIFY(cut.cutShort);
        // The record holds the time the word was really visible, about 300 ms here, while the
        // requested time stays 2000. The wide limits allow for slow machines.
        QVERIFY2(cut.onScreenMS >= 250 && cut.onScreenMS < 1000,
                 qPrintable(QString::number(cut.onScreenMS)));
        const TExercise &exercise = fixture.form->exercise();
        QVERIFY(exercise.at(1).cutShort);
        QCOMPARE(exercise.at(1).shownMS, cut.onScreenMS);
        QCOMPARE(exercise.counts().cutShort, qsizetype(1));
        // Two right in a row, but one of them cut: no step.
        fixture.click("btnNext");
        // Had the cut flash completed the pair, this one would have been requested at 1800, which
        // is 2000 times 0.9.
        QCOMPARE(fixture.form->flashRecord().at(2).requestedMS, 2000);
        openWindow<TEvaluationForm>(fixture, "mnuEvaluation", [&](TEvaluationForm &form) {
            const QChart &chart = *form.chartView()->chart();
            // The chart places the cut flash at its real time on the screen, and its mark does not
            // put it among the right ones.
            QCOMPARE(points(chart, evaluation::kCutShortSeries),
                     (QList<QPointF>{{2, cut.onScreenMS}}));
            QCOMPARE(points(chart, evaluation::kRightSeries), (QList<QPointF>{{1, 40}}));
            QCOMPARE(form.summaryValue(QStringLiteral("Abgebrochen:")).left(2),
                     QStringLiteral("1 "));
            const QTableWidget *table = form.table();
            QCOMPARE(table->rowCount(), 2);
            // Rows are grouped by requested time. Two flashes were requested at 2000: the third,
            // full but unmarked, is the 1 under shown, and the cut one appears just in the last
            // column. The number has a German thousands point.
            const QStringList rows[] = {{"40", "1", "1", "0", "0"}, {"2.000", "1", "0", "0", "1"}};
            for (int row = 0; row < 2; ++row)
                for (int column = 0; column < 5; ++column)
                    QCOMPARE(table->item(row, column)->text(), rows[row][column]);
        });
    }

    // One key has no command and the other does something of its own; either must call off the
    // pending advance.
    void anotherKeyCancelsTheNextWord_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("a key without a command") << int(Qt::Key_X);
        QTest::newRow("a step of the display time") << int(Qt::Key_Minus);
    }
    void anotherKeyCancelsTheNextWord()
    {
        QFETCH(int, key);
        TMainFormFixture fixture;
        startWithList(fixture);
        fixture.trigger("mnuAdvanceAfterMark");
        fixture.click("btnDisplay");
        press(fixture, Qt::Key_F);
        QVERIFY(fixture.form->advancePending());
        press(fixture, Qt::Key(key));
        QVERIFY(!fixture.form->advancePending());
        // Waits past the whole delay, because a cleared flag alone would not show that the timer
        // behind it no longer moves to the next word.
        QTest::qWait(TMainForm::kAdvanceDelayMS + 300);
        QCOMPARE(fixture.form->currentIndex(), 0);
        QCOMPARE(fixture.form->flashRecord().size(), qsizetype(1));
    }

    // The advance is "Nächstes Wort" itself: at the end of the list its message.
    void nextWordAfterAMarkAtTheEndOfTheList()
    {
        TMainFormFixture fixture;
        // With a list of one word the first advance already meets the end.
        startWithList(fixture, 1);
        fixture.trigger("mnuAdvanceAfterMark");
        fixture.click("btnDisplay");
        press(fixture, Qt::Key_R);
        // The message comes from the delayed advance and not from a click, so the test has to wait
        // for it.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.prompter.count("message"), 1, 3000);
        QCOMPARE(fixture.prompter.shown.last().text,
                 QStringLiteral("Ende der Wortliste erreicht!"));
    }

    // The fourth panel appears at the right once used; the three keep their
    // texts and their widths' rule.
    void exercisePanelBesideTheThree()
    {
        TMainFormFixture fixture;
        startWithList(fixture);
        TStatusBar *bar = statusBar(fixture);
        // Taken before the fourth panel appears, to be compared once it has changed the layout.
        const QStringList texts{fixture.form->statusText(0), fixture.form->statusText(1),
                                fixture.form->statusText(2)};
        QVERIFY(!bar->extraPanelShown());
        QCOMPARE(bar->panelWidth(2), 186);
        fixture.form->setDisplayTimeMS(250);
        // The step key is what brings up the panel here; no mark has been given, so both its
        // counts are 0.
        press(fixture, Qt::Key_Minus);
        QVERIFY(bar->extraPanelShown());
        QCOMPARE(bar->extraPanelText(), QStringLiteral("225 ms · 0 richtig · 0 falsch"));
        const QRect extra = bar->extraPanelGeometry();
        // QRect::right() is the last column inside the rectangle, one less than left plus width.
        // That is why 1 is taken off the width here and added where two panels meet.
        QCOMPARE(extra.right(), bar->width() - 1);
        QVERIFY(extra.width() > 150);
        QCOMPARE(bar->panelWidth(0), 64);
        QCOMPARE(bar->panelWidth(2), 186);
        QCOMPARE(bar->panelGeometry(2).right() + 1, extra.left());
        // The outer panels take 64 + 186 = 250, and the middle one gets what the fourth leaves. In
        // a bar of 740 with a fourth panel of 160, for example, it would be 330 wide.
        QCOMPARE(bar->panelWidth(1), bar->width() - 250 - extra.width());
        for (int panel = 0; panel < 3; ++panel)
            QCOMPARE(fixture.form->statusText(panel), texts.at(panel));

        // A wider window must give its extra 100 to the middle panel alone. The geometry saved in
        // extra is from before the resize, so using its width also checks that the fourth panel
        // has not grown.
        fixture.form->resize(fixture.form->width() + 100, fixture.form->height());
        // The layout may follow the resize a little later, so the right edge is polled before the
        // widths are compared.
        QTRY_COMPARE(bar->extraPanelGeometry().right(), bar->width() - 1);
        QCOMPARE(bar->panelWidth(1), bar->width() - 250 - extra.width());
        QCOMPARE(bar->panelWidth(2), 186);
    }
};

QTEST_MAIN(TestExerciseMenu)
#include "tst_exercisemenu.moc"
