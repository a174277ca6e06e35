// How many refreshes of a monitor each word flash lasts. The real program runs
// under a private Xvfb, and on a compositing desktop (sway inside such an Xvfb,
// the program on its Xwayland), once with the counter timing and once locked to
// the refresh; a simulated monitor takes one sample of the word's pixels in the
// middle of every frame of the Xvfb's Present clock and counts the frames that
// showed the word, beside the frames the program itself counted.
// --self-test measures a minimal Present client instead, whose frames are known.

#include "TBenchMachine.h"
#include "TCpuLoad.h"
#include "TFlashProbe.h"
#include "TFrameMonitor.h"
#include "TFrameReport.h"
#include "TFrameSeries.h"
#include "TKeySender.h"
#include "TOtherLoad.h"
#include "TPartsSeries.h"
#include "TPresentClient.h"
#include "TPresentClock.h"
#include "TProgramRun.h"
#include "TRealtimeKitSession.h"
#include "TSwaySession.h"
#include "TXSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <unistd.h>

namespace {

// The defaults hold for what the command line leaves out. parseOptions() checks the lists and may
// narrow them; TBenchmark keeps a reference, so the object has to outlive it.
struct TOptions
{
    QString program;
    QStringList desktops{QStringLiteral("plain"), QStringLiteral("sway"), QStringLiteral("reader")};
    std::vector<int> times{35, 50, 100, 250, 1000};
    int flashes = 30;
    QStringList loads{QStringLiteral("idle"), QStringLiteral("loaded")};
    QStringList timings{QStringLiteral("counter"), QStringLiteral("locked")};
    // Whom the program runs as in the locked rows: an ordinary user with and
    // without RealtimeKit, and root (not on sway, which runs as the user).
    QStringList runs{QStringLiteral("user+rtkit"), QStringLiteral("user"), QStringLiteral("root")};
    // Blank time after each flash in which the word must not come back.
    int pauseMs = 150;
    // Longest wait for a quiet machine before a series, in seconds. It is read without the check
    // for a positive number, so 0 is accepted.
    int quietWaitS = 120;
    // Not settable from the command line. At 60 Hz it spans about 120 frames, well above the least
    // number the clock needs.
    int learnMs = 2000;
    QString csv;
    // Frame counts the self-test presents, instead of the program's times.
    std::vector<int> selfTestFrames{1, 2, 3, 6, 15};
    bool selfTest = false;
    // Flashes with the fixation mark and the mask, each part's frames counted.
    bool parts = false;
    // Both times go into the program's settings, and into the expected frames of their parts.
    int markMs = 500;
    int maskMs = 100;
};

// Longest wait for a flash, for a blank surface, or for the server's completion events.
constexpr int kTimeoutMs = 3000;
// Each screen of the desktops.
constexpr int kWidth = 1280;
// readerScreen() relies on the first output having this size and lying at the origin.
constexpr int kHeight = 1024;

// Thrown by fail() and caught in main(), so that the X servers, sway and the
// program are ended on the way out.
struct TFailure
{
    QString message;
};

[[noreturn]] void fail(const QString &message)
{
    throw TFailure{message};
}

// Reads a comma-separated list such as "35,50". An empty item, as in "35,,50" or an empty string,
// fails like 0 does, so the result has at least one entry and callers may take front().
std::vector<int> numbers(const QString &list)
{
    std::vector<int> result;
    for (const QString &item : list.split(QLatin1Char(','))) {
        bool ok = false;
        result.push_back(item.toInt(&ok));
        if (!ok || result.back() <= 0)
            fail(QStringLiteral("not a positive number: %1").arg(item));
    }
    return result;
}

TOptions parseOptions(const QStringList &arguments)
{
    TOptions options;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &name = arguments.at(i);
        // The two switches without a value are handled before the test that a value follows, so
        // they may stand last.
        if (name == QLatin1String("--parts")) {
            options.parts = true;
            continue;
        }
        if (name == QLatin1String("--self-test")) {
            options.selfTest = true;
            continue;
        }
        if (i + 1 >= arguments.size())
            fail(QStringLiteral("%1 needs a value").arg(name));
        // Moves past the value too, so that the loop does not read it as the next option. An
        // option given twice keeps its last value.
        const QString value = arguments.at(++i);
        if (name == QLatin1String("--program"))
            options.program = value;
        else if (name == QLatin1String("--times"))
            options.times = numbers(value);
        else if (name == QLatin1String("--flashes"))
            options.flashes = numbers(value).front();
        else if (name == QLatin1String("--desktops"))
            options.desktops = value.split(QLatin1Char(','));
        else if (name == QLatin1String("--loads"))
            options.loads = value.split(QLatin1Char(','));
        else if (name == QLatin1String("--runs"))
            options.runs = value.split(QLatin1Char(','));
        else if (name == QLatin1String("--timings"))
            options.timings = value.split(QLatin1Char(','));
        else if (name == QLatin1String("--frames"))
            options.selfTestFrames = numbers(value);
        else if (name == QLatin1String("--pause"))
            options.pauseMs = numbers(value).front();
        else if (name == QLatin1String("--quiet-wait"))
            options.quietWaitS = value.toInt();
        else if (name == QLatin1String("--mark-ms"))
            options.markMs = numbers(value).front();
        else if (name == QLatin1String("--mask-ms"))
            options.maskMs = numbers(value).front();
        else if (name == QLatin1String("--csv"))
            options.csv = value;
        else
            fail(QStringLiteral("unknown option %1").arg(name));
    }
    // The lists are checked after the loop, once their final values stand. The self-test replaces
    // the desktops after this check, so an unknown name is refused there as well.
    for (const QString &desktop : options.desktops)
        if (desktop != QLatin1String("plain") && desktop != QLatin1String("sway") &&
            desktop != QLatin1String("reader"))
            fail(QStringLiteral("unknown desktop %1 (plain, sway or reader)").arg(desktop));
    // The self-test's client is a plain X client of the outer server.
    if (options.selfTest)
        options.desktops = QStringList{QStringLiteral("plain")};
    for (const QString &load : options.loads)
        if (load != QLatin1String("idle") && load != QLatin1String("loaded"))
            fail(QStringLiteral("unknown load %1 (idle or loaded)").arg(load));
    for (const QString &run : options.runs)
        if (run != QLatin1String("user+rtkit") && run != QLatin1String("user") &&
            run != QLatin1String("root"))
            fail(QStringLiteral("unknown run %1 (user+rtkit, user or root)").arg(run));
    // Running the program as somebody else takes root. Without it the list shrinks to one entry,
    // for which startProgram() passes no user name.
    if (::geteuid() != 0)
        options.runs = QStringList{QStringLiteral("root")};
    for (const QString &timing : options.timings)
        if (timing != QLatin1String("counter") && timing != QLatin1String("locked"))
            fail(QStringLiteral("unknown timing %1 (counter or locked)").arg(timing));
    if (options.program.isEmpty() && !options.selfTest)
        fail(QStringLiteral(
            "usage: frame_benchmark --program PATH [--desktops plain,sway,reader] "
            "[--times 35,50,...] [--flashes N] [--loads idle,loaded] "
            "[--timings counter,locked] [--runs user+rtkit,user,root] [--quiet-wait S] "
            "[--pause MS] [--csv FILE] [--parts [--mark-ms 500] [--mask-ms 100]]\n"
            "       frame_benchmark --self-test [--frames 1,2,3,...] "
            "[--flashes N] [--loads idle,loaded]"));
    return options;
}

