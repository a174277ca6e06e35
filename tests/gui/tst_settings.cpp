/*
 * Checks that the main window carries its settings from one run to the next through the
 * LastSettings section of tarvenau.ini. A test that needs a settings file writes it into the
 * fixture's folder, then creates the form, which reads it, and closes the form, which writes it
 * back. The file therefore has to be in place before createForm, and the saved bytes can be read
 * after close at the earliest. What was saved is judged by the raw bytes on disk, what was read by
 * the values a form reports, and failures by the errors the fixture's prompter recorded.
 */
#include "TMainFormFixture.h"
#include "core/StatusTexts.h"
#include "frmItemCountEdit/TItemCountForm.h"
#include "frmSpeedEdit/TSpeedSettingForm.h"
#include "widgets/TFontChooser.h"

#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QtTest>

// Qt Test runs the private slots as tests and feeds a test from the slot of the same name ending
// in _data, one run per row. The tests share no state: each builds its own fixture, and the
// helpers are static.
class TestSettings : public QObject
{
    Q_OBJECT

private:
    static QByteArray readAll(const QString &path)
    {
        // A file that cannot be opened gives the same empty result as an empty one, so tests that
        // care whether the file exists ask QFile::exists instead.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void writeSettings(TMainFormFixture &fixture, const QByteArray &content)
    {
        // Opening for writing truncates an earlier file, and without the text flag the \r\n of the
        // content reaches the disk unchanged. The QFile destructor closes and flushes the file on
        // return, so a form created afterwards reads the full content.
        QFile file(fixture.folder.filePath(QStringLiteral("tarvenau.ini")));
        // In a helper QVERIFY leaves just the helper: the test is marked as failed but its body
        // runs on.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // The values of section LastSettings, by key.
    static QMap<QByteArray, QByteArray> keys(const QByteArray &content)
    {
        // Section names are not looked at: a header has no equals sign and is skipped, and a key
        // that occurs twice keeps its last value.
        QMap<QByteArray, QByteArray> result;
        for (const QByteArray &line : content.split('\n')) {
            // Splitting at \n leaves the \r on the line, and chopped(1) takes it off:
            // "SortOrder=2\r" has its equals sign at 9, so the key is "SortOrder", the rest "2\r"
            // and the value "2". "ReaderScreen=\r" gives an empty value. The content must
            // therefore use \r\n, or the last character of a value is lost.
            const qsizetype equals = line.indexOf('=');
            if (equals > 0)
                result.insert(line.left(equals), line.mid(equals + 1).chopped(1));
        }
        return result;
    }
    static QStringList words(const TMainForm &form)
    {
        // The words keep the order of the form's list, so comparing two results also compares the
        // sorting.
        QStringList result;
        for (std::int32_t i = 0; i < form.wordList().count(); ++i)
            result << QString::fromUtf8(form.wordList().word(i));
        return result;
    }
    // Answers every settings dialog of the main window with a value of its own.
    static int changeEverySetting(QDialog &dialog)
    {
        // The dialog's type decides the answer. The values differ from the defaults that
        // withoutSettingsFile expects (size 30 against 90, 1234 ms against 250, 77 words against
        // 40), so a setting that was not saved cannot pass as one that was.
        if (auto *chooser = qobject_cast<TFontChooser *>(&dialog)) {
            QFont font(QStringLiteral("Liberation Serif"));
            font.setPointSize(30);
            font.setBold(true);
            font.setItalic(true);
            font.setUnderline(true);
            chooser->setCurrentFont(font);
            chooser->setCurrentColor(QColor(0, 0, 255));
            return int(QDialog::Accepted);
        }
        if (auto *chooser = qobject_cast<QColorDialog *>(&dialog)) {
            // Three different bytes, so that a mix-up of red, green and blue would show in the
            // saved number.
            chooser->setCurrentColor(QColor(0x12, 0x34, 0x56));
            return int(QDialog::Accepted);
        }
        // The value -1 marks a dialog of some other type; it is rejected below, so an unexpected
        // dialog changes no setting here.
        const int value = qobject_cast<TSpeedSettingForm *>(&dialog) ? 1234
                          : qobject_cast<TItemCountForm *>(&dialog)  ? 77
                                                                     : -1;
        if (value < 0)
            return int(QDialog::Rejected);
        return TMainFormFixture::confirmValue(dialog, value);
    }

private slots:
    // Every setting changed through the window comes back in a new window.
    void everySettingComesBack_data()
    {
        // The column orderings holds the menu commands to trigger in turn. Triggering the same
        // ordering twice turns its direction round, which is why the descending rows name their
        // command two times.
        QTest::addColumn<QStringList>("orderings");
        QTest::addColumn<int>("sortOrder");
        QTest::addColumn<bool>("ascending");
        QTest::newRow("file order") << QStringList{} << 0 << true;
        QTest::newRow("alphabetical ascending") << QStringList{"mnuSorted"} << 1 << true;
        QTest::newRow("alphabetical descending")
            << QStringList{"mnuSorted", "mnuSorted"} << 1 << false;
        QTest::newRow("by length ascending") << QStringList{"mnuLength"} << 2 << true;
        QTest::newRow("by length descending")
            << QStringList{"mnuLength", "mnuLength"} << 2 << false;
        // The list is brought to descending order first, so the expected true shows that shuffling
        // sets the direction back to ascending.
        QTest::newRow("random") << QStringList{"mnuLength", "mnuLength", "mnuRandomize"} << 3
                                << true;
    }
    void everySettingComesBack()
    {
        QFETCH(QStringList, orderings);
        QFETCH(int, sortOrder);
        QFETCH(bool, ascending);
        TMainFormFixture fixture;
        fixture.start();
        // The words have the lengths 4, 2, 13, 5 and 3, so sorting by length leaves no ties, and
        // the file order matches neither the alphabetical order nor the one by length.
        const QString list = fixture.writeList(QStringLiteral("tiere.txt"),
                                               "Maus\r\nEi\r\nSchmetterling\r\nApfel\r\nUhr\r\n");
        fixture.load(list);
        for (const QString &ordering : orderings)
            fixture.trigger(ordering.toLatin1().constData());
        // The script must be in place before the four commands, because it answers the dialogs
        // they open.
        fixture.dialogScript = &changeEverySetting;
        for (const char *command :
             {"mnuChangeFont", "mnuChangeBackgroundColor", "mnuChangeDisplayTime", "mnuItemCount"})
            fixture.trigger(command);
        fixture.form->showMaximized();
        // The window system may report the maximised state some time after the call, so the check
        // is repeated until it holds or times out.
        QTRY_VERIFY(fixture.form->windowState() & Qt::WindowMaximized);
        // Font, colour and words are copied while the first window exists, because fixture.form is
        // replaced further down.
        const TWordFont font = fixture.form->fontDialog().font;
        const std::uint32_t background = fixture.form->backgroundColorDialog().color;
        const QStringList wordsAtClose = words(*fixture.form);
        QVERIFY(fixture.form->close());

        const QByteArray saved = readAll(fixture.form->settingsPath());
        // The number of keys is checked as well as their values. A setting added to the file
        // changes this count and the full text expected in withoutSettingsFile.
        const QMap<QByteArray, QByteArray> values = keys(saved);
        // The sixteen keys, the refresh lock's, which the offscreen platform
        // cannot switch on, the exercise's two, the reader's screen (none chosen)
        // the history's eight and the nine of the presentation.
        QCOMPARE(values.size(), 37);
        QCOMPARE(values.value("HistoryDatabase"), QByteArray("local"));
        QCOMPARE(values.value("FrameLocked"), QByteArray("0"));
        // QMap::value returns an empty array for an absent key too, so this line alone does not
        // prove that the key was written; the count above covers that.
        QCOMPARE(values.value("ReaderScreen"), QByteArray());
        QCOMPARE(values.value("WordList"), list.toUtf8());
        QCOMPARE(values.value("SortOrder"), QByteArray::number(sortOrder));
        QCOMPARE(values.value("SortAsc"), ascending ? QByteArray("1") : QByteArray("0"));
        QCOMPARE(values.value("DisplayTimeMS"), QByteArray("1234"));
        QCOMPARE(values.value("ExerciseMaxCount"), QByteArray("77"));
        QCOMPARE(values.value("FontName"), QByteArray("Liberation Serif"));
        QCOMPARE(values.value("FontSize"), QByteArray("30"));
        QCOMPARE(values.value("FontStyle"),
                 QByteArray::number(TWordFont::Bold | TWordFont::Italic | TWordFont::Underline));
        // Colours are saved as decimal numbers with blue in the high byte and red in the low one.
        // The chosen QColor(0, 0, 255) becomes 0xFF0000, written as 16711680, and (0x12, 0x34,
        // 0x56) becomes 0x563412.
        QCOMPARE(values.value("FontColor"), QByteArray::number(0xFF0000));
        QCOMPARE(values.value("BckGColor"), QByteArray::number(0x563412));
        QCOMPARE(values.value("WindowState"), QByteArray("2"));

        // The second window reads the file that the first one wrote on closing. The reference
        // below must be taken after this assignment, or it would refer to the old window.
        fixture.form = fixture.createForm();
        const TMainForm &form = *fixture.form;
        QCOMPARE(form.wordListFile(), list);
        QCOMPARE(form.statusText(status::kFileNamePanel), list);
        QCOMPARE(form.sortOrder(), sortOrder);
        QCOMPARE(form.sortAsc(), ascending);
        QCOMPARE(form.displayTimeMS(), 1234);
        QCOMPARE(form.exerciseMaxCount(), 77);
        QCOMPARE(form.fontDialog().font, font);
        QCOMPARE(form.backgroundColorDialog().color, background);
        QVERIFY(form.windowState() & Qt::WindowMaximized);
        QCOMPARE(fixture.prompter.count("error"), 0);
        // The list comes back in its order; a random one is shuffled anew.
        QStringList wordsAfterStart = words(form);
        // Sort order 3 is the random one. Its two shuffles may differ, so both lists are sorted
        // before comparing, which still shows a lost, added or altered word.
        if (sortOrder == 3) {
            wordsAfterStart.sort();
            QStringList sorted = wordsAtClose;
            sorted.sort();
            QCOMPARE(wordsAfterStart, sorted);
        } else {
            QCOMPARE(wordsAfterStart, wordsAtClose);
        }

        // Closed again unchanged, the new window writes what it read (the bounds of
        // a maximised window are the platform's).
        QVERIFY(fixture.form->close());
        QMap<QByteArray, QByteArray> again = keys(readAll(fixture.form->settingsPath()));
        QMap<QByteArray, QByteArray> expected = values;
        for (const char *bound : {"WindowHeight", "WindowWidth", "WindowTop", "WindowLeft"}) {
            // QMap::remove returns the number of entries removed, so this also proves that the
            // bound was written although its value is left out of the comparison.
            QVERIFY(again.remove(bound) == 1);
            expected.remove(bound);
        }
        QCOMPARE(again, expected);
    }

    void withoutSettingsFile()
    {
        // No settings file is written here, so the form starts from its built-in defaults.
        TMainFormFixture fixture;
        fixture.form = fixture.createForm();
        QCOMPARE(fixture.form->displayTimeMS(), 250);
        QCOMPARE(fixture.form->exerciseMaxCount(), 40);
        QCOMPARE(fixture.form->wordListFile(), QString());
        QCOMPARE(fixture.form->sortOrder(), 0);
        QCOMPARE(fixture.form->sortAsc(), true);
        QCOMPARE(fixture.form->size(), QSize(752, 519));
        QCOMPARE(fixture.position(), QStringLiteral("0 / 0"));
        // The platform chooses where the window goes, so it has to be shown and exposed before its
        // position is known. The position is read before the close, because the saved WindowTop
        // and WindowLeft are compared with it.
        fixture.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(fixture.form.get()));
        const QPoint position = fixture.form->pos();
        QVERIFY(fixture.form->close());

        // The whole file is compared byte by byte, so the order of the keys and the \r\n line ends
        // count too. BckGColor is 0x8000000F written as a signed 32-bit number: -2147483648 + 15 =
        // -2147483633.
        const QByteArray expected = "[LastSettings]\r\n"
                                    "DisplayTimeMS=250\r\n"
                                    "ExerciseMaxCount=40\r\n"
                                    "FontName=Arial\r\n"
                                    "FontCharSet=0\r\n"
                                    "FontColor=0\r\n"
                                    "FontSize=90\r\n"
                                    "FontStyle=0\r\n"
                                    "BckGColor=-2147483633\r\n"
                                    "WindowHeight=519\r\n"
                                    "WindowWidth=752\r\n"
                                    "WindowTop=" +
                                    QByteArray::number(position.y()) +
                                    "\r\n"
                                    "WindowLeft=" +
                                    QByteArray::number(position.x()) +
                                    "\r\n"
                                    "WindowState=0\r\n"
                                    "WordList=\r\n"
                                    "SortOrder=0\r\n"
                                    "SortAsc=1\r\n"
                                    "FrameLocked=0\r\n"
                                    "AdaptDisplayTime=0\r\n"
                                    "AdvanceAfterMark=0\r\n"
                                    "ReaderScreen=\r\n"
                                    "HistoryDatabase=local\r\n"
                                    "HistoryFile=\r\n"
                                    "HistoryHost=\r\n"
                                    "HistoryPort=5432\r\n"
                                    "HistoryName=\r\n"
                                    "HistoryUser=\r\n"
                                    "HistorySslMode=prefer\r\n"
                                    "HistoryService=\r\n"
                                    "FixationMark=0\r\n"
                                    "FixationMarkMS=500\r\n"
                                    "VaryFixationMark=0\r\n"
                                    "Mask=0\r\n"
                                    "MaskMS=100\r\n"
                                    "SyllableColors=0\r\n"
                                    "FirstSyllableColor=16711680\r\n"
                                    "SecondSyllableColor=255\r\n"
                                    "ShrinkLongWords=1\r\n";
        QCOMPARE(readAll(fixture.form->settingsPath()), expected);
    }

    void readValues_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<QString>("field");
        // The type is qint64 because a colour such as 0x8000000F, read as unsigned, is 2147483663
        // and does not fit a signed 32-bit int.
        QTest::addColumn<qint64>("expected");
        QTest::newRow("SortAsc true reads false") << QByteArray("SortAsc=true") << "sortAsc" << 0LL;
        QTest::newRow("SortAsc 1") << QByteArray("SortAsc=1") << "sortAsc" << 1LL;
        QTest::newRow("SortAsc 10") << QByteArray("SortAsc=10") << "sortAsc" << 1LL;
        // An empty value falls back to the default, true, while the text "true" in the first row
        // reads as false.
        QTest::newRow("SortAsc empty") << QByteArray("SortAsc=") << "sortAsc" << 1LL;
        QTest::newRow("DisplayTimeMS 10 kept")
            << QByteArray("DisplayTimeMS=10") << "displayTime" << 10LL;
        // Text that is no number gives the default of 250, whereas the 10 above is taken as it
        // stands.
        QTest::newRow("DisplayTimeMS abc")
            << QByteArray("DisplayTimeMS=abc") << "displayTime" << 250LL;
        QTest::newRow("ExerciseMaxCount 0x20")
            << QByteArray("ExerciseMaxCount=0x20") << "maxCount" << 32LL;
        QTest::newRow("key in other case")
            << QByteArray("displaytimems=99") << "displayTime" << 99LL;
        QTest::newRow("BckGColor button face")
            << QByteArray("BckGColor=-2147483633") << "background" << 0x8000000FLL;
        QTest::newRow("BckGColor red") << QByteArray("BckGColor=255") << "background" << 255LL;
        // Only the low byte counts: 256 is 0x100 and gives 0, 511 is 0x1FF and gives 255.
        QTest::newRow("FontCharSet 256") << QByteArray("FontCharSet=256") << "charSet" << 0LL;
        QTest::newRow("FontCharSet 511") << QByteArray("FontCharSet=511") << "charSet" << 255LL;
        // A number outside the orders 0 to 3 used in this test class is neither rejected nor
        // replaced by the default.
        QTest::newRow("SortOrder 7 kept") << QByteArray("SortOrder=7") << "sortOrder" << 7LL;
        QTest::newRow("FontSize") << QByteArray("FontSize=20") << "fontSize" << 20LL;
    }
    void readValues()
    {
        QFETCH(QByteArray, lines);
        QFETCH(QString, field);
        QFETCH(qint64, expected);
        TMainFormFixture fixture;
        writeSettings(fixture, "[LastSettings]\r\n" + lines + "\r\n");
        fixture.form = fixture.createForm();
        const TMainForm &form = *fixture.form;
        // The values are gathered for each run and the row picks one by name. The background is
        // unsigned and is widened here, so it stays positive.
        const QHash<QString, qint64> actual{{"sortAsc", form.sortAsc() ? 1 : 0},
                                            {"displayTime", form.displayTimeMS()},
                                            {"maxCount", form.exerciseMaxCount()},
                                            {"background", form.backgroundColorDialog().color},
                                            {"charSet", form.fontDialog().font.charSet},
                                            {"sortOrder", form.sortOrder()},
                                            {"fontSize", form.fontDialog().font.size}};
        // QHash::value returns 0 for an unknown name, which would satisfy the rows that expect 0,
        // so a mistyped field has to fail here.
        QVERIFY(actual.contains(field));
        QCOMPARE(actual.value(field), expected);
    }

