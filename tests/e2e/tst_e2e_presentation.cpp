#include "TXSession.h"

#include <QFile>
#include <QtTest>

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
        const QString path = application.folder() + QStringLiteral("/liste.txt");
        QFile list(path);
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write(word.toUtf8() + "\r\n");
        list.close();
        QVERIFY(application.writeSettings("[LastSettings]\r\nDisplayTimeMS=6000\r\n" + settings +
                                          "WordList=" + path.toUtf8() + "\r\n"));
        QVERIFY(application.start(session));
        const QString window = session.waitForWindow(QStringLiteral("Tarvenau | Velmora"));
        QVERIFY2(!window.isEmpty(), application.output().constData());
        QRect geometry;
        QTRY_VERIFY_WITH_TIMEOUT((geometry = session.windowGeometry(window)).width() == 752, 10000);
        session.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});

        // The surface's whole width, in the band the centred word lies in.
        const QRect band(geometry.x(), geometry.y() + 25 + 150, 752, 110);
        const TFramebuffer &screen = session.framebuffer();
        const std::uint32_t background = screen.pixel(band.center().x(), band.top());
        // Reading the patterns takes a few seconds; the word waits for them once.
        session.xdotool({QStringLiteral("key"), QStringLiteral("alt+a")});
        TColors colors;
        QTRY_VERIFY_WITH_TIMEOUT(
            (colors = colorsIn(screen, band)).dark + colors.blue + colors.red > 500, 10000);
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
        QVERIFY(application.waitForExit(15000));
    }
};

QTEST_GUILESS_MAIN(TestPresentation)
#include "tst_e2e_presentation.moc"