// Measures series on one desktop with one probe, one monitor and one key sender. For the program,
// openKeys() comes first, then calibrateOnProgram(), then any number of measurements; selfTest()
// calibrates on its own client and needs neither. Options, desktop and clock are held by reference
// and have to outlive the object.
class TBenchmark
{
public:
    TBenchmark(const TOptions &options, const QString &desktopName, const TDesktop &desktop,
               TPresentClock &clock, const QString &realtimeKitBus)
        : FOptions(options), FDesktopName(desktopName), FDesktop(desktop), FClock(clock),
          FProbe(desktop.screen().framebuffer()), FMonitor(clock, FProbe),
          FRealtimeKitBus(realtimeKitBus)
    {
    }

    void openKeys()
    {
        QString error;
        if (!FKeys.open(FDesktop.screen().display(), error))
            fail(error);
        // Keycodes depend on the server's keyboard map, so this one is looked up on the display
        // just opened.
        FKey = FKeys.keycodeOf('a');
    }

    // Finds the sample pixels from a long flash of the program's word.
    void calibrateOnProgram()
    {
        // readerScreen() is empty on the desktops with one screen; on the reader desktop it names
        // the screen the word appears on.
        QString error;
        if (!calibrateOnLongFlash(FDesktop, FOptions.program, FKeys, FKey, FProbe, error,
                                  readerScreen()))
            fail(error);
    }

