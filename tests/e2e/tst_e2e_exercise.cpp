#include "TXSession.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>
#include <QtTest>

#include <optional>
#include <pthread.h>
#include <sched.h>

// A whole exercise from the keyboard with the display time adapted: show, mark,
// go on. The words' times on the screen, read from the frame buffer, follow the
// staircase.
class TestExercise : public QObject
{
    Q_OBJECT

private:
    // Waits for the word to come and go; its time on the screen in ms, or -1.
    // Where the test may (as root), it polls at real-time priority, sleeping
    // between looks, so that other work on the machine cannot hold it up by
    // tens of milliseconds and the X server and the program keep their share.
    // Raises the looking thread to real-time priority while it exists, where the
    // test may.
    class TRealTimeLooks
    {
    public:
        TRealTimeLooks()
        {
            pthread_getschedparam(pthread_self(), &FPolicy, &FNormal);
            sched_param realtime{};
            realtime.sched_priority = 90;
            pthread_setschedparam(pthread_self(), SCHED_FIFO, &realtime);
        }
        ~TRealTimeLooks() { pthread_setschedparam(pthread_self(), FPolicy, &FNormal); }
        TRealTimeLooks(const TRealTimeLooks &) = delete;
        TRealTimeLooks &operator=(const TRealTimeLooks &) = delete;

    private:
        int FPolicy = 0;
        sched_param FNormal{};
    };

    static double measureFlash(const TFramebuffer &screen, const QRect &surface)
    {
        const TRealTimeLooks looks;
        QElapsedTimer timer;
        timer.start();
        double onScreen = -1;
        while (screen.darkPixels(surface) <= 200 && timer.elapsed() < 10000)
            QThread::usleep(50);
        const qint64 onset = timer.nsecsElapsed();
        while (screen.darkPixels(surface) > 0 && timer.elapsed() < 20000)
            QThread::usleep(50);
        if (timer.elapsed() < 20000)
            onScreen = double(timer.nsecsElapsed() - onset) / 1e6;
        return onScreen;
    }

    static QList<int> requestedTimes(const QByteArray &output)
    {
        static const QRegularExpression line(QStringLiteral("^flash .* requested_ms=(\\d+) "),
                                             QRegularExpression::MultilineOption);
        QList<int> requested;
        for (auto match = line.globalMatch(QString::fromUtf8(output)); match.hasNext();)
            requested << match.next().captured(1).toInt();
        return requested;
    }

    // One exercise in a program of its own; false (with the report) when a
    // flash was off by more than the probe can be trusted on a busy machine.
    bool runExercise(const QStringList &marks, const QList<int> &expected, QString &report)
    {
        TXSession session;
        if (!session.start(1024, 768)) {
            report = QStringLiteral("Xvfb did not start");
            return false;
        }
        TApplicationUnderTest application(QStringLiteral(TARVENAU_EXECUTABLE));
        const QString listPath = application.folder() + QStringLiteral("/liste.txt");
        QFile list(listPath);
        if (!list.open(QIODevice::WriteOnly))
            return false;
        for (int i = 0; i < 10; ++i)
            list.write("HHHHHH\r\n");
        list.close();
        application.writeSettings("[LastSettings]\r\nDisplayTimeMS=1000\r\nWordList=" +
                                  listPath.toUtf8() + "\r\nAdaptDisplayTime=1\r\n");
        if (!application.start(session))
            return false;
        const QString window = session.waitForWindow(QStringLiteral("Tarvenau | Velmora"));
        if (window.isEmpty())
            return false;
        QRect geometry;
        QElapsedTimer shown;
        shown.start();
        while ((geometry = session.windowGeometry(window)).width() != 752 &&
               shown.elapsed() < 10000)
            QTest::qWait(50);
        session.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        QTest::qWait(500);
        const QRect surface(geometry.x() + 5, geometry.y() + 25, 740, 410);
        const TFramebuffer &screen = session.framebuffer();

        QList<double> measured;
        for (int flash = 0; flash < expected.size(); ++flash) {
            if (flash > 0)
                session.xdotool({QStringLiteral("key"), marks.at(flash - 1)});
            // Sent without waiting for xdotool to end, so that the probe sees the
            // word from its start.
            QProcess key;
            key.setProcessEnvironment(session.environment());
            key.start(QStringLiteral("xdotool"),
                      {QStringLiteral("key"),
                       flash == 0 ? QStringLiteral("alt+a") : QStringLiteral("alt+n")});
            measured << measureFlash(screen, surface);
            key.waitForFinished(15000);
        }
        bool close = true;
        report.clear();
        for (int flash = 0; flash < expected.size(); ++flash) {
            report += QStringLiteral("%1 ms for %2 ms; ")
                          .arg(measured.at(flash), 0, 'f', 1)
                          .arg(expected.at(flash));
            // Steps are 100 ms: each flash must be nearer its own step than the
            // next. The frame buffer shows a flash to within a few ms on a quiet
            // machine; with other work on it, the X server itself may draw or
            // blank a word late by tens of ms.
            close = close && std::abs(measured.at(flash) - expected.at(flash)) < 50;
        }

        // The program's own account of what it asked for.
        QByteArray output;
        QElapsedTimer waited;
        waited.start();
        while (requestedTimes(output += application.output()).size() < expected.size() &&
               waited.elapsed() < 5000)
            QTest::qWait(50);
        const QList<int> requested = requestedTimes(output);
        session.xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")});
        application.waitForExit(15000);
        QFile settings(application.settingsPath());
        const QByteArray saved = settings.open(QIODevice::ReadOnly) ? settings.readAll() : "";
        if (requested != expected || !saved.contains("\r\nDisplayTimeMS=900\r\n") ||
            !saved.contains("\r\nAdaptDisplayTime=1\r\n")) {
            // Not a matter of a busy machine: fail at once.
            [&] {
                QCOMPARE(requested, expected);
                QVERIFY2(saved.contains("\r\nDisplayTimeMS=900\r\n"), saved.constData());
                QVERIFY2(saved.contains("\r\nAdaptDisplayTime=1\r\n"), saved.constData());
            }();
            return false;
        }
        return close;
    }

private slots:
    void displayTimeFollowsTheMarks()
    {
        qputenv("TARVENAU_FLASH_LOG", "1");
        // Two right: shorter; a wrong: longer again; two right: shorter.
        const QStringList marks{"r", "r", "f", "r", "r"};
        const QList<int> expected{1000, 1000, 900, 1000, 1000, 900};
        QString report;
        bool matched = false;
        // The probe shares the processors with the X server and the program; on a
        // busy machine a single reading may be late, so an exercise is run again.
        for (int attempt = 0; attempt < 3 && !matched && !QTest::currentTestFailed(); ++attempt)
            matched = runExercise(marks, expected, report);
        QVERIFY2(matched, qPrintable(report));
    }

