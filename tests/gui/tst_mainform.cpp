/*
 * Checks the main window as it stands after construction, without a word list: sizes and
 * positions, menus, tab order, status texts, folder and dialog defaults, and closing. The tests
 * build a fresh window through one helper, with a scripted prompter and a settings file in a
 * temporary folder. Tests that need real geometry show the window and wait until it is exposed,
 * because layout is not settled before that. The settings file is shared by the run, so what one
 * test saves is there when the next window is built.
 */
#include "TScriptedPrompter.h"
#include "core/StatusTexts.h"
#include "frmMain/TMainForm.h"
#include "widgets/TStatusBar.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

class TestMainForm : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so the settings file outlasts a single test; the folder is
    // removed at the end.
    QTemporaryDir FFolder;
    // The window keeps working with this object through a pointer, so it is a member and outlives
    // the windows, which are local to the tests.
    TScriptedPrompter FPrompter;

    // Assigning a new prompter clears the record of the previous test while its address stays the
    // same. The window belongs to the caller and goes when the test function returns.
    std::unique_ptr<TMainForm> createForm()
    {
        FPrompter = TScriptedPrompter();
        TMainFormEnvironment environment;
        environment.settingsPath = FFolder.filePath(QStringLiteral("tarvenau.ini"));
        environment.prompter = &FPrompter;
        return std::make_unique<TMainForm>(environment);
    }

    // Gives null for an unknown name; a caller that wants a readable failure has to check the
    // result itself.
    static QPushButton *button(TMainForm &form, const char *name)
    {
        return form.findChild<QPushButton *>(QLatin1String(name));
    }
    static QAction *action(TMainForm &form, const char *name)
    {
        return form.findChild<QAction *>(QLatin1String(name));
    }

