#include "TXSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

// The refresh-locked timing as a user meets it: the word is handed to the X
// server's Present extension and shown for a whole number of refreshes, which
// the server confirms; on a Wayland desktop the program runs through Xwayland.
class TestFrameLock : public QObject
{
    Q_OBJECT

private:
    // What the program reports of each flash on its error output (TARVENAU_FLASH_LOG).
    struct TLoggedFlash
    {
        int locked = -1;
        int planned = -1;
        int shown = -1;
    };
    static QList<TLoggedFlash> loggedFlashes(const QByteArray &output)
    {
        static const QRegularExpression line(
            QStringLiteral("^flash .* locked=(\\d) planned=(-?\\d+) shown=(-?\\d+) "),
            QRegularExpression::MultilineOption);
        QList<TLoggedFlash> flashes;
        for (auto match = line.globalMatch(QString::fromUtf8(output)); match.hasNext();) {
            const auto found = match.next();
            flashes.append(
                {found.captured(1).toInt(), found.captured(2).toInt(), found.captured(3).toInt()});
        }
        return flashes;
    }
    static QString writeList(const TApplicationUnderTest &application)
    {
        const QString path = application.folder() + QStringLiteral("/liste.txt");
        QFile list(path);
        if (list.open(QIODevice::WriteOnly))
            list.write("HHHHHH\r\nMMMMMM\r\n");
        return path;
    }

private slots:
    void initTestCase() { qputenv("TARVENAU_FLASH_LOG", "1"); }

    void wordShownForWholeRefreshesAndGoneForGood()
    {
        TXSession session;
        QVERIFY2(session.start(1024, 768), "Xvfb did not start");
        TApplicationUnderTest application(QStringLiteral(TARVENAU_EXECUTABLE));
        // 500 ms are 30 refreshes of Xvfb's 60 Hz.
        QVERIFY(application.writeSettings("[LastSettings]\r\nDisplayTimeMS=500\r\nFrameLocked=1\r\n"
                                          "WordList=" +
                                          writeList(application).toUtf8() + "\r\n"));
        QVERIFY(application.start(session));
        const QString window = session.waitForWindow(QStringLiteral("Tarvenau | Velmora"));
        QVERIFY2(!window.isEmpty(), application.output().constData());
        QRect geometry;
        QTRY_VERIFY_WITH_TIMEOUT((geometry = session.windowGeometry(window)).width() == 752, 10000);
        const QRect surface(geometry.x() + 5, geometry.y() + 25, 740, 410);
        const TFramebuffer &screen = session.framebuffer();
        session.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        // The program learns the refresh rate from the server after it is shown.
        QTest::qWait(1000);

        // Every flash is exactly its 30 refreshes, as the server reports them, and
        // what the program says is what the frame buffer showed.
        constexpr int kFlashes = 4;
        QByteArray output;
        for (int flashNumber = 0; flashNumber < kFlashes; ++flashNumber) {
            session.xdotool({QStringLiteral("key"), QStringLiteral("alt+a")});
            QElapsedTimer timer;
            timer.start();
            bool seen = false;
            qint64 appeared = 0;
            qint64 gone = 0;
            while (timer.elapsed() < 10000 && !(seen && gone)) {
                const qint64 now = timer.elapsed();
                const int dark = screen.darkPixels(surface);
                if (!seen && dark > 200) {
                    seen = true;
                    appeared = now;
                } else if (seen && dark == 0) {
                    gone = now;
                }
                QTest::qWait(1);
            }
            QVERIFY2(seen, "the word never reached the screen");
            QTRY_COMPARE_WITH_TIMEOUT(loggedFlashes(output += application.output()).size(),
                                      flashNumber + 1, 10000);
            const TLoggedFlash flash = loggedFlashes(output).last();
            QCOMPARE(flash.locked, 1);
            QCOMPARE(flash.planned, 30);
            QVERIFY2(flash.shown == flash.planned, output.constData());
            // The frames the server reported, at 60 Hz, against the time the word was
            // seen (polled every millisecond or so; a late look moves either end).
            QVERIFY2(qAbs((gone - appeared) - flash.shown * 1000.0 / 60.0) <= 12,
                     qPrintable(QStringLiteral("seen for %1 ms\n").arg(gone - appeared) +
                                QString::fromUtf8(output)));
            QTest::qWait(100);
        }
        QCOMPARE(screen.darkPixels(surface), 0);

        // The toolkit's own picture of the surface is blank: repainting it, after
        // the window was hidden and shown again or resized, brings no word back.
        session.xdotool({QStringLiteral("windowunmap"), QStringLiteral("--sync"), window});
        session.xdotool({QStringLiteral("windowmap"), QStringLiteral("--sync"), window});
        QTest::qWait(500);
        QCOMPARE(screen.darkPixels(surface), 0);
        session.xdotool(
            {QStringLiteral("windowsize"), QStringLiteral("--sync"), window, "800", "560"});
        QTest::qWait(500);
        QCOMPARE(screen.darkPixels(surface), 0);

        session.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        session.xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")});
        QVERIFY(application.waitForExit(15000));
        QCOMPARE(application.exitCode(), 0);
    }