    static QByteArray timingLine(const QString &timing)
    {
        // The line ends in CR LF, so that measureParts() can append further settings to it.
        return timing == QLatin1String("locked") ? "FrameLocked=1\r\n" : "FrameLocked=0\r\n";
    }

    // Starts the program as runAs (empty: as the benchmark's own user, or the one
    // the desktop needs) with the settings lines, in the reader's view on the
    // desktop with two screens.
    void startProgram(TProgramRun &run, const QString &runAs, const QByteArray &settings,
                      int requestedMs)
    {
        // "root" gives an empty user name, the other two give nobody. The two nobody runs differ
        // in the bus alone: "user+rtkit" gets the RealtimeKit session's address, "user" the one
        // for a missing bus.
        if (!runAs.isEmpty())
            run.runAs(runAs == QLatin1String("root") ? QString() : QStringLiteral("nobody"),
                      runAs == QLatin1String("user+rtkit") ? FRealtimeKitBus
                                                           : TPrivateBus::missingAddress());
        // The settings have to be in place before start(), which launches the program.
        run.setExtraSettings(settings);
        QString error;
        if (!run.start(requestedMs, error))
            fail(error);
        // The reader's view is opened from the running program, hence after start().
        if (!readerScreen().isEmpty() && !run.openReaderView(readerScreen(), error))
            fail(error);
    }

    // Runs the program once for the whole series: wait for quiet, start, flash, close, then read
    // its log. A failure to start or a surface that is not blank ends the benchmark through
    // fail(), while an unclean end is only reported.
    TFrameSeries measureProgram(const QString &load, const QString &timing, int requestedMs,
                                const QString &runAs = QString())
    {
        // Waits before the program starts, so that its own start is not taken for foreign load.
        waitForQuietMachine(FOptions.quietWaitS);
        TFrameSeries series = newSeries(load, timing, requestedMs);
        series.runAs = runAs;
        TOtherLoad otherLoad;
        otherLoad.start();
        TProgramRun run(FDesktop, FOptions.program);
        startProgram(run, runAs, timingLine(timing), requestedMs);
        // Every series starts a new process with a window of its own, so the probe's origin is set
        // again. In the reader's view it is the corner of the screen, not of the main window.
        FProbe.setOrigin(readerScreen().isEmpty() ? run.geometry().topLeft()
                                                  : readerScreen().topLeft());
        // The monitor looks for the word's appearance, so nothing may show before the first key.
        if (!FProbe.waitUntilBlank(kTimeoutMs))
            fail(QStringLiteral("the surface is not blank before the first flash"));
        // Starting the program took a while, in which the clock was not updated.
        FClock.update();
        // The readings enclose the flashes and the pauses between them, but neither the program's
        // start nor its end.
        const double cpuBefore = cpuSecondsOf(run.processId());
        follow(series, [this] { FKeys.sendAltKey(FKey); });
        const double cpuAfter = cpuSecondsOf(run.processId());
        // A negative reading means unknown and leaves the field at -1.
        if (cpuBefore >= 0 && cpuAfter >= cpuBefore)
            series.programCpuSeconds = cpuAfter - cpuBefore;
        series.otherLoad = otherLoad.stop();
        if (!run.close())
            progress(QStringLiteral("  the program did not end cleanly"));
        // Parsed after close(), so that the line of the last flash is among the output.
        series.program = parseFlashLog(run.output());
        return series;
    }

