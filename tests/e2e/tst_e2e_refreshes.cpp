#include "TBenchMachine.h"
#include "TFlashProbe.h"
#include "TFrameMonitor.h"
#include "TFrameSeries.h"
#include "TKeySender.h"
#include "TPresentClock.h"
#include "TProgramRun.h"
#include "TSwaySession.h"
#include "TXSession.h"

#include <QtTest>

#include <cmath>
#include <map>
#include <memory>

namespace {

constexpr int kFlashes = 4;
// Flashes left out, at most, per row: those in which the monitor's sample came
// late, or in which Xvfb began a frame off its grid (its blanks come from
// millisecond timers; a real monitor is never late).
constexpr int kMostLeftOut = 3;
constexpr int kTimeoutMs = 3000;
constexpr int kPauseMs = 150;
// The counter timing's on-screen time against the monitor's whole refreshes.
constexpr double kOnscreenToleranceMs = 4;

// A desktop with a simulated monitor on its X server: one sample of the word's
// pixels in the middle of every frame of the server's Present clock.
struct TWatchedDesktop
{
    std::unique_ptr<TDesktop> desktop;
    TPresentClock clock;
    std::unique_ptr<TFlashProbe> probe;
    std::unique_ptr<TFrameMonitor> monitor;
    TKeySender keys;
    std::uint8_t key = 0;
};

// Why a flash is left out, or empty: the monitor's fault or the server's clock's,
// never what the program showed.
QString reasonToLeaveOut(const TFrameFlash &flash)
{
    if (flash.late)
        return QStringLiteral("sample late");
    if (flash.serverLate)
        return QStringLiteral("server off its grid");
    return QString();
}

} // namespace

// How many refreshes of a monitor a flash lasts, on a plain X server and on a
// compositing desktop (sway, the program on its Xwayland), and whether the
// program's own record of each flash says what the screen showed. Both timings
// show the whole number of refreshes nearest to the display time (the counter
// timing on a plain X server too, for the times here: it blanks within the
// refresh after its time, before the monitor's sample), and every flash is
// confirmed by the display, also one of two seconds.
class TestRefreshes : public QObject
{
    Q_OBJECT

private:
    std::map<QString, std::unique_ptr<TWatchedDesktop>> FDesktops;

    // The desktop of that name, started and its monitor calibrated at first use.
    TWatchedDesktop *watched(const QString &name, QString &error)
    {
        if (auto found = FDesktops.find(name); found != FDesktops.end())
            return found->second.get();
        auto watched = std::make_unique<TWatchedDesktop>();
        if (name == QLatin1String("sway")) {
            auto sway = std::make_unique<TSwaySession>();
            if (!sway->start(1280, 1024, error))
                return nullptr;
            watched->desktop = std::move(sway);
        } else {
            auto plain = std::make_unique<TXSession>();
            if (!plain->start(1280, 1024)) {
                error = QStringLiteral("Xvfb did not start");
                return nullptr;
            }
            watched->desktop = std::move(plain);
        }
        const TXSession &screen = watched->desktop->screen();
        if (!watched->clock.open(screen.display(), error) || !watched->clock.learn(1500, error) ||
            !watched->keys.open(screen.display(), error))
            return nullptr;
        watched->key = watched->keys.keycodeOf('a');
        watched->probe = std::make_unique<TFlashProbe>(screen.framebuffer());
        if (!calibrateOnLongFlash(*watched->desktop, QStringLiteral(TARVENAU_EXECUTABLE),
                                  watched->keys, watched->key, *watched->probe, error))
            return nullptr;
        watched->monitor = std::make_unique<TFrameMonitor>(watched->clock, *watched->probe);
        return (FDesktops[name] = std::move(watched)).get();
    }

