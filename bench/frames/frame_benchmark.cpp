// How many refreshes of a monitor each word flash lasts. The real program runs
// under a private Xvfb, once with the counter timing and once locked to the
// refresh; a simulated monitor takes one sample of the word's pixels in the
// middle of every frame of the X server's Present clock and counts the frames
// that showed the word, beside the frames the program itself counted.
// --self-test measures a minimal Present client instead, whose frames are known.

#include "TBenchMachine.h"
#include "TCpuLoad.h"
#include "TFlashProbe.h"
#include "TFrameMonitor.h"
#include "TFrameReport.h"
#include "TFrameSeries.h"
#include "TKeySender.h"
#include "TOtherLoad.h"
#include "TPresentClient.h"
#include "TPresentClock.h"
#include "TProgramRun.h"
#include "TXSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QThread>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

struct TOptions
{
    QString program;
    std::vector<int> times{35, 50, 100, 250, 1000};
    int flashes = 30;
    QStringList loads{QStringLiteral("idle"), QStringLiteral("loaded")};
    QStringList timings{QStringLiteral("counter"), QStringLiteral("locked")};
    // Blank time after each flash in which the word must not come back.
    int pauseMs = 150;
    int quietWaitS = 120;
    int learnMs = 2000;
    QString csv;
    // Frame counts the self-test presents, instead of the program's times.
    std::vector<int> selfTestFrames{1, 2, 3, 6, 15};
    bool selfTest = false;
};

constexpr int kTimeoutMs = 3000;

[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "frame benchmark: %s\n", qPrintable(message));
    std::exit(1);
}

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
        if (name == QLatin1String("--self-test")) {
            options.selfTest = true;
            continue;
        }
        if (i + 1 >= arguments.size())
            fail(QStringLiteral("%1 needs a value").arg(name));
        const QString value = arguments.at(++i);
        if (name == QLatin1String("--program"))
            options.program = value;
        else if (name == QLatin1String("--times"))
            options.times = numbers(value);
        else if (name == QLatin1String("--flashes"))
            options.flashes = numbers(value).front();
        else if (name == QLatin1String("--loads"))
            options.loads = value.split(QLatin1Char(','));
        else if (name == QLatin1String("--timings"))
            options.timings = value.split(QLatin1Char(','));
        else if (name == QLatin1String("--frames"))
            options.selfTestFrames = numbers(value);
        else if (name == QLatin1String("--quiet-wait"))
            options.quietWaitS = value.toInt();
        else if (name == QLatin1String("--csv"))
            options.csv = value;
        else
            fail(QStringLiteral("unknown option %1").arg(name));
    }
    for (const QString &load : options.loads)
        if (load != QLatin1String("idle") && load != QLatin1String("loaded"))
            fail(QStringLiteral("unknown load %1 (idle or loaded)").arg(load));
    for (const QString &timing : options.timings)
        if (timing != QLatin1String("counter") && timing != QLatin1String("locked"))
            fail(QStringLiteral("unknown timing %1 (counter or locked)").arg(timing));
    if (options.program.isEmpty() && !options.selfTest)
        fail(QStringLiteral("usage: frame_benchmark --program PATH [--times 35,50,...] "
                            "[--flashes N] [--loads idle,loaded] [--timings counter,locked] "
                            "[--quiet-wait S] [--csv FILE]\n"
                            "       frame_benchmark --self-test [--frames 1,2,3,...] "
                            "[--flashes N] [--loads idle,loaded]"));
    return options;
}

class TBenchmark
{
public:
    TBenchmark(const TOptions &options, const TXSession &session, TPresentClock &clock)
        : FOptions(options), FSession(session), FClock(clock), FProbe(session.framebuffer()),
          FMonitor(clock, FProbe)
    {
    }

    void openKeys()
    {
        QString error;
        if (!FKeys.open(FSession.display(), error))
            fail(error);
        FKey = FKeys.keycodeOf('a');
    }

    // Finds the sample pixels from a long flash of the program's word.
    void calibrateOnProgram()
    {
        QString error;
        if (!calibrateOnLongFlash(FSession, FOptions.program, FKeys, FKey, FProbe, error))
            fail(error);
    }

    TFrameSeries measureProgram(const QString &load, const QString &timing, int requestedMs)
    {
        waitForQuietMachine(FOptions.quietWaitS);
        TFrameSeries series = newSeries(load, timing, requestedMs);
        TOtherLoad otherLoad;
        otherLoad.start();
        TProgramRun run(FSession, FOptions.program);
        run.setExtraSettings(timing == QLatin1String("locked") ? "FrameLocked=1\r\n"
                                                               : "FrameLocked=0\r\n");
        QString error;
        if (!run.start(requestedMs, error))
            fail(error);
        FProbe.setOrigin(run.geometry().topLeft());
        if (!FProbe.waitUntilBlank(kTimeoutMs))
            fail(QStringLiteral("the surface is not blank before the first flash"));
        FClock.update();
        follow(series, [this] { FKeys.sendAltKey(FKey); });
        series.otherLoad = otherLoad.stop();
        if (!run.close())
            progress(QStringLiteral("  the program did not end cleanly"));
        series.program = parseFlashLog(run.output());
        return series;
    }