    void startsAsAnXClientOfXwaylandOnAWaylandDesktop()
    {
        const QString weston = QStandardPaths::findExecutable(QStringLiteral("weston"));
        if (weston.isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("Xwayland")).isEmpty())
            QSKIP("weston and Xwayland are not installed (Debian packages weston, xwayland)");
        QTemporaryDir runtime;
        QVERIFY(QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner |
                                                          QFileDevice::WriteOwner |
                                                          QFileDevice::ExeOwner));
        QProcess compositor;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        compositor.setProcessEnvironment(environment);
        compositor.setProcessChannelMode(QProcess::MergedChannels);
        compositor.start(weston, {QStringLiteral("--backend=headless-backend.so"),
                                  QStringLiteral("--xwayland"), QStringLiteral("--socket=wl-test"),
                                  QStringLiteral("--idle-time=0")});
        QVERIFY(compositor.waitForStarted(10000));
        // Weston names the X display it opened for Xwayland in its log.
        static const QRegularExpression listening(
            QStringLiteral("xserver listening on display (:\\d+)"));
        QByteArray log;
        QString display;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(display = listening.match(QString::fromUtf8(log += compositor.readAll())).captured(1))
                 .isEmpty(),
            20000);

        TApplicationUnderTest application(QStringLiteral(TARVENAU_EXECUTABLE));
        QVERIFY(application.writeSettings("[LastSettings]\r\nDisplayTimeMS=300\r\nFrameLocked=1\r\n"
                                          "WordList=" +
                                          writeList(application).toUtf8() + "\r\n"));
        environment.insert(QStringLiteral("DISPLAY"), display);
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wl-test"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        QVERIFY(application.start(environment));

        // Found by an X client on Xwayland's display: the program is one too.
        QProcess search;
        const auto xdotool = [&](const QStringList &arguments) {
            search.setProcessEnvironment(environment);
            search.start(QStringLiteral("xdotool"), arguments);
            search.waitForFinished(15000);
            return QString::fromUtf8(search.readAllStandardOutput()).trimmed();
        };
        QString window;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(window = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                QStringLiteral("--name"), QStringLiteral("^Tarvenau \\| Velmora$")})
                           .section(QLatin1Char('\n'), 0, 0))
                 .isEmpty(),
            20000);
        // The headless compositor has no seat that could give the window the
        // keyboard focus, so no key can make it flash here.
        QTest::qWait(1000);
        QVERIFY2(application.isRunning(), application.output().constData());
        compositor.terminate();
        QVERIFY(compositor.waitForFinished(10000));
    }
};

QTEST_GUILESS_MAIN(TestFrameLock)
#include "tst_e2e_framelock.moc"
