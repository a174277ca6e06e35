#include "TXSession.h"

#include "../common/ScaledWait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QtTest>

// "Nächstes Wort" held down with the keyboard (Alt+N and the server's key repeat):
// the program steps through the list, with flashes inside flashes when the display
// time is longer than the repeat, and once the key is let go no word stays on
// the screen and the program goes on running normally.
class TestHeldKey : public QObject
{
    Q_OBJECT

    // Waits until the surface has been blank for `stretchMS` without a break;
    // false when that did not come within `timeoutMS`.
    static bool blankFor(const TFramebuffer &screen, const QRect &surface, int stretchMS,
                         int timeoutMS)
    {
        QElapsedTimer timeout;
        timeout.start();
        QElapsedTimer blank;
        while (timeout.elapsed() < timeoutMS) {
            if (screen.darkPixels(surface) > 0)
                blank.invalidate();
            else if (!blank.isValid())
                blank.start();
            if (blank.isValid() && blank.elapsed() >= stretchMS)
                return true;
            QThread::usleep(2000);
        }
        return false;
    }

private slots:
    void holdNextWord_data()
    {
        QTest::addColumn<int>("displayTimeMS");
        QTest::addColumn<int>("holdMS");
        QTest::newRow("35 ms: one flash after the other") << 35 << 4000;
        QTest::newRow("250 ms: flashes inside flashes") << 250 << 7000;
    }
    void holdNextWord()
    {
        QFETCH(int, displayTimeMS);
        QFETCH(int, holdMS);
        TXSession session;
        QVERIFY2(session.start(1280, 1024), "Xvfb did not start");
        TApplicationUnderTest application(QStringLiteral(TARVENAU_EXECUTABLE));
        const QString listPath = application.folder() + QStringLiteral("/liste.txt");
        QFile list(listPath);
        QVERIFY(list.open(QIODevice::WriteOnly));
        for (int i = 0; i < 10'000; ++i)
            list.write("HHHHHH\r\n");
        list.close();
        QVERIFY(application.writeSettings(
            "[LastSettings]\r\nDisplayTimeMS=" + QByteArray::number(displayTimeMS) +
            "\r\nExerciseMaxCount=20000\r\nWordList=" + listPath.toUtf8() + "\r\n"));
        QVERIFY(application.start(session));

        const QString window = session.waitForWindow(QStringLiteral("Tarvenau | Velmora"));
        QVERIFY2(!window.isEmpty(), application.output().constData());
        QRect geometry;
        QTRY_VERIFY_WITH_TIMEOUT((geometry = session.windowGeometry(window)).width() == 752,
                                 scaledWaitMS(10000));
        session.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        QTest::qWait(scaledWaitMS(500));
        const QRect surface(geometry.x() + 5, geometry.y() + 25, 740, 410);
        const TFramebuffer &screen = session.framebuffer();

        session.xdotool({QStringLiteral("keydown"), QStringLiteral("alt+n")});
        QElapsedTimer timer;
        timer.start();
        int changes = 0;
        bool shown = false;
        while (timer.elapsed() < holdMS) {
            const bool dark = screen.darkPixels(surface) > 200;
            changes += dark != shown ? 1 : 0;
            shown = dark;
            QThread::usleep(1000);
        }
        session.xdotool({QStringLiteral("keyup"), QStringLiteral("alt+n")});
        // Words came and went while the key was down (this poll may miss some).
        QVERIFY2(changes >= 4, qPrintable(QString::number(changes)));

        // Key repeats already queued when the key goes up are still worked off (a
        // button clicks 100 ms after its key, so on a busy machine, or built with
        // the sanitizers, that takes seconds, and the surface is blank for a
        // moment between two of them); then the surface is blank and stays
        // blank.
        QVERIFY2(blankFor(screen, surface, 1000, scaledWaitMS(20000)),
                 "a word stayed on the screen or kept coming back after the key went up");
        QTest::qWait(1000);
        QCOMPARE(screen.darkPixels(surface), 0);

        QVERIFY2(!application.waitForExit(100) && application.isRunning(),
                 "the program ended while the key was held");
        session.xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")});
        QVERIFY(application.waitForExit(scaledWaitMS(15000)));
        QCOMPARE(application.exitStatus(), QProcess::NormalExit);
        // A sanitizer's finding at the end shows in the exit code: say what it said.
        QVERIFY2(application.exitCode() == 0,
                 qPrintable(QStringLiteral("exit code %1: %2")
                                .arg(application.exitCode())
                                .arg(QString::fromLocal8Bit(application.output()))));
    }
};

QTEST_GUILESS_MAIN(TestHeldKey)
#include "tst_e2e_heldkey.moc"
