#include "TXSession.h"

#include "../common/ScaledWait.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <cmath>
#include <optional>
#include <vector>

// How the word reaches the screen of a real X server: a word wider than the
// window shown whole, and the syllables in their colours, in both timings.
class TestPresentation : public QObject
{
    Q_OBJECT

private:
    // Counts the pixels of the rectangle that are mostly blue, mostly red, or dark.
    struct TColors
    {
        int blue = 0;
        int red = 0;
        int dark = 0;
    };
    static TColors colorsIn(const TFramebuffer &screen, const QRect &rect)
    {
        TColors counts;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const std::uint32_t rgb = screen.pixel(x, y);
                const int r = int(rgb >> 16 & 0xFF), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
                counts.blue += b > 200 && r < 60 && g < 60;
                counts.red += r > 200 && b < 60 && g < 60;
                counts.dark += r < 60 && g < 60 && b < 60;
            }
        return counts;
    }
    // True when some pixel of the column's stretch differs from the background.
    static bool columnHasInk(const TFramebuffer &screen, int x, int top, int bottom,
                             std::uint32_t background)
    {
        for (int y = top; y <= bottom; ++y)
            if (screen.pixel(x, y) != background)
                return true;
        return false;
    }

    // Starts the program on the session with a list of the one word and the
    // settings lines; the main window's place on the screen, focused.
    static QRect startWith(TXSession &session, TApplicationUnderTest &application,
                           const QString &word, const QByteArray &settings)
    {
        const QString path = application.folder() + QStringLiteral("/liste.txt");
        QFile list(path);
        if (!list.open(QIODevice::WriteOnly))
            return {};
        list.write(word.toUtf8() + "\r\n");
        list.close();
        if (!application.writeSettings("[LastSettings]\r\n" + settings +
                                       "WordList=" + path.toUtf8() + "\r\n") ||
            !application.start(session))
            return {};
        const QString window = session.waitForWindow(QStringLiteral("Tarvenau | Velmora"));
        if (window.isEmpty())
            return {};
        QRect geometry;
        QTest::qWaitFor([&] { return (geometry = session.windowGeometry(window)).width() == 752; },
                        scaledWaitMS(10000));
        session.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        return geometry.width() == 752 ? geometry : QRect();
    }
    // The surface's colour in the band once the window has painted it: the band
    // all one colour, no longer the server's own background that was there
    // before the window (the window is placed before it is painted).
    static std::optional<std::uint32_t>
    paintedBackground(const TFramebuffer &screen, const QRect &band, std::uint32_t serverBackground)
    {
        std::uint32_t colour = serverBackground;
        const bool painted = QTest::qWaitFor(
            [&] {
                colour = screen.pixel(band.center().x(), band.top());
                return colour != serverBackground && screen.countOtherThan(band, colour) == 0;
            },
            scaledWaitMS(10000));
        return painted ? std::optional(colour) : std::nullopt;
    }

