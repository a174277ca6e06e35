#include "TMainFormFixture.h"

#include <QFile>
#include <QMenu>
#include <QtTest>

// The refresh-locked timing's menu item and settings key. On the offscreen
// platform there is no display server to present frames: the item is greyed with
// the reason, and flashes use the counter timing whatever the setting says.
class TestFrameLock : public QObject
{
    Q_OBJECT

private:
    static void writeSettings(TMainFormFixture &fixture, const QByteArray &content)
    {
        QFile file(fixture.folder.filePath(QStringLiteral("tarvenau.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    static QByteArray readSettings(const TMainForm &form)
    {
        QFile file(form.settingsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void menuItemBelowTheSettingsBehindASeparator()
    {
        TMainFormFixture fixture;
        fixture.start();
        auto *menu = fixture.form->findChild<QMenu *>(QStringLiteral("mnuDisplaySettings"));
        QVERIFY(menu);
        const QList<QAction *> actions = menu->actions();
        // "Darbietung…" follows it, then the history's database setting behind a
        // separator of its own.
        QCOMPARE(actions.size(), 9);
        QCOMPARE(actions.at(6)->objectName(), QStringLiteral("mnuPresentation"));
        QCOMPARE(actions.at(8)->objectName(), QStringLiteral("mnuHistoryDatabase"));
        QCOMPARE(actions.at(3)->objectName(), QStringLiteral("mnuItemCount"));
        QVERIFY(actions.at(4)->isSeparator());
        QAction *item = actions.at(5);
        QCOMPARE(item, fixture.form->frameLockedAction());
        QCOMPARE(item->text(), QStringLiteral("Bildsynchron anzeigen"));
        QVERIFY(item->isCheckable());
        QVERIFY(!item->isChecked());
        QVERIFY(!fixture.form->frameLocked());
    }

    void greyedWithTheReasonWithoutADisplayServer()
    {
        TMainFormFixture fixture;
        fixture.start();
        QAction *item = fixture.form->frameLockedAction();
        QVERIFY(!item->isEnabled());
        const QString reason = fixture.form->frameLockUnavailableReason();
        QVERIFY(reason.startsWith(QStringLiteral("Nicht verfügbar:")));
        QCOMPARE(item->statusTip(), reason);
        QCOMPARE(item->toolTip(), reason);
    }

    void settingReadWithTheBooleanRule_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("expected");
        QTest::newRow("missing") << QByteArray() << false;
        QTest::newRow("1") << QByteArray("FrameLocked=1") << true;
        QTest::newRow("0") << QByteArray("FrameLocked=0") << false;
        QTest::newRow("10") << QByteArray("FrameLocked=10") << true;
        QTest::newRow("true is no number") << QByteArray("FrameLocked=true") << false;
        QTest::newRow("empty") << QByteArray("FrameLocked=") << false;
        QTest::newRow("key in other case") << QByteArray("framelocked=1") << true;
    }
    void settingReadWithTheBooleanRule()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, expected);
        TMainFormFixture fixture;
        writeSettings(fixture, "[LastSettings]\r\n" + line + "\r\n");
        fixture.start();
        QCOMPARE(fixture.form->frameLocked(), expected);
        QCOMPARE(fixture.form->frameLockedAction()->isChecked(), expected);
    }

    void settingWrittenAfterTheSixteenKeys()
    {
        TMainFormFixture fixture;
        // A file of an earlier version: its keys keep their order and form.
        const QByteArray earlier = "[LastSettings]\r\nDisplayTimeMS=500\r\nSortOrder=1\r\n"
                                   "SortAsc=0\r\n";
        writeSettings(fixture, earlier);
        fixture.start();
        QVERIFY(!fixture.form->frameLocked());
        fixture.form->setDisplayTimeMS(500);
        QVERIFY(fixture.form->close());
        QByteArray saved = readSettings(*fixture.form);
        QVERIFY2(saved.startsWith(earlier), saved.constData());
        QVERIFY2(saved.contains("\r\nWordList=\r\nFrameLocked=0\r\nAdaptDisplayTime=0\r\n"
                                "AdvanceAfterMark=0\r\nReaderScreen=\r\n"
                                "HistoryDatabase=local\r\nHistoryFile=\r\nHistoryHost=\r\n"
                                "HistoryPort=5432\r\nHistoryName=\r\nHistoryUser=\r\n"
                                "HistorySslMode=prefer\r\nHistoryService=\r\nFixationMark=0\r\n"),
                 saved.constData());

        writeSettings(fixture, "[LastSettings]\r\nFrameLocked=1\r\n");
        fixture.start();
        QVERIFY(fixture.form->frameLocked());
        QVERIFY(fixture.form->close());
        saved = readSettings(*fixture.form);
        QVERIFY2(saved.startsWith("[LastSettings]\r\nFrameLocked=1\r\nDisplayTimeMS=1\r\n"),
                 saved.constData());
        QCOMPARE(saved.count("FrameLocked="), 1);
    }

    // Without a display server nothing can be presented or confirmed: the
    // toolkit paints the word, timed by the counter, and the record says that
    // nobody confirmed its time on the screen. (Where a server lacks Present or
    // the window's pixels do not suit, the end-to-end tests check the same.)
    void withoutADisplayServerTheToolkitPaintsAndNobodyConfirms()
    {
        TMainFormFixture fixture;
        const QString list = fixture.writeNumberedList(QStringLiteral("liste.txt"), 3);
        writeSettings(fixture,
                      "[LastSettings]\r\nFrameLocked=1\r\nWordList=" + list.toUtf8() + "\r\n");
        fixture.start();
        fixture.form->setDisplayTimeMS(20);
        fixture.click("btnDisplay");
        const TFlashShown shown = fixture.form->lastFlash();
        QVERIFY(!shown.frameLocked);
        QVERIFY(!shown.framesPlanned);
        QVERIFY(!shown.framesShown);
        QCOMPARE(shown.confirmedBy, TFlashConfirmation::None);
        // The program's own count from the drawn word to the blanking, kept for
        // the log but not shown as a measure of the screen.
        QVERIFY2(shown.onScreenMS >= 19, qPrintable(QString::number(shown.onScreenMS)));
        QCOMPARE(fixture.form->shownWord(), QString());
    }
};

QTEST_MAIN(TestFrameLock)
#include "tst_framelock.moc"
