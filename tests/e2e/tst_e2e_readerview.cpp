#include "TBenchMachine.h"
#include "TFlashProbe.h"
#include "TFrameMonitor.h"
#include "TFrameSeries.h"
#include "TKeySender.h"
#include "TPresentClock.h"
#include "TProgramRun.h"
#include "TSwaySession.h"

#include <QtTest>

#include <memory>

namespace {

// Each output of the desktop.
constexpr int kWidth = 1280;
constexpr int kHeight = 1024;
constexpr int kTimeoutMs = 3000;
// How long a window may take to close and the screens to be repainted.
constexpr int kWindowTimeoutMs = 10000;
constexpr int kPauseMs = 150;
constexpr int kLongPauseMs = 3000;
constexpr int kFlashes = 4;
// Flashes left out, at most, per row: those in which the monitor's sample came
// late or Xvfb began a frame off its grid.
constexpr int kMostLeftOut = 3;

// The reader's screen: sway's first output, at the left of Xvfb's frame buffer;
// the program starts on the second, where the pointer is.
const QRect kReaderScreen(0, 0, kWidth, kHeight);

} // namespace

// The reader's view on a desktop with two screens (sway with two outputs inside
// Xvfb, both shown at Xvfb's refreshes): it opens full screen on the screen
// without the main window and takes the keys; both timings show the refreshes of
// the display time there, with the record agreeing; the console shows no word
// while it is flashed, only afterwards, with its mark.
class TestReaderView : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TSwaySession> FDesktop;
    TPresentClock FClock;
    TKeySender FKeys;
    std::uint8_t FKeyA = 0;
    std::unique_ptr<TFlashProbe> FProbe;
    std::unique_ptr<TFrameMonitor> FMonitor;

    void key(const QString &name) const
    {
        FDesktop->screen().xdotool({QStringLiteral("key"), name});
    }
    const TFramebuffer &framebuffer() const { return FDesktop->screen().framebuffer(); }
    // Starts the program on the second screen and opens the view with F11.
    bool startWithView(TProgramRun &run, int displayTimeMs, QString &error)
    {
        if (!run.start(displayTimeMs, error))
            return false;
        if (!kReaderScreen.intersected(run.geometry()).isEmpty()) {
            error = QStringLiteral("the main window is on the reader's screen");
            return false;
        }
        return run.openReaderView(kReaderScreen, error);
    }

    // One series of flashes in the view, the first right after it opened, each
    // followed by the monitor and the blank watched for pauseMs; its table and
    // faults are added to the report, and clean says whether there were none.
    void runSeries(bool locked, int requestedMs, int pauseMs, QString &report, bool &clean)
    {
        QString error;
        TProgramRun run(*FDesktop, QStringLiteral(TARVENAU_EXECUTABLE));
        run.setExtraSettings(locked ? "FrameLocked=1\r\n" : "FrameLocked=0\r\n");
        QVERIFY2(startWithView(run, requestedMs, error), qPrintable(error));
        const QRect console = run.surface();
        QVERIFY(FProbe->waitUntilBlank(kTimeoutMs));
        QByteArray output;
        const double periodMs = FClock.periodMs();
        const int expected = framesFor(requestedMs, periodMs);
        std::vector<TFrameFlash> flashes;
        std::vector<TProgramFlash> program;
        QStringList faults;
        QString table = QStringLiteral("N = %1 at %2 ms per refresh\n"
                                       "flash  monitor  program shown  onscreen_ms  left out\n")
                            .arg(expected)
                            .arg(periodMs, 0, 'f', 3);
        int counted = 0;
        while (counted < kFlashes && int(flashes.size()) - counted <= kMostLeftOut) {
            FClock.update();
            flashes.push_back(FMonitor->follow([this] { FKeys.sendAltKey(FKeyA); }, requestedMs,
                                               kTimeoutMs, pauseMs));
            const TFrameFlash &flash = flashes.back();
            QVERIFY2(flash.shown, "the word never appeared in the view");
            QVERIFY2(flash.cleared && !flash.cameBack, "the word stayed or came back");
            QVERIFY(FProbe->waitUntilBlank(kTimeoutMs));
            QTRY_VERIFY2_WITH_TIMEOUT((program = parseFlashLog(output += run.output())).size() ==
                                          flashes.size(),
                                      output.constData(), 5000);
            const TProgramFlash &said = program.back();
            const bool leftOut = flash.late || flash.serverLate;
            table += QStringLiteral("%1  %2  %3  %4  %5\n")
                         .arg(flashes.size() - 1, 5)
                         .arg(flash.frames, 7)
                         .arg(said.shown, 13)
                         .arg(said.onscreenMs, 11, 'f', 1)
                         .arg(leftOut ? QStringLiteral("yes") : QString());
            if (leftOut)
                continue;
            ++counted;
            const int index = int(flashes.size()) - 1;
            if (said.locked != locked)
                faults << QStringLiteral("flash %1 used the other timing").arg(index);
            if (said.cutShort || said.confirmedBy != QLatin1String("screen"))
                faults << QStringLiteral("flash %1 is cut short or not confirmed by the screen")
                              .arg(index);
            if (said.planned != expected || flash.frames != expected)
                faults << QStringLiteral("flash %1: planned %2, shown %3 refreshes, not %4")
                              .arg(index)
                              .arg(said.planned)
                              .arg(flash.frames)
                              .arg(expected);
            if (said.shown != flash.frames)
                faults << QStringLiteral("flash %1: the program says %2 refreshes, the monitor "
                                         "saw %3")
                              .arg(index)
                              .arg(said.shown)
                              .arg(flash.frames);
        }
        // The console shows the last word now, and never flashed it: it is the
        // only word there, still.
        QVERIFY(framebuffer().darkPixels(console) > 0);
        QVERIFY(run.close());
        qInfo("%s", qPrintable(table));
        if (counted < kFlashes)
            faults << QStringLiteral("too many flashes left out");
        report += table + faults.join(QLatin1Char('\n')) + QLatin1Char('\n');
        clean = faults.isEmpty();
    }

