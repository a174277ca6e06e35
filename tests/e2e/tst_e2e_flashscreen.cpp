#include "TXSession.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>
#include <sched.h>

// What reaches the screen when a flash does not run its plain course: cut short
// by a dialog, a flash inside it, a window covering it, a resize; a display
// server that stops answering; a refresh that could not be measured; a server
// without Present. Only whole words may ever be seen, nothing a flash handed
// over may reach the screen after it ended, and each flash is recorded as it was.
class TestFlashScreen : public QObject
{
    Q_OBJECT

private:
    // One flash as the program reports it on its error output (TARVENAU_FLASH_LOG).
    struct TLoggedFlash
    {
        QString word;
        int locked = -1;
        int planned = -1;
        int shown = -1;
        double onScreenMS = -1;
        QString confirmed;
        bool cutShort = false;
    };
    static QList<TLoggedFlash> loggedFlashes(const QByteArray &output)
    {
        static const QRegularExpression line(
            QStringLiteral("^flash word=(\\S*) requested_ms=\\S+ locked=(\\d) planned=(-?\\d+) "
                           "shown=(-?\\d+) onscreen_ms=(\\S+) confirmed=(\\w+) cut=(\\d)"),
            QRegularExpression::MultilineOption);
        QList<TLoggedFlash> flashes;
        for (auto match = line.globalMatch(QString::fromUtf8(output)); match.hasNext();) {
            const auto found = match.next();
            flashes.append({found.captured(1), found.captured(2).toInt(), found.captured(3).toInt(),
                            found.captured(4).toInt(), found.captured(5).toDouble(),
                            found.captured(6), found.captured(7) == QLatin1String("1")});
        }
        return flashes;
    }

    // A stretch of time in which the word area showed one picture, named by its
    // count of dark pixels (0: blank). Two different words, or a word with a hole
    // or with part of another, never have the same count here.
    struct TRun
    {
        int dark = 0;
        qint64 startMs = 0;
        qint64 endMs = 0;
        int samples = 1;
        // How long before startMs and endMs the sample before them was taken: the
        // change came somewhere in between.
        qint64 startGapMs = 0;
        qint64 endGapMs = 0;
        qint64 lengthMs() const { return endMs - startMs; }
        qint64 uncertaintyMs() const { return startGapMs + endGapMs + 1; }
    };

    // The program under Xvfb with its settings, focused, its surface located.
    struct TRunningProgram
    {
        TXSession session;
        std::unique_ptr<TApplicationUnderTest> application;
        QString window;
        QRect surface;
        QByteArray output;

