#include "TMainFormFixture.h"
#include "flash/TDrawingSurface.h"
#include "frmPresentation/TPresentationControl.h"
#include "frmPresentation/TPresentationForm.h"
#include "frmReader/TConsoleWordView.h"
#include "frmReader/TReaderForm.h"
#include "frmReader/TReaderView.h"

#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QtTest>

// The reader's full-screen view on the offscreen platform with two screens,
// "Links" and "Rechts": where it opens, where the flashes go, what the console
// shows, the keys in the reader's window, and the screen kept in the settings file.
class TestReaderView : public QObject
{
    Q_OBJECT

private:
    static QByteArray readAll(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QScreen *screenNamed(const QString &name)
    {
        for (QScreen *screen : QGuiApplication::screens())
            if (screen->name() == name)
                return screen;
        return nullptr;
    }
    // Starts the form with a list of three words, the view open and its window active.
    static TReaderForm *openView(TMainFormFixture &fixture)
    {
        fixture.start();
        fixture.load(fixture.writeList(QStringLiteral("liste.txt"), "Haus\r\nBaum\r\nMaus\r\n"));
        QTest::keyClick(fixture.form.get(), Qt::Key_F11);
        auto *reader = fixture.form->findChild<TReaderForm *>();
        if (!reader || !QTest::qWaitForWindowActive(reader))
            return nullptr;
        // The window system's first paints of the new window, before any flash.
        QTest::qWait(50);
        return reader;
    }
    // Runs the flash of a click on "Anzeigen" and looks at both surfaces while
    // its word is on the screen.
    static void flashAndLook(TMainFormFixture &fixture, QString &onReader, QString &onMain)
    {
        fixture.form->setDisplayTimeMS(300);
        QTimer::singleShot(100, [&] {
            onReader = fixture.form->readerView().form()->surface().shownText();
            onMain = fixture.form->shownWord();
        });
        fixture.click("btnDisplay");
    }

private slots:
    void initTestCase() { QCOMPARE(QGuiApplication::screens().size(), 2); }

    void menuItems()
    {
        TMainFormFixture fixture;
        fixture.start();
        QAction *view = fixture.action("mnuReaderView");
        QVERIFY(view);
        QVERIFY(view->isCheckable());
        QCOMPARE(view->text(), QStringLiteral("Les&eanzeige"));
        QCOMPARE(view->shortcut(), QKeySequence(Qt::Key_F11));
        QMenu *screens = fixture.form->readerView().screenMenu();
        QCOMPARE(screens->title(), QStringLiteral("B&ildschirm für die Leseanzeige"));
        QVERIFY(screens->menuAction()->isVisible());
        emit screens->aboutToShow();
        QStringList items;
        for (QAction *item : screens->actions())
            items << item->text();
        QCOMPARE(items, (QStringList{QStringLiteral("Links (1280 × 1024)"),
                                     QStringLiteral("Rechts (1920 × 1080)")}));
        // The menu has an access key like the others.
        QCOMPARE(fixture.form->findChild<QMenu *>(QStringLiteral("mnuExercise"))->title(),
                 QStringLiteral("&Übung"));
    }

    void opensFullScreenOnTheOtherScreen()
    {
        TMainFormFixture fixture;
        TReaderForm *reader = openView(fixture);
        QVERIFY(reader);
        TReaderView &view = fixture.form->readerView();
        QVERIFY(view.isOpen());
        QVERIFY(fixture.action("mnuReaderView")->isChecked());
        // On a screen of its own it covers that screen, placed by the program.
        QVERIFY(reader->screen() != fixture.form->screen());
        QCOMPARE(reader->geometry(), reader->screen()->geometry());
        QVERIFY(reader->windowFlags() & Qt::BypassWindowManagerHint);
        QCOMPARE(reader->cursor().shape(), Qt::BlankCursor);
        // Esc in the reader's window ends the view.
        QTest::keyClick(reader, Qt::Key_Escape);
        QVERIFY(!view.isOpen());
        QVERIFY(!reader->isVisible());
        QVERIFY(!fixture.action("mnuReaderView")->isChecked());
        QVERIFY(!view.console()->isVisible());
        // F11 opens it again, F11 in the reader's window ends it, and so does closing it.
        QTest::keyClick(fixture.form.get(), Qt::Key_F11);
        QVERIFY(QTest::qWaitForWindowActive(reader));
        QTest::keyClick(reader, Qt::Key_F11);
        QVERIFY(!view.isOpen());
        fixture.trigger("mnuReaderView");
        QVERIFY(view.isOpen());
        QVERIFY(!reader->close());
        QVERIFY(!view.isOpen() && !reader->isVisible());
    }

    void flashesGoToTheReaderAndTheConsoleShowsTheLastWord()
    {
        TMainFormFixture fixture;
        QVERIFY(openView(fixture));
        TReaderView &view = fixture.form->readerView();
        QString onReader, onMain;
        flashAndLook(fixture, onReader, onMain);
        QCOMPARE(onReader, QStringLiteral("Haus"));
        QCOMPARE(onMain, QString());
        QCOMPARE(fixture.form->flashRecord().size(), 1);
        QVERIFY(!fixture.form->flashRecord().at(0).cutShort);
        QCOMPARE(view.form()->surface().shownText(), QString());
        // The console shows the word plainly, untimed, and its mark once given.
        QCOMPARE(view.console()->word(), QStringLiteral("Haus"));
        QCOMPARE(view.console()->markText(), QString());
        QVERIFY(view.console()->isVisible());
        fixture.trigger("mnuMarkRight");
        QCOMPARE(view.console()->markText(), QStringLiteral("richtig"));
        fixture.trigger("mnuMarkWrong");
        QCOMPARE(view.console()->markText(), QStringLiteral("falsch"));
        // Closed, the flashes go to the main window again (once the console's
        // place is painted over).
        view.setOpen(false);
        QTest::qWait(50);
        flashAndLook(fixture, onReader, onMain);
        QCOMPARE(onReader, QString());
        QCOMPARE(onMain, QStringLiteral("Haus"));
    }

    // The reader sees the word drawn as the main window would draw it: its
    // syllables in colour, a long word at the fixed size when shrinking is off.
    void readerDrawsInThePresentationStyle()
    {
        TMainFormFixture fixture;
        QVERIFY(openView(fixture));
        TPresentationSettings settings;
        settings.syllableColors = true;
        settings.firstSyllableColor = colors::fromRgb(0, 128, 0);
        settings.shrinkLongWords = false;
        fixture.form->presentation().setSettings(settings);
        QString onReader, onMain;
        flashAndLook(fixture, onReader, onMain);
        QCOMPARE(onReader, QStringLiteral("Haus"));
        const TDrawingSurface &reader = fixture.form->readerView().form()->surface();
        QVERIFY(reader.wordStyle() == TPresentationForm::wordStyle(settings));
        QCOMPARE(reader.wordStyle().firstSyllableColor, QColor(0, 128, 0));
        QVERIFY(!reader.wordStyle().shrinkToFit);
    }

    void keysWorkInTheReadersWindow()
    {
        TMainFormFixture fixture;
        TReaderForm *reader = openView(fixture);
        QVERIFY(reader);
        TReaderView &view = fixture.form->readerView();
        // The menus' keys and the buttons' access keys, nothing of the dialogs
        // the main window keeps hidden (the word list's file chooser).
        QList<QAction *> menuItems;
        QList<QMenu *> menus;
        for (QAction *item : fixture.form->findChild<QMenuBar *>()->actions())
            if (item->menu())
                menus << item->menu();
        while (!menus.isEmpty())
            for (QAction *item : menus.takeFirst()->actions()) {
                menuItems << item;
                if (item->menu())
                    menus << item->menu();
            }
        for (QAction *key : reader->actions())
            QVERIFY2(key->parent() == reader || menuItems.contains(key),
                     qPrintable(key->text() + QLatin1Char(' ') + key->shortcut().toString()));
        // Alt+A shows, Alt+N goes on, Alt+Z goes back, R and F mark, - and + step.
        QTest::keyClick(reader, Qt::Key_A, Qt::AltModifier);
        QTRY_COMPARE(fixture.form->flashRecord().size(), 1);
        QCOMPARE(view.console()->word(), QStringLiteral("Haus"));
        QTest::keyClick(reader, Qt::Key_R);
        QCOMPARE(view.console()->markText(), QStringLiteral("richtig"));
        QTest::keyClick(reader, Qt::Key_N, Qt::AltModifier);
        QTRY_COMPARE(view.console()->word(), QStringLiteral("Baum"));
        QTest::keyClick(reader, Qt::Key_F);
        QCOMPARE(view.console()->markText(), QStringLiteral("falsch"));
        QTest::keyClick(reader, Qt::Key_Z, Qt::AltModifier);
        QTRY_COMPARE(view.console()->word(), QStringLiteral("Haus"));
        QCOMPARE(fixture.form->exercise().counts().right, 1);
        QCOMPARE(fixture.form->exercise().counts().wrong, 1);
        fixture.form->setDisplayTimeMS(250);
        QTest::keyClick(reader, Qt::Key_Plus);
        QVERIFY(fixture.form->displayTimeMS() > 250);
        QTest::keyClick(reader, Qt::Key_Minus, Qt::KeypadModifier);
        QCOMPARE(fixture.form->displayTimeMS(), 250);
        QVERIFY(view.isOpen());
    }

    void endingTheViewEndsItsFlash()
    {
        TMainFormFixture fixture;
        TReaderForm *reader = openView(fixture);
        QVERIFY(reader);
        fixture.form->setDisplayTimeMS(2000);
        QString onMain = QStringLiteral("-");
        QTimer::singleShot(150, [&] {
            QTest::keyClick(reader, Qt::Key_Escape);
            onMain = fixture.form->shownWord();
        });
        QElapsedTimer timer;
        timer.start();
        fixture.click("btnDisplay");
        QVERIFY(!fixture.form->readerView().isOpen());
        QCOMPARE(reader->surface().shownText(), QString());
        QCOMPARE(onMain, QString());
        QCOMPARE(fixture.form->flashRecord().size(), 1);
        QVERIFY(fixture.form->flashRecord().at(0).cutShort);
        QVERIFY(fixture.form->flashRecord().at(0).onScreenMS < 1000);
    }

    void readerScreenRoundTrips_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("expected");
        // The main window opens in the middle of both screens together, on "Rechts".
        QTest::newRow("none: the other screen") << QByteArray() << "Links";
        QTest::newRow("chosen, even the main window's") << QByteArray("Rechts") << "Rechts";
        QTest::newRow("gone: the default") << QByteArray("HDMI-2") << "Links";
    }
    void readerScreenRoundTrips()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, expected);
        TMainFormFixture fixture;
        {
            QFile file(fixture.folder.filePath(QStringLiteral("tarvenau.ini")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[LastSettings]\r\nReaderScreen=" + stored + "\r\n");
        }
        fixture.start();
        QCOMPARE(fixture.form->screen()->name(), QStringLiteral("Rechts"));
        TReaderView &view = fixture.form->readerView();
        QCOMPARE(view.targetScreen()->name(), expected);
        view.setOpen(true);
        QCOMPARE(view.form()->screen()->name(), expected);
        QCOMPARE(view.form()->geometry(), view.form()->screen()->geometry());
        // On the main window's screen it is a full-screen window like any other,
        // which questions and messages come over.
        const bool ownScreen = expected != QLatin1String("Rechts");
        QCOMPARE(view.form()->isFullScreen(), !ownScreen);
        QCOMPARE(bool(view.form()->windowFlags() & Qt::BypassWindowManagerHint), ownScreen);
        QVERIFY(fixture.prompter.shown.isEmpty());
        // A remembered screen is kept, also while it is gone.
        QVERIFY(fixture.form->close());
        QVERIFY(
            readAll(fixture.form->settingsPath()).contains("\r\nReaderScreen=" + stored + "\r\n"));

        // Chosen from the menu, it is written.
        fixture.start();
        QMenu *screens = fixture.form->readerView().screenMenu();
        emit screens->aboutToShow();
        screens->actions().at(1)->trigger();
        QCOMPARE(fixture.form->readerView().targetScreen(), screenNamed(QStringLiteral("Rechts")));
        QVERIFY(fixture.form->close());
        QVERIFY(readAll(fixture.form->settingsPath()).contains("\r\nReaderScreen=Rechts\r\n"));
    }

    void aScreenTakenAwayEndsTheView()
    {
        TMainFormFixture fixture;
        TReaderForm *reader = openView(fixture);
        QVERIFY(reader);
        // What the platform emits while it takes the screen away.
        emit qApp->screenRemoved(reader->screen());
        QVERIFY(!fixture.form->readerView().isOpen());
        QVERIFY(!reader->isVisible());
    }
};

QTEST_MAIN(TestReaderView)
#include "tst_readerview.moc"