    // "Nach Bewertung weiter": a 3,000 ms word marked after half a second stays
    // its whole time, and the next word follows a second after it went.
    void nextWordWaitsForTheMarkedWordToGo()
    {
        qputenv("TARVENAU_FLASH_LOG", "1");
        TXSession session;
        QVERIFY2(session.start(1024, 768), "Xvfb did not start");
        TApplicationUnderTest application(QStringLiteral(TARVENAU_EXECUTABLE));
        const QString listPath = application.folder() + QStringLiteral("/liste.txt");
        QFile list(listPath);
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("HHHHHH\r\nHHHHHH\r\n");
        list.close();
        QVERIFY(application.writeSettings("[LastSettings]\r\nDisplayTimeMS=3000\r\nWordList=" +
                                          listPath.toUtf8() + "\r\nAdvanceAfterMark=1\r\n"));
        QVERIFY(application.start(session));
        const QString window = session.waitForWindow(QStringLiteral("Tarvenau | Velmora"));
        QVERIFY2(!window.isEmpty(), application.output().constData());
        QRect geometry;
        QTRY_VERIFY_WITH_TIMEOUT((geometry = session.windowGeometry(window)).width() == 752, 10000);
        session.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        QTest::qWait(500);
        const QRect surface(geometry.x() + 5, geometry.y() + 25, 740, 410);
        const TFramebuffer &screen = session.framebuffer();

        std::optional<TRealTimeLooks> looks;
        looks.emplace();
        session.xdotool({QStringLiteral("key"), QStringLiteral("alt+a")});
        QElapsedTimer timer;
        timer.start();
        while (screen.darkPixels(surface) <= 200 && timer.elapsed() < 5000)
            QThread::usleep(200);
        QVERIFY2(screen.darkPixels(surface) > 200, "the word did not appear");
        const qint64 onset = timer.elapsed();
        QTest::qWait(500);
        QProcess mark;
        mark.setProcessEnvironment(session.environment());
        mark.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("r")});
        while (screen.darkPixels(surface) > 0 && timer.elapsed() < 10000)
            QThread::usleep(200);
        const qint64 gone = timer.elapsed();
        while (screen.darkPixels(surface) <= 200 && timer.elapsed() < 10000)
            QThread::usleep(200);
        const qint64 next = timer.elapsed();
        looks.reset();
        mark.waitForFinished(5000);
        const QString seen = QStringLiteral("first word %1 ms, next word %2 ms after it went")
                                 .arg(gone - onset)
                                 .arg(next - gone);
        // Cut by the advance, it would have gone at 1.5 s.
        QVERIFY2(gone - onset >= 2980 && gone - onset < 3100, qPrintable(seen));
        QVERIFY2(next - gone >= 950 && next - gone < 1300, qPrintable(seen));
        static const QRegularExpression cut(QStringLiteral("^flash .* cut=(\\d)"),
                                            QRegularExpression::MultilineOption);
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT(
            cut.match(QString::fromUtf8(output += application.output())).hasMatch(), 5000);
        QCOMPARE(cut.match(QString::fromUtf8(output)).captured(1), QStringLiteral("0"));
        session.xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        QTest::qWait(3500);
        session.xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")});
        QVERIFY(application.waitForExit(15000));
    }
};

QTEST_GUILESS_MAIN(TestExercise)
#include "tst_e2e_exercise.moc"