    // One row's flashes, each followed by the monitor; the table and the faults
    // are added to the report, and clean says whether there were none.
    void runRow(const QString &desktop, bool locked, int requestedMs, QString &report,
                bool &clean)
    {
        QString error;
        TWatchedDesktop *watched = this->watched(desktop, error);
        QVERIFY2(watched, qPrintable(error));

        TProgramRun run(*watched->desktop, QStringLiteral(TARVENAU_EXECUTABLE));
        run.setExtraSettings(locked ? "FrameLocked=1\r\n" : "FrameLocked=0\r\n");
        QVERIFY2(run.start(requestedMs, error), qPrintable(error));
        TFlashProbe &probe = *watched->probe;
        probe.setOrigin(run.geometry().topLeft());
        QVERIFY2(probe.waitUntilBlank(kTimeoutMs), "the surface is not blank before the flashes");

        const double periodMs = watched->clock.periodMs();
        const int expected = framesFor(requestedMs, periodMs);
        std::vector<TFrameFlash> flashes;
        std::vector<TProgramFlash> program;
        std::vector<QString> leftOut;
        QByteArray output;
        int counted = 0;
        // A long flash spans more samples, one of which may come late.
        const int mostLeftOut = requestedMs >= 1000 ? 3 * kMostLeftOut : kMostLeftOut;
        while (counted < kFlashes && int(flashes.size()) - counted <= mostLeftOut) {
            watched->clock.update();
            flashes.push_back(
                watched->monitor->follow([&] { watched->keys.sendAltKey(watched->key); },
                                         requestedMs, kTimeoutMs, kPauseMs));
            const TFrameFlash &flash = flashes.back();
            QVERIFY2(flash.shown, "the word never appeared");
            QVERIFY2(flash.cleared && !flash.cameBack, "the word stayed or came back");
            QVERIFY2(probe.waitUntilBlank(kTimeoutMs), "the word stays on the screen");
            QTRY_VERIFY2_WITH_TIMEOUT((program = parseFlashLog(output += run.output())).size() ==
                                          flashes.size(),
                                      output.constData(), 5000);
            QString reason = reasonToLeaveOut(flash);
            // The counter timing on a plain X server blanks on a timer; a machine
            // that holds the program back makes the word longer. Such a flash is
            // the machine's, as long as the program recorded it as it was shown:
            // left out, with the record checked against the monitor.
            if (reason.isEmpty() && !locked && desktop == QLatin1String("plain") &&
                flash.frames != expected &&
                std::abs(program.back().onscreenMs - flash.frames * periodMs) <=
                    periodMs / 2 + kOnscreenToleranceMs / 2 &&
                std::abs(program.back().onscreenMs - requestedMs) > periodMs / 2)
                reason = QStringLiteral("held back, recorded");
            leftOut.push_back(reason);
            counted += leftOut.back().isEmpty() ? 1 : 0;
        }
        QVERIFY2(run.close(), "the program did not end cleanly");

        QString table = QStringLiteral("N = %1 at %2 ms per refresh\n"
                                       "flash  monitor  program shown  onscreen_ms  confirmed  "
                                       "left out\n")
                            .arg(expected)
                            .arg(periodMs, 0, 'f', 3);
        QStringList faults;
        for (std::size_t i = 0; i < flashes.size(); ++i) {
            const TFrameFlash &flash = flashes[i];
            const TProgramFlash &said = program[i];
            table += QStringLiteral("%1  %2  %3  %4  %5  %6\n")
                         .arg(i, 5)
                         .arg(flash.frames, 7)
                         .arg(said.shown, 13)
                         .arg(said.onscreenMs, 11, 'f', 1)
                         .arg(said.confirmedBy, 9)
                         .arg(leftOut[i]);
            if (!leftOut[i].isEmpty())
                continue;
            if (said.locked != locked)
                faults << QStringLiteral("flash %1 used the other timing").arg(i);
            if (said.confirmedBy.isEmpty() || said.confirmedBy == QLatin1String("none"))
                faults << QStringLiteral("flash %1 is not confirmed").arg(i);
            if (said.cutShort)
                faults << QStringLiteral("flash %1 is recorded as cut short").arg(i);
            // The program shows the refreshes it planned. On sway it plans a long
            // word with the period it measured from Xwayland's clock, which may be
            // off by enough to make 2,000 ms a refresh or two more or less than
            // the monitor's 120: there the plan may differ by that much, and the
            // screen and the record must still follow it.
            const int planned = said.planned > 0 ? said.planned : expected;
            const bool planTolerated =
                planned == expected || (desktop == QLatin1String("sway") && requestedMs >= 1000 &&
                                        std::abs(planned - expected) <= 3);
            if (!planTolerated)
                faults << QStringLiteral("flash %1: planned %2 refreshes, not %3")
                              .arg(i)
                              .arg(planned)
                              .arg(expected);
            if (flash.frames != planned)
                faults << QStringLiteral("flash %1: %2 refreshes, not %3")
                              .arg(i)
                              .arg(flash.frames)
                              .arg(planned);
            // The lock and the counter timing through a compositor count the
            // refreshes as the server reports them; the counter timing on a plain X
            // server has its milliseconds, checked below.
            const bool countsRefreshes = locked || desktop == QLatin1String("sway");
            if (countsRefreshes && said.shown != flash.frames)
                faults << QStringLiteral(
                              "flash %1: the program says %2 refreshes, the monitor saw %3")
                              .arg(i)
                              .arg(said.shown)
                              .arg(flash.frames);
            // The refreshes' milliseconds are the difference of the server's report
            // times, which Xvfb's and Xwayland's timers let jitter by a few
            // milliseconds around the refreshes. On a plain X server the counter
            // timing's blank comes between two refreshes: the monitor, sampling in
            // the middle of each, places it within half a refresh either side.
            const double seenMs = flash.frames * periodMs;
            const double tolerance =
                countsRefreshes ? kOnscreenToleranceMs : periodMs / 2 + kOnscreenToleranceMs / 2;
            if (!locked && std::abs(said.onscreenMs - seenMs) > tolerance)
                faults << QStringLiteral("flash %1: the program says %2 ms on the screen, the "
                                         "monitor saw %3 refreshes, %4 ms")
                              .arg(i)
                              .arg(said.onscreenMs, 0, 'f', 1)
                              .arg(flash.frames)
                              .arg(seenMs, 0, 'f', 1);
        }
        qInfo("%s", qPrintable(table));
        if (counted < kFlashes)
            faults << QStringLiteral("the monitor's samples or the server came late in too many "
                                     "flashes");
        report += table + faults.join(QLatin1Char('\n')) + QLatin1Char('\n');
        clean = faults.isEmpty();
    }

private slots:
    void initTestCase()
    {
        // The program reports each flash on its error output.
        qputenv("TARVENAU_FLASH_LOG", "1");
        // The monitor must sample on time: above the program and the servers.
        qInfo("monitor: %s", qPrintable(raiseProbePriority()));
    }