    void unknownEntriesSurviveAndValuesAreWrittenBack()
    {
        TMainFormFixture fixture;
        // The file holds a comment, a foreign section and an unknown key, with SortOrder as the
        // one known setting.
        writeSettings(fixture, "; Kommentar\r\n[Andere]\r\nfoo=bar\r\n\r\n"
                               "[LastSettings]\r\nSortOrder=7\r\nExtra=1\r\n");
        fixture.form = fixture.createForm();
        QVERIFY(fixture.form->close());
        const QByteArray content = readAll(fixture.form->settingsPath());
        // Known keys keep their place, so SortOrder stays ahead of Extra, and the missing settings
        // are appended after them, starting with DisplayTimeMS. Saving also puts a blank line
        // after the leading comment.
        QVERIFY(
            content.startsWith("; Kommentar\r\n\r\n[Andere]\r\nfoo=bar\r\n\r\n[LastSettings]\r\n"
                               "SortOrder=7\r\nExtra=1\r\nDisplayTimeMS=250\r\n"));
        QVERIFY(content.contains("\r\nWordList=\r\n"));
        // A second occurrence would mean that the key had been appended again and not updated in
        // place.
        QCOMPARE(content.count("SortOrder="), 1);
    }

    void savedListIsReloaded()
    {
        TMainFormFixture fixture;
        const QString list = fixture.writeNumberedList("liste.txt", 120);
        writeSettings(fixture, "[LastSettings]\r\nWordList=" + list.toUtf8() + "\r\n");
        fixture.form = fixture.createForm();
        QCOMPARE(fixture.form->wordList().count(), 120);
        // A list restored at start counts its first word as reached, so the position is 1, whereas
        // a list opened through the menu starts at 0. The 40 is the default limit, since the file
        // names none.
        QCOMPARE(fixture.position(), QStringLiteral("1 / 40"));
        QCOMPARE(fixture.form->statusText(status::kFileNamePanel), list);
        QCOMPARE(fixture.form->statusText(status::kTotalPanel),
                 QStringLiteral("Gesamtanzahl: 120      "));
        QCOMPARE(fixture.form->currentIndex(), 0);
        // The value -1 means that the question about the exercise limit has not been answered for
        // this list.
        QCOMPARE(fixture.form->limitAnswer(), -1);
    }

