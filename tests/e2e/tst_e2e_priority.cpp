#include "TRealtimeKitSession.h"
#include "TXSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QtTest>

#include <optional>

// The program as an ordinary user (nobody), who may not raise a priority alone:
// with the system's RealtimeKit service the thread that shows the word runs at a
// raised priority (a negative nice value) for the length of the flash and at 0
// again afterwards, and no other thread is raised (the service raises single
// threads, and the program asks for the showing thread only); without the
// service the flash works just the same, at 0, for its full time.
class TestPriority : public QObject
{
    Q_OBJECT

private:
    // The nice values of the process's threads other than the main one.
    static QList<int> otherThreadsNice(qint64 pid)
    {
        QList<int> values;
        const QStringList threads = QDir(QStringLiteral("/proc/%1/task").arg(pid))
                                        .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &thread : threads)
            if (thread.toLongLong() != pid)
                if (const std::optional<int> nice =
                        TRealtimeKitSession::niceOf(pid, thread.toLongLong()))
                    values << *nice;
        return values;
    }

private slots:
    void ordinaryUser_data()
    {
        QTest::addColumn<bool>("withService");
        QTest::newRow("with RealtimeKit") << true;
        QTest::newRow("without RealtimeKit") << false;
    }
    void ordinaryUser()
    {
        QFETCH(bool, withService);
        TRealtimeKitSession realtimeKit;
        QString error;
        if (withService && !realtimeKit.start(QStringLiteral("nobody"), error))
            QSKIP(qPrintable(QStringLiteral("RealtimeKit cannot run here: ") + error));
        TXSession session;
        QVERIFY2(session.start(1280, 1024), "Xvfb did not start");
        TApplicationUnderTest application(QStringLiteral(TARVENAU_EXECUTABLE));
        const QString listPath = application.folder() + QStringLiteral("/liste.txt");
        QFile list(listPath);
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("HHHHHH\r\n");
        list.close();
        QVERIFY(application.writeSettings(
            "[LastSettings]\r\nDisplayTimeMS=2000\r\nWordList=" + listPath.toUtf8() + "\r\n"));
        application.runAs(QStringLiteral("nobody"));
        application.setEnvironmentVariable(QStringLiteral("TARVENAU_FLASH_LOG"),
                                           QStringLiteral("1"));
        application.setEnvironmentVariable(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                                           withService ? realtimeKit.bus().address()
                                                       : TPrivateBus::missingAddress());
        QVERIFY(application.start(session));

        const QString window = session.waitForWindow(QStringLiteral("Tarvenau | Velmora"));
        QVERIFY2(!window.isEmpty(), application.output().constData());
        QRect geometry;
        QTRY_VERIFY_WITH_TIMEOUT((geometry = session.windowGeometry(window)).width() == 752, 10000);
        session.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        QTest::qWait(500);
        const QRect surface(geometry.x() + 5, geometry.y() + 25, 740, 410);
        const TFramebuffer &screen = session.framebuffer();
        // The main thread shows the word; its thread id is the process id.
        const qint64 pid = application.processId();
        QCOMPARE(TRealtimeKitSession::niceOf(pid, pid), std::optional<int>(0));

        // The word's time on the screen, measured from the last look that saw no
        // word to the first that saw it gone: never shorter than it was.
        QElapsedTimer clock;
        clock.start();
        qint64 lastBlank = 0;
        session.xdotool({QStringLiteral("key"), QStringLiteral("alt+a")});
        for (qint64 now = 0; (now = clock.elapsed()) < 5000 && screen.darkPixels(surface) <= 200;
             QTest::qWait(1))
            lastBlank = now;
        const qint64 firstSeen = clock.elapsed();
        QVERIFY2(screen.darkPixels(surface) > 200, "the word did not appear");
        const std::optional<int> during = TRealtimeKitSession::niceOf(pid, pid);
        QVERIFY2(during.has_value(), "the program ended at the flash");
        // Nobody may raise a thread alone: a raised one was raised by the service.
        if (withService) {
            QVERIFY2(*during < 0, qPrintable(QString::number(*during)));
            const QList<int> others = otherThreadsNice(pid);
            QVERIFY2(!others.isEmpty(), "the program has no thread besides the main one");
            QCOMPARE(others, QList<int>(others.size(), 0));
        }

        // The word stays for its full time (2 s) with or without the service: no
        // request to it may end the flash early. The program ends the wait up to
        // 1 ms early, for the blank frame's way to the screen.
        qint64 lastSeen = firstSeen;
        while (screen.darkPixels(surface) > 0 && clock.elapsed() < 10000) {
            lastSeen = clock.elapsed();
            QTest::qWait(1);
        }
        const qint64 onScreenMs = clock.elapsed() - lastBlank;
        QVERIFY2(onScreenMs >= 1995 && clock.elapsed() < 10000,
                 qPrintable(QString::number(onScreenMs)));
        // The record says what the frame buffer showed: confirmed by the server,
        // its time between the shortest and the longest the looks allow.
        const double seenAtLeast = double(lastSeen - firstSeen);
        const double seenAtMost = double(onScreenMs);
        static const QRegularExpression logged(
            QStringLiteral("^flash .* onscreen_ms=([\\d.]+) confirmed=(\\w+)"),
            QRegularExpression::MultilineOption);
        QByteArray output;
        QRegularExpressionMatch record;
        QTRY_VERIFY_WITH_TIMEOUT(
            (record = logged.match(QString::fromUtf8(output += application.output()))).hasMatch(),
            5000);
        QCOMPARE(record.captured(2), QStringLiteral("server"));
        const double recordedMs = record.captured(1).toDouble();
        QVERIFY2(recordedMs >= seenAtLeast - 4 && recordedMs <= seenAtMost + 4,
                 qPrintable(QStringLiteral("recorded %1 ms, seen %2 to %3 ms")
                                .arg(recordedMs)
                                .arg(seenAtLeast)
                                .arg(seenAtMost)));
        QTRY_COMPARE_WITH_TIMEOUT(TRealtimeKitSession::niceOf(pid, pid), std::optional<int>(0),
                                  2000);

        session.xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")});
        QVERIFY(application.waitForExit(15000));
        QCOMPARE(application.exitStatus(), QProcess::NormalExit);
        QCOMPARE(application.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestPriority)
#include "tst_e2e_priority.moc"