private slots:
    void initTestCase()
    {
        QString error;
        if (!TSwaySession::available(error))
            QSKIP(qPrintable(QStringLiteral("no compositing desktop here: ") + error));
        qputenv("TARVENAU_FLASH_LOG", "1");
        qInfo("monitor: %s", qPrintable(raiseProbePriority()));
        FDesktop = std::make_unique<TSwaySession>();
        QVERIFY2(FDesktop->start(kWidth, kHeight, error, 2), qPrintable(error));
        const QString display = FDesktop->screen().display();
        QVERIFY2(FClock.open(display, error) && FClock.learn(1500, error) &&
                     FKeys.open(display, error),
                 qPrintable(error));
        FKeyA = FKeys.keycodeOf('a');
        // The probe's samples from a long word in the view.
        FProbe = std::make_unique<TFlashProbe>(framebuffer());
        QVERIFY2(calibrateOnLongFlash(*FDesktop, QStringLiteral(TARVENAU_EXECUTABLE), FKeys, FKeyA,
                                      *FProbe, error, kReaderScreen),
                 qPrintable(error));
        FMonitor = std::make_unique<TFrameMonitor>(FClock, *FProbe);
    }
    void cleanupTestCase()
    {
        FMonitor.reset();
        FDesktop.reset();
    }

    // Alt+A, R, Alt+N, Alt+Z and Esc reach the view; the console shows the word
    // only once its flash has ended, and then its mark.
    void keysAndTheConsole()
    {
        QString error;
        TProgramRun run(*FDesktop, QStringLiteral(TARVENAU_EXECUTABLE));
        QVERIFY2(startWithView(run, 1000, error), qPrintable(error));
        const QRect console = run.surface();
        QCOMPARE(framebuffer().darkPixels(console), 0);
        QByteArray output;
        FKeys.sendAltKey(FKeyA);
        QTRY_VERIFY_WITH_TIMEOUT(FProbe->wordVisible(), kTimeoutMs);
        QCOMPARE(framebuffer().darkPixels(console), 0);
        QVERIFY(FProbe->waitUntilBlank(kTimeoutMs));
        QTRY_VERIFY_WITH_TIMEOUT(framebuffer().darkPixels(console) > 0, kTimeoutMs);
        // The mark comes beneath the word.
        const int inkBefore = framebuffer().countOtherThan(console, 0xFFFFFF);
        key(QStringLiteral("r"));
        QTRY_VERIFY_WITH_TIMEOUT(framebuffer().countOtherThan(console, 0xFFFFFF) > inkBefore + 20,
                                 kTimeoutMs);
        // On and back: a flash each, in the view.
        for (const char *next : {"alt+n", "alt+z"}) {
            key(QLatin1String(next));
            QTRY_VERIFY_WITH_TIMEOUT(FProbe->wordVisible(), kTimeoutMs);
            QVERIFY(FProbe->waitUntilBlank(kTimeoutMs));
        }
        QTRY_COMPARE_WITH_TIMEOUT(int(parseFlashLog(output += run.output()).size()), 3, 5000);
        // Esc ends the view: its screen shows it no more, the next word comes on
        // the main window.
        key(QStringLiteral("Escape"));
        // Closing the view and repainting both screens: seconds when the other
        // core is busy with another test.
        QTRY_VERIFY_WITH_TIMEOUT(framebuffer().countOf(kReaderScreen, 0xFFFFFF) < kWidth * kHeight,
                                 kWindowTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(framebuffer().darkPixels(console), 0, kWindowTimeoutMs);
        FKeys.sendAltKey(FKeyA);
        QTRY_VERIFY_WITH_TIMEOUT(framebuffer().darkPixels(console) > 0, kTimeoutMs);
        QVERIFY(run.close());
    }

    // A pause of seconds between words, as in therapy, lets a compositor stop
    // drawing a window in which nothing changes; the word after it must still
    // come with the refresh reported for it.
    void refreshesInTheView_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<int>("requestedMs");
        QTest::addColumn<int>("pauseMs");
        for (const bool locked : {false, true}) {
            const char *timing = locked ? "locked" : "counter";
            for (const int ms : {35, 250})
                QTest::addRow("%s, %d ms", timing, ms) << locked << ms << kPauseMs;
            QTest::addRow("%s, 250 ms after pauses of %d s", timing, kLongPauseMs / 1000)
                << locked << 250 << kLongPauseMs;
        }
    }
    void refreshesInTheView()
    {
        QFETCH(bool, locked);
        QFETCH(int, requestedMs);
        QFETCH(int, pauseMs);
        // sway itself now and then puts a frame on its output a refresh after the
        // one Xwayland reported for it (seen on a busy machine, once in a series,
        // in both timings alike): a series with a fault is run once more, and the
        // second decides. A fault of the program's own comes again.
        QString report;
        bool clean = false;
        for (int attempt = 0; attempt < 2 && !clean && !QTest::currentTestFailed(); ++attempt)
            runSeries(locked, requestedMs, pauseMs, report, clean);
        QVERIFY2(clean, qPrintable(report));
    }
};

QTEST_GUILESS_MAIN(TestReaderView)
#include "tst_e2e_readerview.moc"