private slots:
    void wordOnTheScreen_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("syllables");
        QTest::addColumn<bool>("whole");
        const QString longWord = QStringLiteral("Donaudampfschifffahrtsgesellschaftskapitänsmütze");
        for (const char *lock : {"0", "1"}) {
            const QByteArray timing = QByteArray("FrameLocked=") + lock + "\r\n";
            const char *name = *lock == '1' ? "locked" : "counter";
            QTest::addRow("%s: long word shrunk", name) << timing << longWord << false << true;
            QTest::addRow("%s: long word at the fixed size", name)
                << timing + "ShrinkLongWords=0\r\n"
                << longWord << false << false;
            QTest::addRow("%s: syllables in colour", name)
                << timing + "SyllableColors=1\r\n"
                << QStringLiteral("Zwiebel") << true << true;
        }
    }
    void wordOnTheScreen()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QString, word);
        QFETCH(bool, syllables);
        QFETCH(bool, whole);

        TXSession session;
        QVERIFY2(session.start(1024, 768), "Xvfb did not start");
        TApplicationUnderTest application(QStringLiteral(TARVENAU_EXECUTABLE));
        const TFramebuffer &screen = session.framebuffer();
        const std::uint32_t serverBackground = screen.pixel(0, 0);
        const QRect geometry =
            startWith(session, application, word, "DisplayTimeMS=6000\r\n" + settings);
        QVERIFY2(geometry.isValid(), application.output().constData());

        // The surface's whole width, in the band the centred word lies in.
        const QRect band(geometry.x(), geometry.y() + 25 + 150, 752, 110);
        const std::optional<std::uint32_t> painted =
            paintedBackground(screen, band, serverBackground);
        QVERIFY2(painted, "the window's surface was not painted");
        const std::uint32_t background = *painted;
        session.xdotool({QStringLiteral("key"), QStringLiteral("alt+a")});
        TColors colors;
        const auto ink = [&] {
            colors = colorsIn(screen, band);
            return colors.dark + colors.blue + colors.red;
        };
        QTRY_VERIFY_WITH_TIMEOUT(ink() > 500, scaledWaitMS(10000));
        const bool edges =
            columnHasInk(screen, band.left(), band.top(), band.bottom(), background) ||
            columnHasInk(screen, band.right(), band.top(), band.bottom(), background);
        if (syllables) {
            QVERIFY2(
                colors.blue > 200 && colors.red > 200,
                qPrintable(QStringLiteral("%1 blue, %2 red").arg(colors.blue).arg(colors.red)));
            QCOMPARE(colors.dark, 0);
        } else {
            QCOMPARE(colors.blue + colors.red, 0);
        }
        // Whole: a blank margin at both sides of the window; cut: the word runs
        // over both.
        QCOMPARE(!edges, whole);

        session.xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")});
        QVERIFY(application.waitForExit(scaledWaitMS(15000)));
    }

    // A word never waits for the syllables: with their colours on, the first
    // word after the start is on the screen as soon as without them, and the
    // words are in their colours as soon as the patterns are read.
    void firstWordDoesNotWaitForTheSyllables()
    {
        qint64 untilInk[2] = {};
        for (int colours = 0; colours < 2; ++colours) {
            TXSession session;
            QVERIFY2(session.start(1024, 768), "Xvfb did not start");
            TApplicationUnderTest application(QStringLiteral(TARVENAU_EXECUTABLE));
            const TFramebuffer &screen = session.framebuffer();
            const std::uint32_t serverBackground = screen.pixel(0, 0);
            const QRect geometry = startWith(
                session, application, QStringLiteral("Zwiebel\r\nTomate"),
                "DisplayTimeMS=1000\r\nSyllableColors=" + QByteArray::number(colours) + "\r\n");
            QVERIFY2(geometry.isValid(), application.output().constData());
            const QRect band(geometry.x(), geometry.y() + 25 + 150, 752, 110);
            QVERIFY2(paintedBackground(screen, band, serverBackground),
                     "the window's surface was not painted");
            TColors colors;
            const auto ink = [&] {
                colors = colorsIn(screen, band);
                return colors.dark + colors.blue + colors.red;
            };
            // The first word right after the start.
            QElapsedTimer clock;
            clock.start();
            session.xdotool({QStringLiteral("key"), QStringLiteral("alt+a")});
            QTRY_VERIFY_WITH_TIMEOUT(ink() > 500, scaledWaitMS(10000));
            untilInk[colours] = clock.elapsed();
            if (colours == 1) {
                // The next word, once the first is gone: in its colours.
                QTRY_VERIFY_WITH_TIMEOUT(ink() == 0, scaledWaitMS(5000));
                session.xdotool({QStringLiteral("key"), QStringLiteral("alt+n")});
                QTRY_VERIFY_WITH_TIMEOUT(ink() > 500, scaledWaitMS(5000));
                QVERIFY2(colors.blue > 200 && colors.red > 200 && colors.dark == 0,
                         qPrintable(QStringLiteral("%1 blue, %2 red, %3 dark")
                                        .arg(colors.blue)
                                        .arg(colors.red)
                                        .arg(colors.dark)));
            }
            session.xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")});
            QVERIFY(application.waitForExit(scaledWaitMS(15000)));
        }
        qInfo("first word on the screen after %lld ms in one colour, %lld ms with the colours on",
              untilInk[0], untilInk[1]);
        QVERIFY2(untilInk[1] <= untilInk[0] + scaledWaitMS(300),
                 qPrintable(QStringLiteral("%1 ms with the colours, %2 ms without")
                                .arg(untilInk[1])
                                .arg(untilInk[0])));
    }

    // A fixation mark before the word and a mask after it, each its time, in
    // order, the word between them its display time, in both timings; the
    // record keeps the word's time alone.
    void partsInTheirOrder_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::newRow("counter") << false;
        QTest::newRow("locked") << true;
    }
    void partsInTheirOrder()
    {
        QFETCH(bool, locked);
        qputenv("TARVENAU_FLASH_LOG", "1");
        TXSession session;
        QVERIFY2(session.start(1024, 768), "Xvfb did not start");
        TApplicationUnderTest application(QStringLiteral(TARVENAU_EXECUTABLE));
        constexpr int kMarkMS = 400;
        constexpr int kWordMS = 500;
        constexpr int kMaskMS = 300;
        const QRect geometry =
            startWith(session, application, QStringLiteral("Haus"),
                      "DisplayTimeMS=" + QByteArray::number(kWordMS) +
                          "\r\nFrameLocked=" + (locked ? "1" : "0") +
                          "\r\nFixationMark=1\r\nFixationMarkMS=" + QByteArray::number(kMarkMS) +
                          "\r\nMask=1\r\nMaskMS=" + QByteArray::number(kMaskMS) + "\r\n");
        QVERIFY2(geometry.isValid(), application.output().constData());
        QTest::qWait(scaledWaitMS(1500)); // the refresh period is measured once the window shows

        // The ink in the word's band, sampled every few milliseconds: each part
        // is a run of samples with the same ink, the blank none.
        const QRect band(geometry.x(), geometry.y() + 25 + 150, 752, 110);
        const TFramebuffer &screen = session.framebuffer();
        struct TRun
        {
            int dark = 0;
            qint64 startNs = 0;
            qint64 endNs = 0;
        };
        std::vector<TRun> runs;
        QElapsedTimer clock;
        session.xdotool({QStringLiteral("key"), QStringLiteral("alt+a")});
        clock.start();
        while (clock.elapsed() < 5000) {
            const int dark = colorsIn(screen, band).dark;
            const qint64 now = clock.nsecsElapsed();
            if (runs.empty() || runs.back().dark != dark)
                runs.push_back({dark, now, now});
            runs.back().endNs = now;
            if (dark == 0 && runs.size() > 1 && now - runs.back().startNs > 500'000'000)
                break;
            QTest::qSleep(2);
        }
        // A sample taken while the server copies a frame may see part of it: a
        // run of one sample is such a passage, not a part.
        QString seen;
        std::vector<TRun> stable;
        for (const TRun &run : runs) {
            seen += QStringLiteral("%1 px %2 ms\n")
                        .arg(run.dark)
                        .arg((run.endNs - run.startNs) / 1e6, 0, 'f', 1);
            if (run.endNs > run.startNs)
                stable.push_back(run);
        }
        std::vector<TRun> parts;
        for (const TRun &run : stable)
            if (run.dark > 0)
                parts.push_back(run);
        qInfo("%s", qPrintable(seen));
        QVERIFY2(parts.size() == 3, qPrintable(seen));
        // The mark is a small cross; the mask a row of '#' where the word was.
        QVERIFY2(parts[0].dark < parts[1].dark / 2, qPrintable(seen));
        QVERIFY2(parts[2].dark != parts[1].dark, qPrintable(seen));
        // Each part from its first sample to the next part's (2 ms samples; the
        // times are whole refreshes of Xvfb's 60 Hz, the counter's word a little
        // longer than asked).
        const int expected[] = {kMarkMS, kWordMS, kMaskMS};
        for (int part = 0; part < 3; ++part) {
            const qint64 end =
                part < 2 ? parts[std::size_t(part) + 1].startNs : stable.back().startNs;
            const double ms = (end - parts[std::size_t(part)].startNs) / 1e6;
            qInfo("part %d: %.1f ms", part, ms);
            QVERIFY2(std::abs(ms - expected[part]) < 25,
                     qPrintable(QStringLiteral("part %1: %2 ms, not %3\n")
                                    .arg(part)
                                    .arg(ms, 0, 'f', 1)
                                    .arg(expected[part]) +
                                seen));
        }
        // The record: the word's time alone, whole and confirmed.
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += application.output()).contains("flash word=Haus"),
                                 scaledWaitMS(5000));
        const QByteArray line = output.mid(output.indexOf("flash word=Haus")).split('\n').first();
        const double onscreen =
            line.mid(line.indexOf("onscreen_ms=") + 12).split(' ').first().toDouble();
        QVERIFY2(std::abs(onscreen - kWordMS) < 20 && line.contains(" cut=0") &&
                     !line.contains("confirmed=none"),
                 line.constData());

        session.xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")});
        QVERIFY(application.waitForExit(scaledWaitMS(15000)));
    }
};

QTEST_GUILESS_MAIN(TestPresentation)
#include "tst_e2e_presentation.moc"