    void missingOrFolderPathLoadsNoList_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("gone") << "gibt-es-nicht.txt";
        QTest::newRow("a folder") << "ordner";
    }
    void missingOrFolderPathLoadsNoList()
    {
        QFETCH(QString, name);
        TMainFormFixture fixture;
        // The folder is created in both rows, but just the second row points the setting at it.
        QDir(fixture.folder.path()).mkdir(QStringLiteral("ordner"));
        const QString path = fixture.folder.filePath(name);
        writeSettings(fixture, "[LastSettings]\r\nWordList=" + path.toUtf8() + "\r\n");
        fixture.form = fixture.createForm();
        QCOMPARE(fixture.form->wordList().count(), 0);
        // The path stays in the form although nothing was loaded from it; the empty file name
        // panel is what shows that there is no list.
        QCOMPARE(fixture.form->wordListFile(), path);
        QCOMPARE(fixture.position(), QStringLiteral("0 / 0"));
        QCOMPARE(fixture.form->statusText(status::kFileNamePanel), QString());
        QCOMPARE(fixture.form->statusText(status::kTotalPanel),
                 QStringLiteral("Gesamtanzahl: 0      "));
    }

    void maximisedStateIsRestored()
    {
        TMainFormFixture fixture;
        writeSettings(fixture, "[LastSettings]\r\nWindowState=2\r\nWindowWidth=600\r\n");
        fixture.form = fixture.createForm();
        QVERIFY(fixture.form->windowState() & Qt::WindowMaximized);
        // The saved width is not the width of the maximised window but the one it returns to when
        // restored, which is what normalGeometry reports.
        QCOMPARE(fixture.form->normalGeometry().width(), 600);
    }

    void unwritableSettingsKeepTheWindowOpen_data()
    {
        QTest::addColumn<bool>("goOn");
        QTest::newRow("go on") << true;
        QTest::newRow("end the program") << false;
    }
    void unwritableSettingsKeepTheWindowOpen()
    {
        QFETCH(bool, goOn);
        TMainFormFixture fixture;
        // A file where the settings folder should be: nothing can be written there,
        // not even by root.
        const QString blocker = fixture.writeList(QStringLiteral("kein-ordner"), "x");
        // The form is built directly here because its settings path must lie below the blocking
        // file. It is declared after the fixture and the environment, so it is destroyed before
        // the prompter it was given.
        TMainFormEnvironment environment;
        environment.settingsPath = blocker + QStringLiteral("/tarvenau.ini");
        environment.prompter = &fixture.prompter;
        TMainForm form(environment);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The answer has to be queued before close, which asks the question while it runs.
        fixture.prompter.errorAnswers = {goOn};
        // Going on makes close return false and leaves the window visible; ending accepts the loss
        // of the settings and closes it. Either way there is one error message, and it names the
        // path.
        QCOMPARE(form.close(), !goOn);
        QCOMPARE(fixture.prompter.count("error"), 1);
        QVERIFY(fixture.prompter.shown.last().text.contains(blocker));
        QCOMPARE(form.isVisible(), goOn);
        QCOMPARE(form.endRequested(), !goOn);
    }

    void unreadableSettingsStartWithDefaults()
    {
        TMainFormFixture fixture;
        // A folder where the file should be cannot be read as a file.
        QVERIFY(QDir(fixture.folder.path()).mkdir(QStringLiteral("tarvenau.ini")));
        fixture.form = fixture.createForm();
        // The error comes up while the form is created, once, and the start goes on with the
        // defaults.
        QCOMPARE(fixture.prompter.count("error"), 1);
        QCOMPARE(fixture.form->displayTimeMS(), 250);
        QCOMPARE(fixture.position(), QStringLiteral("0 / 0"));
    }

    // The close waits for the flash to end and saves then, once: nothing is written
    // while the word is shown, nor after the window has gone.
    void closingDuringAFlashSavesOnce()
    {
        TMainFormFixture fixture;
        const QString list = fixture.writeNumberedList("liste.txt", 3);
        // With 20 seconds of display time the flash is certain to be running when the timer below
        // fires after 50 ms.
        writeSettings(
            fixture, "[LastSettings]\r\nDisplayTimeMS=20000\r\nWordList=" + list.toUtf8() + "\r\n");
        fixture.form = fixture.createForm();
        fixture.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(fixture.form.get()));
        const QString path = fixture.form->settingsPath();
        // The file is removed once the form has read it, so from here on its existence proves a
        // save.
        QVERIFY(QFile::remove(path));
        // Both flags start with the value that fails the test, so it cannot pass if the timer's
        // function does not run.
        bool flashing = false;
        bool savedDuringTheFlash = true;
        // The click below returns when the flash is over, so the close has to come from a timer
        // that fires inside it. It is set before the click for that reason.
        QTimer::singleShot(50, fixture.form.get(), [&] {
            flashing = fixture.form->isFlashing();
            fixture.form->close();
            savedDuringTheFlash = QFile::exists(path);
        });
        fixture.click("btnDisplay");
        QVERIFY(flashing);
        QVERIFY(!savedDuringTheFlash);
        QTRY_VERIFY(!fixture.form->isVisible());
        const QByteArray content = readAll(path);
        QVERIFY(content.contains("DisplayTimeMS=20000\r\n"));

        // Removing the file again, which also proves there was one, lets a second save show up.
        // The wait, the destruction of the form and the last round of events give a late timer,
        // the destructor and queued events their chance to write.
        QVERIFY(QFile::remove(path));
        QTest::qWait(200);
        fixture.form.reset();
        QCoreApplication::processEvents();
        QVERIFY2(!QFile::exists(path), "the settings were written again after the close");
    }
};

// Supplies main with a QApplication, which the widgets need. The moc file is included after the
// class because it implements the Q_OBJECT members of a class defined in this source file.
QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