    void cleanupTestCase() { FDesktops.clear(); }

    void wholeRefreshes_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<int>("requestedMs");
        for (const char *desktop : {"plain", "sway"})
            for (const bool locked : {false, true})
                for (const int ms : {35, 100, 250, 2000})
                    QTest::addRow("%s, %s, %d ms", desktop, locked ? "locked" : "counter", ms)
                        << QString::fromLatin1(desktop) << locked << ms;
    }
    void wholeRefreshes()
    {
        QFETCH(QString, desktop);
        QFETCH(bool, locked);
        QFETCH(int, requestedMs);
        QString error;
        if (desktop == QLatin1String("sway") && !TSwaySession::available(error))
            QSKIP(qPrintable(QStringLiteral("no compositing desktop here: ") + error));
        // A compositor now and then puts a frame on its output a refresh after the
        // one it reported for it (seen on a busy machine, once in a series): a row
        // with a fault is run once more, and the second decides. A fault of the
        // program's own comes again.
        QString report;
        bool clean = false;
        for (int attempt = 0; attempt < 2 && !clean && !QTest::currentTestFailed(); ++attempt)
            runRow(desktop, locked, requestedMs, report, clean);
        QVERIFY2(clean, qPrintable(report));
    }
};

QTEST_GUILESS_MAIN(TestRefreshes)
#include "tst_e2e_refreshes.moc"
