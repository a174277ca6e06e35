/*
 * Drives the real program on a private X server through keyboard and window commands, then checks
 * the settings file, the window geometry and the pixels. Each test starts a session, launches the
 * program through a shared helper that waits for a usable window, and closes it with a key press.
 * The program must have exited before its file is read or it is started again.
 */
#include "TXSession.h"

#include <QtTest>

// The settings file as a user meets it: the program remembers the window between
// runs, and a background colour from the file reaches the screen.
class TestSettings : public QObject
{
    Q_OBJECT

private:
    // Returns the window id and fills geometry, or returns an empty string if the start, the
    // window search or the wait for a size fails, so callers need only test isEmpty().
    static QString startAndWait(TXSession &session, TApplicationUnderTest &application,
                                QRect &geometry)
    {
        if (!application.start(session))
            return QString();
        const QString window = session.waitForWindow(QStringLiteral("Tarvenau | Velmora"));
        if (window.isEmpty())
            return window;
        // A window can be found before it has its real size, so this polls for up to five seconds
        // until the width exceeds 1. The lambda stores each reading in geometry, which leaves the
        // accepted one there for the caller.
        const bool placed = QTest::qWaitFor(
            [&] { return (geometry = session.windowGeometry(window)).width() > 1; }, 5000);
        return placed ? window : QString();
    }
    static void closeByKeyboard(TXSession &session, const QString &window)
    {
        // The key press below names no window and goes to whichever has the focus, so the focus
        // must have arrived first.
        session.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        session.xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")});
    }

private slots:
    void windowIsRememberedAndCentred()
    {
        TXSession session;
        QVERIFY2(session.start(1280, 1024), "Xvfb did not start");
        TApplicationUnderTest application(QStringLiteral(TARVENAU_EXECUTABLE));
        QRect geometry;
        QString window = startAndWait(session, application, geometry);
        QVERIFY(!window.isEmpty());
        session.xdotool({QStringLiteral("windowsize"), QStringLiteral("--sync"), window,
                         QStringLiteral("900"), QStringLiteral("600")});
        session.xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"), window,
                         QStringLiteral("10"), QStringLiteral("20")});
        // Wait until the new geometry is in effect, since closing straight away could save the old
        // one.
        QTRY_COMPARE(session.windowGeometry(window), QRect(10, 20, 900, 600));
        closeByKeyboard(session, window);
        QVERIFY(application.waitForExit(15000));
        QCOMPARE(application.exitCode(), 0);

        QFile file(application.settingsPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Splitting at LF leaves the CR on each line, hence the \r in the expected values. The
        // last CR LF yields an empty item at index 38.
        const QList<QByteArray> lines = file.readAll().split('\n');
        // The section, sixteen keys, the refresh lock's, the exercise's two, the
        // reader's screen, the history's eight, the nine of the presentation, and
        // the end after the last CR LF.
        QCOMPARE(lines.size(), 39);
        QCOMPARE(lines.at(17), QByteArray("FrameLocked=0\r"));
        QCOMPARE(lines.at(18), QByteArray("AdaptDisplayTime=0\r"));
        QCOMPARE(lines.at(19), QByteArray("AdvanceAfterMark=0\r"));
        QCOMPARE(lines.at(20), QByteArray("ReaderScreen=\r"));
        QCOMPARE(lines.at(21), QByteArray("HistoryDatabase=local\r"));
        QCOMPARE(lines.at(28), QByteArray("HistoryService=\r"));
        QCOMPARE(lines.at(29), QByteArray("FixationMark=0\r"));
        QCOMPARE(lines.at(37), QByteArray("ShrinkLongWords=1\r"));
        QCOMPARE(lines.at(0), QByteArray("[LastSettings]\r"));
        QVERIFY(lines.contains("WindowWidth=900\r"));
        QVERIFY(lines.contains("WindowHeight=600\r"));
        QVERIFY(lines.contains("WindowLeft=10\r"));
        QVERIFY(lines.contains("WindowTop=20\r"));

        // Started again: the same size, centred on the desktop.
        geometry = QRect();
        window = startAndWait(session, application, geometry);
        QVERIFY(!window.isEmpty());
        // Only the size is restored: the expected corner is (190, 212), not the saved (10, 20).
        QCOMPARE(geometry, QRect((1280 - 900) / 2, (1024 - 600) / 2, 900, 600));
        closeByKeyboard(session, window);
        QVERIFY(application.waitForExit(15000));
    }

    void backgroundColourFromTheFileReachesTheScreen()
    {
        TXSession session;
        QVERIFY2(session.start(1280, 1024), "Xvfb did not start");
        TApplicationUnderTest application(QStringLiteral(TARVENAU_EXECUTABLE));
        QVERIFY(application.writeSettings("[LastSettings]\r\nBckGColor=255\r\n"));
        QRect geometry;
        const QString window = startAndWait(session, application, geometry);
        QVERIFY(!window.isEmpty());
        const QRect surface(geometry.x() + 10, geometry.y() + 30, geometry.width() - 20, 400);
        // 255 is 0x0000FF in the file but 0xFF0000 on the screen: the file keeps red in the lowest
        // byte, the frame buffer in the highest.
        QTRY_COMPARE_WITH_TIMEOUT(session.framebuffer().countOtherThan(surface, 0xFF0000), 0,
                                  10000);
        closeByKeyboard(session, window);
        QVERIFY(application.waitForExit(15000));
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_e2e_settings.moc"