    // A series with the fixation mark and the mask on: each part's refreshes.
    TPartsSeries measureParts(const QString &load, const QString &timing, int requestedMs,
                              const QString &runAs)
    {
        waitForQuietMachine(FOptions.quietWaitS);
        TPartsSeries series;
        series.desktop = FDesktopName;
        series.load = load;
        series.timing = timing;
        series.requestedMs = requestedMs;
        // In the order mark, word, mask, on which agreeing() and the table rely. At 16.67 ms per
        // frame, 500, 35 and 100 ms become 30, 2 and 6 frames.
        series.expected = {framesFor(FOptions.markMs, FClock.periodMs()),
                           framesFor(requestedMs, FClock.periodMs()),
                           framesFor(FOptions.maskMs, FClock.periodMs())};
        TProgramRun run(FDesktop, FOptions.program);
        startProgram(run, runAs,
                     timingLine(timing) +
                         "FixationMark=1\r\nFixationMarkMS=" + QByteArray::number(FOptions.markMs) +
                         "\r\nMask=1\r\nMaskMS=" + QByteArray::number(FOptions.maskMs) + "\r\n",
                     requestedMs);
        // The area searched for the parts: the program's surface, or the whole first screen in the
        // reader's view.
        const QRect band = readerScreen().isEmpty() ? run.surface() : readerScreen();
        const TFramebuffer &screen = FDesktop.screen().framebuffer();
        // The refresh period is measured once the window shows.
        QThread::msleep(1500);
        for (int i = 0; i < FOptions.flashes && !stopRequested; ++i) {
            FClock.update();
            // The key is sent from inside followParts(), through the callback, so that the monitor
            // is in charge of when the flash starts.
            series.flashes.push_back(FMonitor.followParts(
                [this] { FKeys.sendAltKey(FKey); }, screen, band, kTimeoutMs, FOptions.pauseMs));
            // The incomplete flash stays in the list as its last entry. Going on would risk mixing
            // its remains with the next flash.
            if (!series.flashes.back().complete) {
                progress(QStringLiteral("  the flash did not end as one; series ended"));
                break;
            }
        }
        if (!run.close())
            progress(QStringLiteral("  the program did not end cleanly"));
        series.program = parseFlashLog(run.output());
        return series;
    }

    // On the desktop with two screens the word is flashed in the reader's view,
    // on the first screen; the main window opens on the second.
    QRect readerScreen() const
    {
        // An empty rectangle tells the callers that the word is in the program's own window.
        return FDesktopName == QLatin1String("reader") ? QRect(0, 0, kWidth, kHeight) : QRect();
    }