    // The yardstick: a client whose flashes last a known number of frames.
    std::vector<TFrameSeries> selfTest(const QString &load)
    {
        TPresentClient client;
        QString error;
        if (!client.open(FSession.display(), error))
            fail(error);
        client.show(true);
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
            TFrameSeries series = newSeries(load, QStringLiteral("present"),
                                            int(std::lround(frames * FClock.periodMs())));
            TOtherLoad otherLoad;
            otherLoad.start();
            FClock.update();
            follow(
                series, [&] { client.flash(FClock.frameAt(monotonicNs()), frames); },
                [&] {
                    const int reported = client.lastFlashFrames(kTimeoutMs);
                    series.program.push_back({true, frames, reported, -1});
                });
            series.otherLoad = otherLoad.stop();
            result.push_back(series);
        }
        return result;
    }

private:
    TFrameSeries newSeries(const QString &load, const QString &timing, int requestedMs) const
    {
        TFrameSeries series;
        series.load = load;
        series.timing = timing;
        series.requestedMs = requestedMs;
        series.periodMs = FClock.periodMs();
        return series;
    }

    void follow(TFrameSeries &series, const std::function<void()> &trigger,
                const std::function<void()> &afterEach = {})
    {
        for (int i = 0; i < FOptions.flashes && !stopRequested; ++i) {
            series.flashes.push_back(
                FMonitor.follow(trigger, series.requestedMs, kTimeoutMs, FOptions.pauseMs));
            if (afterEach)
                afterEach();
            if (!FProbe.waitUntilBlank(kTimeoutMs) && !stopRequested) {
                progress(QStringLiteral("  the word stays on the screen; series ended"));
                break;
            }
        }
    }

    const TOptions &FOptions;
    const TXSession &FSession;
    TPresentClock &FClock;
    TFlashProbe FProbe;
    TFrameMonitor FMonitor;
    TKeySender FKeys;
    std::uint8_t FKey = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 2 && qstrcmp(argv[1], TCpuLoad::argument()) == 0)
        TCpuLoad::spin();
    // Keep the X server's screen file in memory, as the flash benchmark does.
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        qputenv("TMPDIR", "/dev/shm");
    // The program reports each flash on its standard error.
    qputenv("TARVENAU_FLASH_LOG", "1");
    QCoreApplication application(argc, argv);
    const TOptions options = parseOptions(QCoreApplication::arguments());

    std::signal(SIGINT, [](int) { stopRequested = 1; });
    std::signal(SIGTERM, [](int) { stopRequested = 1; });
    TXSession session;
    if (!session.start(1280, 1024))
        fail(QStringLiteral("Xvfb did not start"));
    TPresentClock clock;
    QString error;
    if (!clock.open(session.display(), error))
        fail(error);
    const QString priority = raiseProbePriority();
    const QString machine = machineDescription();
    if (!clock.learn(options.learnMs, error))
        fail(error);
    progress(QStringLiteral("machine: %1\nprobe: %2; Present clock: %3 ms per frame")
                 .arg(machine, priority)
                 .arg(clock.periodMs(), 0, 'f', 3));

    TBenchmark benchmark(options, session, clock);
    if (!options.selfTest) {
        benchmark.openKeys();
        benchmark.calibrateOnProgram();
    }
    std::vector<TFrameSeries> all;
    for (const QString &load : options.loads) {
        TCpuLoad cpuLoad;
        if (load == QLatin1String("loaded")) {
            if (!cpuLoad.start(QCoreApplication::applicationFilePath(),
                               QThread::idealThreadCount()))
                fail(QStringLiteral("the processes that load the cores did not start"));
            QThread::msleep(1000);
        }
        if (options.selfTest) {
            const std::vector<TFrameSeries> series = benchmark.selfTest(load);
            all.insert(all.end(), series.begin(), series.end());
            continue;
        }
        for (const QString &timing : options.timings)
            for (const int requestedMs : options.times) {
                if (stopRequested)
                    break;
                progress(QStringLiteral("%1, %2, %3 ms ...").arg(load, timing).arg(requestedMs));
                all.push_back(benchmark.measureProgram(load, timing, requestedMs));
            }
    }

    QTextStream(stdout) << (options.selfTest ? "Simulated monitor, self-test with a Present client"
                                             : "Flash frames on a simulated monitor")
                        << "\nmachine: " << machine
                        << "\nX server: normal priority, screen file in " << QDir::tempPath()
                        << "\nprobe: " << priority
                        << ", one sample per frame in mid-frame; Present clock "
                        << QString::number(clock.periodMs(), 'f', 3) << " ms per frame ("
                        << QString::number(1000 / clock.periodMs(), 'f', 2) << " Hz), "
                        << clock.offGrid() << " of " << clock.notifications()
                        << " notifications off the grid by more than a quarter frame; loaded: "
                        << QThread::idealThreadCount() << " spinning processes\n";
    if (stopRequested)
        QTextStream(stdout) << "(ended early on request)\n";
    const QStringList timings =
        options.selfTest ? QStringList{QStringLiteral("present")} : options.timings;
    printTables(all, options.loads, timings);
    if (!options.selfTest)
        printLatencies(all, options.loads, clock.periodMs());
    printLegend(options.selfTest);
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
    return 0;
}