        bool start(const QByteArray &settings, const QByteArray &list,
                   const QStringList &serverArguments = {})
        {
            if (!session.start(1024, 768, serverArguments))
                return false;
            application =
                std::make_unique<TApplicationUnderTest>(QStringLiteral(TARVENAU_EXECUTABLE));
            const QString path = application->folder() + QStringLiteral("/liste.txt");
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(list) != list.size())
                return false;
            file.close();
            if (!application->writeSettings("[LastSettings]\r\n" + settings +
                                            "WordList=" + path.toUtf8() + "\r\n") ||
                !application->start(session))
                return false;
            window = session.waitForWindow(QStringLiteral("Tarvenau | Velmora"));
            if (window.isEmpty())
                return false;
            QRect geometry;
            QElapsedTimer timer;
            timer.start();
            while ((geometry = session.windowGeometry(window)).width() != 752 &&
                   timer.elapsed() < 10000)
                QTest::qWait(50);
            // The band of the surface the centred word lies in (the buttons below it).
            surface = QRect(geometry.x() + 5, geometry.y() + 25 + 150, 740, 110);
            session.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
            return true;
        }
        void key(const QString &keys) { session.xdotool({QStringLiteral("key"), keys}); }
        int dark() const { return session.framebuffer().darkPixels(surface); }
        QList<TLoggedFlash> flashes(int atLeast, int timeoutMs = 15000)
        {
            QElapsedTimer timer;
            timer.start();
            QList<TLoggedFlash> found;
            while ((found = loggedFlashes(output += application->output())).size() < atLeast &&
                   timer.elapsed() < timeoutMs)
                QTest::qWait(20);
            return found;
        }
        // Samples the word area for ms milliseconds. A picture seen in one sample
        // only, or for less than 3 ms, is a frame caught while it was being copied
        // into the frame buffer, not one the screen showed, and is left out.
        QList<TRun> watch(int ms, const std::function<void(qint64)> &meanwhile = {})
        {
            // The samples must not wait behind the program and the server for the
            // processor: as root, the watch runs at real-time priority.
            sched_param raised{};
            raised.sched_priority = 10;
            const bool realTime = ::sched_setscheduler(0, SCHED_FIFO, &raised) == 0;
            QList<TRun> runs;
            QElapsedTimer timer;
            timer.start();
            TRun current{dark(), 0, 0};
            qint64 previous = 0;
            for (qint64 now = 0; now < ms; now = timer.elapsed()) {
                if (meanwhile)
                    meanwhile(now);
                const int count = dark();
                if (count != current.dark) {
                    current.endMs = now;
                    current.endGapMs = now - previous;
                    if ((current.lengthMs() >= 3 && current.samples > 1) || runs.isEmpty())
                        runs << current;
                    current = {count, now, now, 1, now - previous, 0};
                } else {
                    ++current.samples;
                }
                previous = now;
                QThread::usleep(300);
            }
            current.endMs = timer.elapsed();
            runs << current;
            if (realTime) {
                sched_param normal{};
                ::sched_setscheduler(0, SCHED_OTHER, &normal);
            }
            // Joins what a left-out transient split.
            QList<TRun> joined;
            for (const TRun &run : runs) {
                if (!joined.isEmpty() && joined.last().dark == run.dark) {
                    joined.last().endMs = run.endMs;
                    joined.last().endGapMs = run.endGapMs;
                } else {
                    joined << run;
                }
            }
            return joined;
        }
        // Blocks the display server as a stuck one would.
        void holdServer(bool held)
        {
            ::kill(pid_t(session.serverProcessId()), held ? SIGSTOP : SIGCONT);
        }
        // Holds the server as soon as the window is there, before the refresh
        // measurement's refreshes have passed, long enough for it to fail; false
        // when it ended first.
        bool measurementFailsWhileHeld()
        {
            holdServer(true);
            QTest::qWait(3500);
            holdServer(false);
            QElapsedTimer timer;
            timer.start();
            while (!(output += application->output()).contains("refresh ") &&
                   timer.elapsed() < 5000)
                QTest::qWait(20);
            return output.contains("refresh measurement failed");
        }
    };

    static QString describe(const QList<TRun> &runs)
    {
        QStringList parts;
        for (const TRun &run : runs)
            parts << QStringLiteral("%1 px %2-%3 ms").arg(run.dark).arg(run.startMs).arg(run.endMs);
        return parts.join(QStringLiteral(", "));
    }
    // The words of the runs that showed something.
    static QList<TRun> wordRuns(const QList<TRun> &runs)
    {
        QList<TRun> words;
        for (const TRun &run : runs)
            if (run.dark > 0)
                words << run;
        return words;
    }