    // The yardstick: a client whose flashes last a known number of frames.
    std::vector<TFrameSeries> selfTest(const QString &load)
    {
        // The block has to stand on the screen while the probe calibrates on it, and has to be
        // gone before the first flash.
        TPresentClient client;
        QString error;
        if (!client.open(FDesktop.screen().display(), error))
            fail(error);
        client.show(true);
        // The block is presented at the next frame; 200 ms are about 12 frames at 60 Hz.
        QThread::msleep(200);
        if (!FProbe.calibrate(client.geometry(), client.geometry().topLeft(), error))
            fail(QStringLiteral("calibration: ") + error);
        client.show(false);
        if (!FProbe.waitUntilBlank(kTimeoutMs))
            fail(QStringLiteral("the block did not go"));
        std::vector<TFrameSeries> result;
        for (const int frames : FOptions.selfTestFrames) {
            if (stopRequested)
                break;
            progress(QStringLiteral("%1, %2 frames ...").arg(load).arg(frames));
            // Turns the frames into a time, from which expectedFrames() gets them back: 3 frames
            // at 16.67 ms are stored as 50 ms, and 50 / 16.67 rounds to 3.
            TFrameSeries series = newSeries(load, QStringLiteral("present"),
                                            int(std::lround(frames * FClock.periodMs())));
            TOtherLoad otherLoad;
            otherLoad.start();
            FClock.update();
            // The running frame is worked out when the monitor calls the trigger. Taken any
            // earlier, the target frames could have passed by then.
            follow(
                series, [&] { client.flash(FClock.frameAt(monotonicNs()), frames); },
                [&] {
                    // Asked after each flash, while its serials are still the latest. A flash the
                    // server did not complete properly is recorded as -1.
                    const int reported = client.lastFlashFrames(kTimeoutMs);
                    TProgramFlash said;
                    said.locked = true;
                    said.planned = frames;
                    said.shown = reported;
                    series.program.push_back(said);
                });
            series.otherLoad = otherLoad.stop();
            result.push_back(series);
        }
        return result;
    }

private:
    // The period is copied because the clock goes on refining it; each series keeps the value it
    // began with.
    TFrameSeries newSeries(const QString &load, const QString &timing, int requestedMs) const
    {
        TFrameSeries series;
        series.desktop = FDesktopName;
        series.load = load;
        series.timing = timing;
        series.requestedMs = requestedMs;
        series.periodMs = FClock.periodMs();
        return series;
    }

    // Appends up to the asked number of flashes to the series. afterEach runs once per flash, also
    // for the one that ends the series, so what it appends has the same index as the flash.
    void follow(TFrameSeries &series, const std::function<void()> &trigger,
                const std::function<void()> &afterEach = {})
    {
        for (int i = 0; i < FOptions.flashes && !stopRequested; ++i) {
            series.flashes.push_back(
                FMonitor.follow(trigger, series.requestedMs, kTimeoutMs, FOptions.pauseMs));
            if (afterEach)
                afterEach();
            // A word that stays would spoil every following flash, so the series ends here with
            // what it has. A wait cut short by a stop request is not reported as such a case.
            if (!FProbe.waitUntilBlank(kTimeoutMs) && !stopRequested) {
                progress(QStringLiteral("  the word stays on the screen; series ended"));
                break;
            }
        }
    }

    const TOptions &FOptions;
    const QString FDesktopName;
    const TDesktop &FDesktop;
    TPresentClock &FClock;
    // Members are built in the order of declaration, and the monitor's constructor takes the
    // probe, so the probe has to stand first.
    TFlashProbe FProbe;
    TFrameMonitor FMonitor;
    TKeySender FKeys;
    std::uint8_t FKey = 0;
    QString FRealtimeKitBus;
};

// The runs of the locked rows on a desktop: sway runs the program as its own
// user, never as root.
QStringList runsOn(const QString &desktop, QStringList runs)
{
    // Without root privileges the list holds just "root", which has to stay, or the locked timing
    // would have no rows.
    if (desktop != QLatin1String("plain") && ::geteuid() == 0)
        runs.removeAll(QStringLiteral("root"));
    return runs;
}

} // namespace

