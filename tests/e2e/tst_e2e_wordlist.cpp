#include "TXSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QtTest>

// A user opens a word list through the file dialog and shows its first word.
class TestWordList : public QObject
{
    Q_OBJECT

private slots:
    void openListAndShowFirstWord()
    {
        TXSession session;
        QVERIFY2(session.start(1280, 1024), "Xvfb did not start");
        TApplicationUnderTest application(QStringLiteral(TARVENAU_EXECUTABLE));
        QVERIFY(QDir(application.folder()).mkpath(QStringLiteral("Wortlisten")));
        const QString listPath = application.folder() + QStringLiteral("/Wortlisten/tiere.txt");
        QFile list(listPath);
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("HHHHHH\r\nMaus\r\n");
        list.close();
        QVERIFY(application.writeSettings("[LastSettings]\r\nDisplayTimeMS=3000\r\n"));
        QVERIFY(application.start(session));

        const QString window = session.waitForWindow(QStringLiteral("Tarvenau | Velmora"));
        QVERIFY2(!window.isEmpty(), application.output().constData());
        QRect geometry;
        QTRY_VERIFY_WITH_TIMEOUT((geometry = session.windowGeometry(window)).width() == 752, 10000);
        session.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        session.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+o")});
        const QString dialog =
            session.waitForWindow(QStringLiteral("Vorhandene Wortliste öffnen..."));
        QVERIFY2(!dialog.isEmpty(), "the file dialog did not open");
        session.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), dialog});
        session.xdotool(
            {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("2"), listPath});
        session.xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QTRY_VERIFY_WITH_TIMEOUT(
            session.waitForWindow(QStringLiteral("Vorhandene Wortliste öffnen..."), 200).isEmpty(),
            10000);

        // The surface above the buttons; the word is drawn around its centre.
        const QRect surface(geometry.x() + 5, geometry.y() + 25, 740, 410);
        const TFramebuffer &screen = session.framebuffer();
        QCOMPARE(screen.darkPixels(surface), 0);

        session.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        // Activating the window blanks the surface; let that happen before the flash.
        QTest::qWait(500);
        session.xdotool({QStringLiteral("key"), QStringLiteral("alt+a")});
        // Watch the frame buffer for the word to appear and to go again. This poll
        // may be held up on a busy machine, so only rough bounds are checked here.
        QElapsedTimer timer;
        timer.start();
        int mostDark = 0;
        qint64 shownAt = -1;
        qint64 goneAt = -1;
        while (timer.elapsed() < 10000 && goneAt < 0) {
            const int dark = screen.darkPixels(surface);
            mostDark = std::max(mostDark, dark);
            if (dark > 200 && shownAt < 0)
                shownAt = timer.elapsed();
            if (dark == 0 && shownAt >= 0)
                goneAt = timer.elapsed();
            QThread::usleep(1000);
        }
        QVERIFY2(shownAt >= 0, "the word never reached the screen");
        QVERIFY2(goneAt >= 0, "the word stayed on the screen");
        QVERIFY2(goneAt - shownAt >= 2000 && goneAt - shownAt <= 6000,
                 qPrintable(QString::number(goneAt - shownAt)));

        session.xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")});
        QVERIFY(application.waitForExit(15000));
        QCOMPARE(application.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestWordList)
#include "tst_e2e_wordlist.moc"