private slots:
    void windowAsDesigned()
    {
        auto form = createForm();
        QCOMPARE(form->windowTitle(), QStringLiteral("Tarvenau | Velmora"));
        QCOMPARE(form->size(), QSize(752, 519));
        QCOMPARE(form->minimumWidth(), 386);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // The window's 519 pixels of height less the menu bar's 20 leave 499.
        QCOMPARE(form->centralWidget()->size(), QSize(752, 499));
        QCOMPARE(form->menuBar()->height(), 20);
        // Keyboard focus is known only once the window is up, so this comes after the wait.
        QCOMPARE(QApplication::focusWidget(), button(*form, "btnDisplay"));
    }

    void buttonsAtDesignedPositions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        // The three buttons fill the width of 752: 6 + 120 = 126, a gap of 7 gives 133; 133 + 486
        // = 619, again 7 gives 626; 626 + 120 = 746, which leaves 6 at the right as at the left.
        QTest::newRow("btnPrev") << "btnPrev" << QRect(6, 446, 120, 25) << "&Zurück";
        QTest::newRow("btnDisplay") << "btnDisplay" << QRect(133, 446, 486, 25) << "&Anzeigen";
        QTest::newRow("btnNext") << "btnNext" << QRect(626, 446, 120, 25) << "&Nächstes Wort";
    }
    void buttonsAtDesignedPositions()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        auto form = createForm();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        auto *target = button(*form, name.toLatin1().constData());
        QVERIFY(target);
        QCOMPARE(target->geometry(), geometry);
        QCOMPARE(target->text(), caption);
    }

    // Compares direct neighbours in the focus chain, so a widget placed between two of the buttons
    // makes this fail, even one that takes no focus.
    void tabOrder()
    {
        auto form = createForm();
        QCOMPARE(button(*form, "btnPrev")->nextInFocusChain(), button(*form, "btnDisplay"));
        QCOMPARE(button(*form, "btnDisplay")->nextInFocusChain(), button(*form, "btnNext"));
    }

    // An item is written as its text, then a tab and its shortcut if it has one; a lone "-" is a
    // separator. The lists are compared whole, so a new menu item needs its entry here, in its
    // place.
    void menus_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("Datei") << "mnuFile"
                               << QStringList{"Datei &laden\tCtrl+O", "-", "&Beenden\tAlt+F4"};
        QTest::newRow("Einstellungen") << "mnuDisplaySettings"
                                       << QStringList{"Schriftart wählen",
                                                      "Hintergrundfarbe wählen",
                                                      "Anzeigedauer wählen",
                                                      "Übungsanzahl einstellen",
                                                      "-",
                                                      "Bildsynchron anzeigen",
                                                      "Darbietung…",
                                                      "-",
                                                      "Verlaufsdatenbank…"};
        QTest::newRow("Wortliste") << "mnuWortliste"
                                   << QStringList{"&Alphabetische Reihenfolge",
                                                  "Wort&länge Reihenfolge",
                                                  "&Zufällige Reihenfolge",
                                                  "-",
                                                  "Informationen",
                                                  "-",
                                                  "Anzeigeprotokoll…",
                                                  "-",
                                                  "Liste zusammenstellen…"};
        // The minus after the tab is the shortcut of that item; only an entry consisting of "-"
        // alone stands for a separator.
        QTest::newRow("Übung") << "mnuExercise"
                               << QStringList{"&Richtig gelesen\tR",
                                              "&Falsch gelesen\tF",
                                              "-",
                                              "Anzeigedauer &kürzer\t-",
                                              "Anzeigedauer &länger\t+",
                                              "-",
                                              "Anzeigedauer an&passen",
                                              "&Nach Bewertung weiter",
                                              "-",
                                              "&Auswertung…",
                                              "-",
                                              "Les&eanzeige\tF11",
                                              "B&ildschirm für die Leseanzeige",
                                              "-",
                                              "Leser &wählen…\tCtrl+L",
                                              "&Sitzung beenden",
                                              "&Verlauf…",
                                              "&Bericht…"};
        QTest::newRow("Hilfe") << "mnuHelp" << QStringList{"&Handbuch\tF1", "&Über"};
    }
    void menus()
    {
        QFETCH(QString, menu);
        QFETCH(QStringList, items);
        auto form = createForm();
        auto *target = form->findChild<QMenu *>(menu);
        QVERIFY(target);
        QStringList actual;
        for (QAction *item : target->actions()) {
            if (item->isSeparator()) {
                actual << QStringLiteral("-");
                continue;
            }
            QString text = item->text();
            // The portable form of a shortcut is the same on every platform and in every language,
            // "Ctrl+O" for example. Without the test for an empty shortcut, plain items would end
            // in a stray tab.
            if (!item->shortcut().isEmpty())
                text += QLatin1Char('\t') + item->shortcut().toString(QKeySequence::PortableText);
            actual << text;
        }
        QCOMPARE(actual, items);
    }

    // Every item of "Übung" is reached by a key of its own once the menu is open.
    void exerciseItemsHaveTheirOwnAccessKeys()
    {
        auto form = createForm();
        auto *menu = form->findChild<QMenu *>(QStringLiteral("mnuExercise"));
        QVERIFY(menu);
        QSet<int> keys;
        for (QAction *item : menu->actions()) {
            if (item->isSeparator())
                continue;
            // mnemonic() turns the letter after the ampersand into a key with Alt: "&Nach
            // Bewertung weiter" gives Alt+N. Without an ampersand the sequence is empty, and the
            // first check reports the item.
            const QKeySequence key = QKeySequence::mnemonic(item->text());
            QVERIFY2(!key.isEmpty(), qPrintable(item->text()));
            // The combined value holds key and modifier in one number, which makes it usable as a
            // set member. The check has to come before the insertion, or each key would clash with
            // itself.
            QVERIFY2(!keys.contains(key[0].toCombined()), qPrintable(item->text()));
            keys.insert(key[0].toCombined());
        }
    }

    void helpMenuAtTheRightEnd()
    {
        auto form = createForm();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QMenuBar *bar = form->menuBar();
        const QStringList left{"mnuFile", "mnuDisplaySettings", "mnuWortliste", "mnuExercise"};
        // Starts left of the bar, so a first menu at x = 0 passes the comparison. After that each
        // menu has to begin beyond the end of the one before.
        int previousRight = -1;
        for (const QString &name : left) {
            const QRect geometry =
                bar->actionGeometry(form->findChild<QMenu *>(name)->menuAction());
            QVERIFY2(geometry.left() > previousRight, qPrintable(name));
            // Holds the four menus in the left half, so the gap before the help menu is real.
            QVERIFY2(geometry.right() < bar->width() / 2, qPrintable(name));
            previousRight = geometry.right();
        }
        const QRect help = bar->actionGeometry(form->findChild<QMenu *>("mnuHelp")->menuAction());
        // Allows a small margin at the edge: in a bar 752 wide the menu has to reach at least x =
        // 740.
        QVERIFY(help.right() >= bar->width() - 12);
    }

    void statusLineWithoutList()
    {
        auto form = createForm();
        QCOMPARE(form->statusText(status::kPositionPanel), QStringLiteral("0 / 0"));
        QCOMPARE(form->statusText(status::kFileNamePanel), QString());
        // The blanks after the number belong to the text and are compared too.
        QCOMPARE(form->statusText(status::kTotalPanel), QStringLiteral("Gesamtanzahl: 0      "));
    }

    void resizeWidensFileNamePanel()
    {
        auto form = createForm();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        auto *bar = form->findChild<TStatusBar *>(QStringLiteral("stbMain"));
        QVERIFY(bar);
        // The bar's top at 476 plus its height of 23 gives the 499 of the central widget.
        QCOMPARE(bar->geometry(), QRect(0, 476, 752, 23));
        QCOMPARE(bar->panelWidth(0), 64);
        // The outer panels keep 64 and 186, together 250, and the file name gets the rest: 502
        // here, 602 after widening.
        QCOMPARE(bar->panelWidth(1), 752 - 250);
        QCOMPARE(bar->panelWidth(2), 186);

        form->resize(852, 519);
        // Resizing may take effect later, so the test waits for the new width before it looks at
        // anything that depends on it.
        QTRY_COMPARE(bar->width(), 852);
        QCOMPARE(bar->panelWidth(1), 852 - 250);
        QCOMPARE(bar->panelWidth(2), 186);
        // The extra 100 pixels move the right button from 626 to 726 and widen the middle one from
        // 486 to 586; the left one stays.
        QCOMPARE(button(*form, "btnNext")->geometry(), QRect(726, 446, 120, 25));
        QCOMPARE(button(*form, "btnDisplay")->geometry(), QRect(133, 446, 586, 25));
        QCOMPARE(button(*form, "btnPrev")->geometry(), QRect(6, 446, 120, 25));

        form->resize(852, 619);
        // 100 pixels more in height move the bar from 476 to 576 and the buttons from 446 to 546.
        QTRY_COMPARE(bar->y(), 576);
        QCOMPARE(button(*form, "btnPrev")->y(), 546);
    }

    void wordListFolderBesideExecutable()
    {
        auto form = createForm();
        const QString expected =
            QFileInfo(QCoreApplication::applicationDirPath() + "/Wortlisten").absoluteFilePath();
        // Both paths are made absolute in the same way, so different spellings of one folder
        // compare equal. The folder need not exist for this.
        QCOMPARE(QFileInfo(form->wordListFolder()).absoluteFilePath(), expected);
        QCOMPARE(form->wordListDialog().nameFilters(), QStringList{"Textdateien (*.txt)"});
        QCOMPARE(form->wordListDialog().defaultSuffix(), QStringLiteral("txt"));
        QCOMPARE(form->wordListDialog().fileMode(), QFileDialog::ExistingFile);
    }

    // "&Beenden" saves the settings and ends the program: the event loop of the
    // program ends with its last window, as in main().
    void closeByMenuSavesAndEnds()
    {
        auto form = createForm();
        form->setDisplayTimeMS(777);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // Removes any earlier settings file, so the one read below must come from this closing.
        QFile::remove(form->settingsPath());
        // The timer fires once exec() is running. Triggered directly, the command would close the
        // window before there was a loop to end.
        QTimer::singleShot(0, form.get(), [&] { action(*form, "mnuClose")->trigger(); });
        // If closing does not end the loop, this ends it after five seconds with code 1, and the
        // comparison with 0 fails instead of the test hanging.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, this, [] { QCoreApplication::exit(1); });
        watchdog.start(5000);
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!form->isVisible());
        QFile file(form->settingsPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The line ends on both sides make this a match of the whole line: 7770 would not pass.
        QVERIFY(file.readAll().contains("\r\nDisplayTimeMS=777\r\n"));
    }

    // In a full run the settings saved by the test above are already in the folder. The values
    // hold with them as well, because that test changed the display time and nothing looked at
    // here.
    void initialAppearance()
    {
        auto form = createForm();
        QCOMPARE(form->fontDialog().font.name, QStringLiteral("Arial"));
        QCOMPARE(form->fontDialog().font.size, 90);
        QCOMPARE(form->fontDialog().font.color, 0u);
        QCOMPARE(form->backgroundColorDialog().color, 0x8000000Fu);
        QCOMPARE(form->backgroundColorDialog().customColors.size(), 20);
    }
};

// The macro sets up a QApplication before the tests run, which widgets need.
QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