private slots:
    void initTestCase() { qputenv("TARVENAU_FLASH_LOG", "1"); }

    // A long flash cut short by the message at the end of the list leaves
    // nothing behind in the server: the next word is shown whole for its time,
    // with no blank frame of the old flash cutting a hole into it.
    void cancelledFlashLeavesNothingBehind()
    {
        TRunningProgram program;
        QVERIFY(
            program.start("DisplayTimeMS=1500\r\nFrameLocked=1\r\n", "WWWWWWWW\r\nHHHHHHHH\r\n"));
        QTest::qWait(1000); // the refresh period is measured after the window is shown
        program.key(QStringLiteral("alt+n"));
        QTest::qWait(300);
        // The last word: "Nächstes Wort" inside the flash shows the message.
        program.key(QStringLiteral("alt+n"));
        QTest::qWait(400);
        program.key(QStringLiteral("Return"));
        // Without a window manager the focus does not return by itself.
        program.session.xdotool(
            {QStringLiteral("windowfocus"), QStringLiteral("--sync"), program.window});
        QList<TLoggedFlash> flashes = program.flashes(1);
        QCOMPARE(flashes.size(), 1);
        QCOMPARE(flashes.at(0).word, QStringLiteral("HHHHHHHH"));
        QCOMPARE(flashes.at(0).confirmed, QStringLiteral("screen"));
        QVERIFY2(flashes.at(0).shown < flashes.at(0).planned, program.output.constData());
        QVERIFY(flashes.at(0).cutShort);

        // The old flash's blank frame was due 1.5 s after its word, within this one.
        program.key(QStringLiteral("alt+z"));
        const QList<TRun> runs = program.watch(2200);
        const QList<TRun> words = wordRuns(runs);
        QVERIFY2(words.size() == 1, qPrintable(describe(runs)));
        flashes = program.flashes(2);
        QCOMPARE(flashes.at(1).word, QStringLiteral("WWWWWWWW"));
        QVERIFY2(qAbs(words.at(0).lengthMs() - flashes.at(1).onScreenMS) <=
                     words.at(0).uncertaintyMs() + 2,
                 qPrintable(describe(runs) + QString::fromUtf8(program.output)));
        // A word the server shows a refresh late keeps its refreshes all the same.
        QVERIFY2(flashes.at(1).shown == flashes.at(1).planned && !flashes.at(1).cutShort,
                 program.output.constData());
    }

    // A locked flash started inside another (a second key during the word) shows
    // whole words only: the outer one goes before the inner one comes, and each
    // is recorded as it was shown.
    void nestedLockedFlashesShowWholeWordsOnly()
    {
        TRunningProgram program;
        QVERIFY(program.start("DisplayTimeMS=800\r\nFrameLocked=1\r\n",
                              "WWWWWWWWWW\r\nHHHH\r\nMMMMMMMM\r\n"));
        QTest::qWait(1000);
        program.key(QStringLiteral("alt+a"));
        bool pressed = false;
        const QList<TRun> runs = program.watch(2200, [&](qint64 now) {
            if (!pressed && now >= 350) {
                pressed = true;
                program.key(QStringLiteral("alt+n"));
            }
        });
        const QList<TRun> words = wordRuns(runs);
        QVERIFY2(words.size() == 2, qPrintable(describe(runs)));
        QVERIFY2(words.at(0).dark != words.at(1).dark, qPrintable(describe(runs)));
        const QList<TLoggedFlash> flashes = program.flashes(2);
        QCOMPARE(flashes.size(), 2);
        // The inner flash ends first and is recorded first.
        QCOMPARE(flashes.at(0).word, QStringLiteral("HHHH"));
        QCOMPARE(flashes.at(1).word, QStringLiteral("WWWWWWWWWW"));
        // Each word's time on the screen as recorded, the outer one cut short.
        for (int index = 0; index < 2; ++index)
            QVERIFY2(qAbs(flashes.at(1 - index).onScreenMS - words.at(index).lengthMs()) <=
                         words.at(index).uncertaintyMs() + 2,
                     qPrintable(describe(runs) + QString::fromUtf8(program.output)));
        QVERIFY2(flashes.at(1).shown < flashes.at(1).planned - 10 && flashes.at(1).cutShort,
                 program.output.constData());
        QVERIFY2(flashes.at(0).shown == flashes.at(0).planned && !flashes.at(0).cutShort,
                 program.output.constData());
    }

    // The toolkit repaints from its own picture, which never holds a word that
    // only the display server has: a window that covered the word going away,
    // or a resize, ends the flash rather than leaving half a word or a hole,
    // and the record says how long the word was there.
    void repaintEndsTheLockedFlash_data()
    {
        QTest::addColumn<bool>("resize");
        QTest::newRow("uncovered") << false;
        QTest::newRow("resized") << true;
    }
    void repaintEndsTheLockedFlash()
    {
        QFETCH(bool, resize);
        TRunningProgram program;
        QVERIFY(program.start("DisplayTimeMS=2000\r\nFrameLocked=1\r\n", "WWWWWWWW\r\n"));
        QTest::qWait(1000);
        program.key(QStringLiteral("alt+a"));
        QTRY_VERIFY_WITH_TIMEOUT(program.dark() > 100, 5000);
        QElapsedTimer shown;
        shown.start();
        if (resize) {
            program.session.xdotool({QStringLiteral("windowsize"), QStringLiteral("--sync"),
                                     program.window, QStringLiteral("760"), QStringLiteral("540")});
        } else {
            // Another window over the middle of the word for a moment.
            QProcess cover;
            cover.setProcessEnvironment(program.session.environment());
            const QRect band = program.surface;
            cover.start(QStringLiteral("xmessage"), {QStringLiteral("-geometry"),
                                                     QStringLiteral("120x40+%1+%2")
                                                         .arg(band.center().x() - 60)
                                                         .arg(band.center().y() - 20),
                                                     QStringLiteral(" ")});
            QVERIFY(cover.waitForStarted(5000));
            QTest::qWait(300);
            // The server reported the window covered: the flash ended then, not
            // only when the cover went and the toolkit repainted.
            QVERIFY2(program.flashes(1, 0).size() == 1, program.output.constData());
            cover.kill();
            cover.waitForFinished(5000);
            // What the other window left is the toolkit's to repaint, at once.
            QTest::qWait(100);
        }
        const QList<TLoggedFlash> flashes = program.flashes(1, 5000);
        QCOMPARE(flashes.size(), 1);
        QVERIFY2(shown.elapsed() < 1500, "the flash ran on after the repaint");
        QCOMPARE(flashes.at(0).confirmed, QStringLiteral("screen"));
        QVERIFY2(flashes.at(0).shown < flashes.at(0).planned && flashes.at(0).onScreenMS < 1500 &&
                     flashes.at(0).cutShort,
                 program.output.constData());
        // Nothing of the word is left, and nothing comes back when its time would be over.
        const QList<TRun> runs = program.watch(1200);
        QVERIFY2(wordRuns(runs).isEmpty(), qPrintable(describe(runs)));
    }

    // A window hidden during a locked flash: its presents may never be carried
    // out. The flash ends all the same, and nothing of it shows once the window
    // is back.
    void hiddenWindowEndsTheFlash()
    {
        TRunningProgram program;
        QVERIFY(program.start("DisplayTimeMS=300\r\nFrameLocked=1\r\n", "WWWWWWWW\r\n"));
        QTest::qWait(1000);
        program.key(QStringLiteral("alt+a"));
        QTest::qWait(60);
        program.session.xdotool(
            {QStringLiteral("windowunmap"), QStringLiteral("--sync"), program.window});
        const QList<TLoggedFlash> flashes = program.flashes(1, 5000);
        QCOMPARE(flashes.size(), 1);
        program.session.xdotool(
            {QStringLiteral("windowmap"), QStringLiteral("--sync"), program.window});
        QTest::qWait(300);
        const QList<TRun> runs = program.watch(500);
        QVERIFY2(wordRuns(runs).isEmpty(), qPrintable(describe(runs)));
        QVERIFY(program.application->isRunning());
    }

    // A display server that does not answer in time: the flash is given up and
    // recorded as not confirmed, not with a time that reads as a measurement.
    void givenUpFlashIsNotConfirmed()
    {
        TRunningProgram program;
        QVERIFY(program.start("DisplayTimeMS=100\r\nFrameLocked=1\r\n", "WWWWWWWW\r\n"));
        QTest::qWait(1000);
        program.key(QStringLiteral("alt+a"));
        QTRY_VERIFY_WITH_TIMEOUT(program.dark() > 100, 5000);
        program.holdServer(true);
        QTest::qWait(2500);
        program.holdServer(false);
        const QList<TLoggedFlash> flashes = program.flashes(1, 5000);
        QCOMPARE(flashes.size(), 1);
        QCOMPARE(flashes.at(0).locked, 1);
        QCOMPARE(flashes.at(0).confirmed, QStringLiteral("none"));
        QCOMPARE(flashes.at(0).shown, -1);
        QTRY_COMPARE_WITH_TIMEOUT(program.dark(), 0, 2000);
    }

    // A refresh measurement that found nothing (the server was held up while the
    // window came) is made again when the next flash needs it.
    void failedMeasurementIsRepeated()
    {
        TRunningProgram program;
        QVERIFY(program.start("DisplayTimeMS=100\r\nFrameLocked=1\r\n", "WWWWWWWW\r\n"));
        if (!program.measurementFailsWhileHeld())
            QSKIP("the measurement ended before the server could be held");
        program.key(QStringLiteral("alt+a"));
        const QList<TLoggedFlash> flashes = program.flashes(1);
        QCOMPARE(flashes.size(), 1);
        QVERIFY2(program.output.contains("refresh period_ms="), program.output.constData());
        QCOMPARE(flashes.at(0).locked, 1);
        QCOMPARE(flashes.at(0).confirmed, QStringLiteral("screen"));
    }

    // A key pressed during a counter-timed flash: one without a command leaves
    // the word on the screen for its whole time; "Nächstes Wort" takes it off
    // for the next word, and its record says for how long and that it was cut.
    void keyDuringACounterFlash_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("next");
        QTest::newRow("n") << QStringLiteral("n") << false;
        QTest::newRow("x") << QStringLiteral("x") << false;
        QTest::newRow("shift") << QStringLiteral("shift") << false;
        QTest::newRow("alt+n") << QStringLiteral("alt+n") << true;
    }
    void keyDuringACounterFlash()
    {
        QFETCH(QString, key);
        QFETCH(bool, next);
        TRunningProgram program;
        QVERIFY(program.start("DisplayTimeMS=1500\r\nFrameLocked=0\r\n", "WWWWWWWW\r\nHHHH\r\n"));
        QTest::qWait(1000);
        program.key(QStringLiteral("alt+a"));
        QProcess press;
        press.setProcessEnvironment(program.session.environment());
        bool pressed = false;
        const QList<TRun> runs = program.watch(next ? 3200 : 2200, [&](qint64 now) {
            if (!pressed && now > 500) {
                pressed = true;
                press.start(QStringLiteral("xdotool"), {QStringLiteral("key"), key});
            }
        });
        press.waitForFinished(5000);
        const QList<TRun> words = wordRuns(runs);
        const QList<TLoggedFlash> flashes = program.flashes(next ? 2 : 1);
        const QString seen = describe(runs) + QString::fromUtf8(program.output);
        if (!next) {
            QVERIFY2(words.size() == 1 && words.at(0).lengthMs() >= 1490, qPrintable(seen));
            QCOMPARE(flashes.size(), 1);
            QVERIFY(!flashes.at(0).cutShort);
            return;
        }
        // The inner flash ends first and is recorded first.
        QVERIFY2(words.size() == 2 && flashes.size() == 2, qPrintable(seen));
        QCOMPARE(flashes.at(0).word, QStringLiteral("HHHH"));
        QVERIFY(!flashes.at(0).cutShort);
        QCOMPARE(flashes.at(1).word, QStringLiteral("WWWWWWWW"));
        QVERIFY(flashes.at(1).cutShort);
        QVERIFY2(qAbs(words.at(0).lengthMs() - flashes.at(1).onScreenMS) <=
                     words.at(0).uncertaintyMs() + 2,
                 qPrintable(seen));
    }

    // "+" with the lock while the refresh period is not known (the measurement
    // found nothing): the period is measured first, and the step is one refresh
    // (250 ms = 15 refreshes at 60 Hz, one more: about 267 ms), not the counter's
    // 10 % (278 ms).
    void lockStepBeforeThePeriodIsKnown()
    {
        TRunningProgram program;
        QVERIFY(program.start("DisplayTimeMS=250\r\nFrameLocked=1\r\n", "WWWWWWWW\r\n"));
        if (!program.measurementFailsWhileHeld())
            QSKIP("the measurement ended before the server could be held");
        program.key(QStringLiteral("KP_Add"));
        QTRY_VERIFY_WITH_TIMEOUT(
            (program.output += program.application->output()).contains("refresh period_ms="), 5000);
        program.key(QStringLiteral("alt+F4"));
        QVERIFY(program.application->waitForExit(15000));
        QFile settings(program.application->settingsPath());
        QVERIFY(settings.open(QIODevice::ReadOnly));
        const QByteArray saved = settings.readAll();
        static const QRegularExpression measured(QStringLiteral("refresh period_ms=([\\d.]+)"));
        const double periodMS =
            measured.match(QString::fromUtf8(program.output)).captured(1).toDouble();
        QVERIFY2(periodMS > 10 && periodMS < 25, program.output.constData());
        const QByteArray expected =
            "\r\nDisplayTimeMS=" + QByteArray::number(qRound(16 * periodMS)) + "\r\n";
        QVERIFY2(saved.contains(expected), (expected + saved).constData());
    }

    // A screen whose pixels the frames cannot be made in (16 bits): the lock is
    // not offered, both timings fall back to the toolkit's own painting, and the
    // record says nobody confirmed the time on the screen.
    void unsupportedPixelsFallBackToTheToolkit()
    {
        TRunningProgram program;
        QVERIFY(program.start(
            "DisplayTimeMS=100\r\nFrameLocked=1\r\n", "WWWWWWWW\r\n",
            {QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1024x768x16")}));
        QTest::qWait(500);
        program.key(QStringLiteral("alt+a"));
        const QList<TRun> runs = program.watch(600);
        QVERIFY2(wordRuns(runs).size() == 1, qPrintable(describe(runs)));
        const QList<TLoggedFlash> flashes = program.flashes(1);
        QCOMPARE(flashes.size(), 1);
        QCOMPARE(flashes.at(0).locked, 0);
        QCOMPARE(flashes.at(0).confirmed, QStringLiteral("none"));
        QVERIFY2(!program.output.contains("refresh period_ms="), program.output.constData());
    }

    // On a plain X server the counter timing's word comes with a refresh, which
    // the server reports; the blank is drawn at once and the server confirms it.
    void counterTimingConfirmedByServer()
    {
        TRunningProgram program;
        QVERIFY(program.start("DisplayTimeMS=250\r\nFrameLocked=0\r\n", "WWWWWWWW\r\n"));
        QTest::qWait(500);
        program.key(QStringLiteral("alt+a"));
        const QList<TRun> runs = program.watch(800);
        const QList<TRun> words = wordRuns(runs);
        const QList<TLoggedFlash> flashes = program.flashes(1);
        QVERIFY2(words.size() == 1, qPrintable(describe(runs)));
        QCOMPARE(flashes.at(0).confirmed, QStringLiteral("server"));
        // Never shorter than asked; longer only by what the machine held the program up.
        QVERIFY2(flashes.at(0).onScreenMS >= 249, program.output.constData());
        QVERIFY2(qAbs(words.at(0).lengthMs() - flashes.at(0).onScreenMS) <=
                     words.at(0).uncertaintyMs() + 2,
                 qPrintable(describe(runs)));
    }
};

QTEST_GUILESS_MAIN(TestFlashScreen)
#include "tst_e2e_flashscreen.moc"