// Goes through desktops, loads, timings, users and times, gathers all series and prints them at
// the end. Returns 1 if the self-test misses its target, otherwise 0; other failures leave through
// fail().
int run(const TOptions &options)
{
    // The handlers just set a flag. The loops check it and end, and the results gathered so far
    // are still printed.
    std::signal(SIGINT, [](int) { stopRequested = 1; });
    std::signal(SIGTERM, [](int) { stopRequested = 1; });
    const QString priority = raiseProbePriority();
    const QString machine = machineDescription();
    QStringList clocks;
    std::vector<TFrameSeries> all;
    std::vector<TPartsSeries> partsSeries;
    // The system's RealtimeKit service on a private bus, for the program as nobody.
    QStringList runs = options.runs;
    // Lives outside the loop, so that one session serves all desktops.
    TRealtimeKitSession realtimeKit;
    QString realtimeKitError;
    // The session is started only if a locked row will use it; the conditions are evaluated from
    // left to right. If it does not start, its rows are dropped and the rest still runs.
    if (!options.selfTest && options.timings.contains(QLatin1String("locked")) &&
        runs.contains(QLatin1String("user+rtkit")) &&
        !realtimeKit.start(QStringLiteral("nobody"), realtimeKitError)) {
        progress(QStringLiteral("RealtimeKit cannot run here (%1); its rows are left out")
                     .arg(realtimeKitError));
        runs.removeAll(QStringLiteral("user+rtkit"));
    }
    for (const QString &desktopName : options.desktops) {
        if (stopRequested)
            break;
        QString error;
        // Declared before the clock and the benchmark, so it is destroyed after them: their
        // connections are closed while the server still runs.
        std::unique_ptr<TDesktop> desktop;
        if (desktopName != QLatin1String("plain")) {
            auto sway = std::make_unique<TSwaySession>();
            // The second output takes the main window, which leaves the first to the reader's
            // view.
            const int outputs = desktopName == QLatin1String("reader") ? 2 : 1;
            if (!sway->start(kWidth, kHeight, error, outputs))
                fail(QStringLiteral("sway: ") + error);
            desktop = std::move(sway);
        } else {
            auto plain = std::make_unique<TXSession>();
            if (!plain->start(kWidth, kHeight))
                fail(QStringLiteral("Xvfb did not start"));
            desktop = std::move(plain);
        }
        TPresentClock clock;
        // learn() needs the open connection, and is not reached if open() fails.
        if (!clock.open(desktop->screen().display(), error) || !clock.learn(options.learnMs, error))
            fail(error);
        progress(QStringLiteral("%1 desktop; machine: %2\nprobe: %3; Present clock: %4 ms per "
                                "frame")
                     .arg(desktopName, machine, priority)
                     .arg(clock.periodMs(), 0, 'f', 3));

        TBenchmark benchmark(options, desktopName, *desktop, clock, realtimeKit.bus().address());
        // The self-test involves neither the program nor keys, and calibrates inside selfTest().
        if (!options.selfTest) {
            benchmark.openKeys();
            benchmark.calibrateOnProgram();
        }
        for (const QString &load : options.loads) {
            // Declared inside the loop, so each load begins with an object of its own and the idle
            // rows start none of the processes.
            TCpuLoad cpuLoad;
            if (load == QLatin1String("loaded")) {
                // Starts this very executable, one process per hardware thread; main() recognises
                // their argument and spins.
                if (!cpuLoad.start(QCoreApplication::applicationFilePath(),
                                   QThread::idealThreadCount()))
                    fail(QStringLiteral("the processes that load the cores did not start"));
                // Gives the processes a second to get going before anything is measured.
                QThread::msleep(1000);
            }
            if (options.selfTest) {
                const std::vector<TFrameSeries> series = benchmark.selfTest(load);
                all.insert(all.end(), series.begin(), series.end());
                continue;
            }
            // The counter timing runs once, with an empty runAs, the locked timing once per user,
            // and with --parts for the first user alone. With the defaults as root and RealtimeKit
            // at hand, the plain desktop has 5 counter and 15 locked series per load, sway 5 and
            // 10. mid() on an empty list gives an empty list, so no locked rows then.
            for (const QString &timing : options.timings)
                for (const QString &runAs : timing != QLatin1String("locked")
                                                ? QStringList{QString()}
                                            : options.parts ? runsOn(desktopName, runs).mid(0, 1)
                                                            : runsOn(desktopName, runs))
                    for (const int requestedMs : options.times) {
                        if (stopRequested)
                            break;
                        progress(
                            QStringLiteral("%1, %2, %3%4, %5 ms ...")
                                .arg(desktopName, load, timing,
                                     runAs.isEmpty() ? QString() : QStringLiteral(", ") + runAs)
                                .arg(requestedMs));
                        if (options.parts)
                            partsSeries.push_back(
                                benchmark.measureParts(load, timing, requestedMs, runAs));
                        else
                            all.push_back(
                                benchmark.measureProgram(load, timing, requestedMs, runAs));
                    }
        }
        // Taken after the last series of the desktop, so the numbers cover the learning time and
        // all flashes. A period of 16.667 ms prints as 60.00 Hz.
        clocks << QStringLiteral("%1: %2 ms per frame (%3 Hz), %4 of %5 notifications off the "
                                 "grid by more than a quarter frame")
                      .arg(desktopName)
                      .arg(clock.periodMs(), 0, 'f', 3)
                      .arg(1000 / clock.periodMs(), 0, 'f', 2)
                      .arg(clock.offGrid())
                      .arg(clock.notifications());
    }

    QTextStream(stdout) << (options.selfTest ? "Simulated monitor, self-test with a Present client"
                                             : "Flash frames on a simulated monitor")
                        << "\nmachine: " << machine
                        << "\nX server: normal priority, screen file in " << QDir::tempPath()
                        << "\ndesktops: plain, the program on Xvfb; sway, sway (X11 backend, "
                           "pixman) inside Xvfb, the program on its Xwayland as user nobody when "
                           "run as root; reader, the same with two outputs, the word in the "
                           "reader's view on the one without the main window"
                        << "\nprobe: " << priority
                        << ", one sample per frame in mid-frame; Present clock of Xvfb, "
                        << clocks.join(QStringLiteral("; "))
                        << "; loaded: " << QThread::idealThreadCount() << " spinning processes\n";
    if (stopRequested)
        QTextStream(stdout) << "(ended early on request)\n";
    // selfTest() labels its series "present", so the tables have to be asked for that name.
    const QStringList timings =
        options.selfTest ? QStringList{QStringLiteral("present")} : options.timings;
    // These series have a table of their own. A MISSED row does not change the exit code.
    if (options.parts) {
        printPartsTables(partsSeries, options.markMs, options.maskMs);
        return 0;
    }
    printTables(all, options.desktops, options.loads, timings);
    // The self-test sends no key, so it has no latency from key to onset.
    if (!options.selfTest)
        printLatencies(all, options.desktops, options.loads);
    printLegend(options.selfTest);
    // The file is written after the tables, so a failure here does not lose the printed results.
    if (!options.csv.isEmpty() && !writeCsv(options.csv, all))
        fail(QStringLiteral("cannot write %1").arg(options.csv));
    // The monitor must see N frames in every flash, and what the server reports
    // wherever the server kept its own grid.
    if (options.selfTest)
        for (const TFrameSeries &series : all)
            if (series.counted() < options.flashes / 2 ||
                series.withExpectedFrames() < series.counted() ||
                series.agreeing() < series.counted() - series.serverLate())
                return 1;
    // The self-test gets here if every series passed. With 30 flashes at least 15 must be counted
    // and all of those have the expected frames; if 30 are counted and the server was late in 2,
    // at least 28 must agree.
    return 0;
}

int main(int argc, char *argv[])
{
    // Tested before the options are parsed, since parseOptions() would refuse this argument as
    // unknown.
    if (argc == 2 && qstrcmp(argv[1], TCpuLoad::argument()) == 0)
        TCpuLoad::spin();
    // Keep the X server's screen file in memory, as the flash benchmark does.
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        qputenv("TMPDIR", "/dev/shm");
    // The program reports each flash on its standard error.
    qputenv("TARVENAU_FLASH_LOG", "1");
    // The environment is set up to here, before any process is started, because a child gets its
    // copy at its start.
    QCoreApplication application(argc, argv);
    try {
        return run(parseOptions(QCoreApplication::arguments()));
    } catch (const TFailure &failure) {
        // By now the stack of run() is unwound, so its sessions, clock and benchmark are destroyed
        // before the message appears. The exit code is the same as for a missed self-test.
        std::fprintf(stderr, "frame benchmark: %s\n", qPrintable(failure.message));
        return 1;
    }
}
