// How exact the word flash is on the screen. The real program runs under a
// private Xvfb; keys are typed as a user types them, and a probe watches the
// word in the server's frame buffer against CLOCK_MONOTONIC: when it appears,
// when it goes, and how long after the key it came. Idle, and again with every
// core kept busy; each display time three times: the program run by an ordinary
// user with the system's RealtimeKit service, by an ordinary user without it,
// and by root. The ordinary user's runs come again with a reader chosen, so
// that every flash goes to the readers' history: once to a local SQLite file,
// once to a PostgreSQL server of the benchmark's own.

#include "PostgresServer.h"
#include "TBenchMachine.h"
#include "TCpuLoad.h"
#include "TFlashProbe.h"
#include "TFlashReport.h"
#include "TFlashSeries.h"
#include "TFrameSeries.h"
#include "TKeySender.h"
#include "TOtherLoad.h"
#include "TProgramRun.h"
#include "TRealtimeKitSession.h"
#include "TRunHistory.h"
#include "TXSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>

namespace {

struct TOptions
{
    QString program;
    std::vector<int> times{35, 100, 250, 1000, 20000};
    int flashes = 30;
    // Display times from this one on get fewer flashes, to keep the run short.
    int longFromMs = 10000;
    int longFlashes = 3;
    QStringList loads{QStringLiteral("idle"), QStringLiteral("loaded")};
    // Whom the program runs as: user+rtkit, user, root (see the notes under the tables).
    QStringList runs{QStringLiteral("user+rtkit"), QStringLiteral("user"), QStringLiteral("root")};
    // The ordinary user's login.
    QString user = QStringLiteral("nobody");
    // Where the readers' history goes: off (no reader chosen), local, postgres.
    QStringList history{QStringLiteral("off"), QStringLiteral("local"), QStringLiteral("postgres")};
    // The runs that come again with the history on: by default only the ordinary
    // user's with RealtimeKit, as a therapist's desktop has it; all three would
    // make the benchmark far longer.
    QStringList historyRuns{QStringLiteral("user+rtkit")};
    // Flashes of a row with the history on, below the long display times; unset:
    // as many as the rows without it, so that the rows compare alike.
    std::optional<int> historyFlashes;
    int finePollUs = 50;
    int pauseMs = 150;
    // Seconds to wait for other work on the machine to end before each series.
    int quietWaitS = 120;
    QString csv;
    // Diagnosis only: a nice value for the benchmark's own X server, to show how
    // much of the error is the server waiting for a processor.
    std::optional<int> serverNice;
};

constexpr int kTimeoutMs = 3000;
const QString kReaderName = QStringLiteral("Bench 1");

// Ends the benchmark through main(), so that everything it started (the X
// server, the program, RealtimeKit) is ended on the way out.
struct TFailure
{
    QString message;
};

[[noreturn]] void fail(const QString &message)
{
    throw TFailure{message};
}

const QString kUsage =
    QStringLiteral("usage: flash_benchmark --program PATH [--times 35,100,...] "
                   "[--flashes N] [--long-flashes N] [--loads idle,loaded] "
                   "[--runs user+rtkit,user,root] [--user LOGIN] [--history off,local,postgres] "
                   "[--history-runs user+rtkit] [--history-flashes N] "
                   "[--poll-us N] [--quiet-wait S] [--csv FILE] [--server-nice N]");

// A comma list of which each item is one of the allowed, each once.
QStringList choices(const QString &name, const QString &value, const QStringList &allowed)
{
    const QStringList items = value.split(QLatin1Char(','));
    for (int i = 0; i < items.size(); ++i) {
        const QString &item = items.at(i);
        if (!allowed.contains(item))
            fail(QStringLiteral("%1: unknown value \"%2\" (one or more of %3, comma-separated)\n%4")
                     .arg(name, item, allowed.join(QLatin1Char(',')), kUsage));
        if (items.indexOf(item) != i)
            fail(QStringLiteral("%1: %2 comes twice\n%3").arg(name, item, kUsage));
    }
    return items;
}

const QStringList kRuns{QStringLiteral("user+rtkit"), QStringLiteral("user"),
                        QStringLiteral("root")};

TOptions parseOptions(const QStringList &arguments)
{
    TOptions options;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &name = arguments.at(i);
        if (i + 1 >= arguments.size())
            fail(QStringLiteral("%1 needs a value").arg(name));
        const QString value = arguments.at(++i);
        if (name == QLatin1String("--program")) {
            options.program = value;
        } else if (name == QLatin1String("--times")) {
            options.times.clear();
            for (const QString &time : value.split(QLatin1Char(',')))
                options.times.push_back(time.toInt());
        } else if (name == QLatin1String("--flashes")) {
            options.flashes = value.toInt();
        } else if (name == QLatin1String("--long-flashes")) {
            options.longFlashes = value.toInt();
        } else if (name == QLatin1String("--loads")) {
            options.loads = value.split(QLatin1Char(','));
        } else if (name == QLatin1String("--runs")) {
            options.runs = choices(name, value, kRuns);
        } else if (name == QLatin1String("--user")) {
            options.user = value;
        } else if (name == QLatin1String("--history")) {
            options.history = choices(
                name, value,
                {QStringLiteral("off"), QStringLiteral("local"), QStringLiteral("postgres")});
        } else if (name == QLatin1String("--history-runs")) {
            options.historyRuns = choices(name, value, kRuns);
        } else if (name == QLatin1String("--history-flashes")) {
            bool number = false;
            options.historyFlashes = value.toInt(&number);
            if (!number || *options.historyFlashes < 1)
                fail(QStringLiteral("--history-flashes needs a positive number\n") + kUsage);
        } else if (name == QLatin1String("--poll-us")) {
            options.finePollUs = value.toInt();
        } else if (name == QLatin1String("--quiet-wait")) {
            options.quietWaitS = value.toInt();
        } else if (name == QLatin1String("--csv")) {
            options.csv = value;
        } else if (name == QLatin1String("--server-nice")) {
            options.serverNice = value.toInt();
        } else {
            fail(QStringLiteral("unknown option %1\n%2").arg(name, kUsage));
        }
    }
    if (options.program.isEmpty())
        fail(kUsage);
    return options;
}

// Sets the nice value of the X server this process started; false if none was found.
bool setServerNice(int nice)
{
    const QString self = QString::number(::getpid());
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QString line = QString::fromLatin1(stat.readAll());
        const QStringList after = line.mid(line.lastIndexOf(QLatin1Char(')')) + 2).split(' ');
        if (line.contains(QLatin1String("(Xvfb)")) && after.size() > 1 && after.at(1) == self)
            return ::setpriority(PRIO_PROCESS, pid.toUInt(), nice) == 0;
    }
    return false;
}

class TBenchmark
{
public:
    // server: for the rows with the history on a PostgreSQL server, else null.
    // localHistory: the folder for the local history files.
    TBenchmark(const TOptions &options, const TXSession &session, TKeySender &keys,
               const QString &realtimeKitBus, TPostgresServer *server, const QString &localHistory)
        : FOptions(options), FSession(session), FKeys(keys), FProbe(session.framebuffer()),
          FRealtimeKitBus(realtimeKitBus), FServer(server), FLocalHistory(localHistory)
    {
        FProbe.setFinePollNs(std::int64_t{options.finePollUs} * 1000);
        FKey = keys.keycodeOf('n');
    }

    // Finds the sample pixels from a long flash of the word.
    void calibrate()
    {
        QString error;
        if (!calibrateOnLongFlash(FSession, FOptions.program, FKeys, FKey, FProbe, error))
            fail(error);
    }

    TFlashSeries measure(const QString &load, int requestedMs, const QString &runAs,
                         const QString &history)
    {
        waitForQuietMachine(FOptions.quietWaitS);
        TFlashSeries series;
        series.load = load;
        series.runAs = runAs;
        series.history = history;
        series.requestedMs = requestedMs;
        series.planned = requestedMs >= FOptions.longFromMs ? FOptions.longFlashes
                         : series.historyOn()               ? historyFlashes(FOptions)
                                                            : FOptions.flashes;
        TOtherLoad otherLoad;
        otherLoad.start();
        TProgramRun run(FSession, FOptions.program);
        const QString user = runAs == QLatin1String("root") ? QString() : FOptions.user;
        run.runAs(user, runAs == QLatin1String("user+rtkit") ? FRealtimeKitBus
                                                             : TPrivateBus::missingAddress());
        QString error;
        TRunHistory runHistory;
        if (series.historyOn()) {
            if (!prepareHistory(runHistory, history, user, error))
                fail(QStringLiteral("history %1: %2").arg(history, error));
            run.setExtraSettings(runHistory.settings());
            // The file of entries that wait to be written may live in the user's
            // data folder: the run's own, for root too.
            run.setEnvironmentVariable(QStringLiteral("HOME"), run.folder());
        }
        if (!run.start(requestedMs, error))
            fail(error);
        // Before the first flash: the reader is chosen and their session has
        // reached the database, so the history is on for every flash measured.
        if (runHistory.isOn() && !(run.chooseNewReader(kReaderName, error) &&
                                   runHistory.waitForSession(kReaderName, 10000, error)))
            fail(QStringLiteral("history %1: %2").arg(history, error));
        FProbe.setOrigin(run.geometry().topLeft());
        if (!FProbe.waitUntilBlank(kTimeoutMs))
            fail(QStringLiteral("the surface is not blank before the first flash"));
        for (int i = 0; i < series.planned && !stopRequested; ++i) {
            const std::int64_t keyTime = monotonicNs();
            FKeys.sendAltKey(FKey);
            const TFlashMeasurement flash =
                FProbe.measure(keyTime, requestedMs, kTimeoutMs, [&run](TFlashMeasurement &shown) {
                    shown.niceShown = run.showingThreadNice();
                });
            if (stopRequested)
                break;
            series.flashes.push_back(flash);
            if (flash.shown && flash.cleared && !FProbe.staysBlank(FOptions.pauseMs))
                ++series.cameBack;
            if (!FProbe.waitUntilBlank(kTimeoutMs) && !stopRequested) {
                progress(QStringLiteral("  the word stays on the screen; series ended"));
                break;
            }
        }
        series.otherLoad = otherLoad.stop();
        if (!run.close())
            progress(QStringLiteral("  the program did not end cleanly"));
        // What the program recorded of each flash, read once it has ended:
        // confirmed by the display or not.
        const std::vector<TProgramFlash> said = parseFlashLog(run.output());
        series.confirmed = int(std::count_if(said.begin(), said.end(), [](const TProgramFlash &f) {
            return !f.confirmedBy.isEmpty() && f.confirmedBy != QLatin1String("none");
        }));
        series.reported = int(said.size());
        // The program has ended, and with it its writer: what the database holds
        // now is all it got.
        if (runHistory.isOn()) {
            series.stored = runHistory.storedFlashes(kReaderName, error);
            if (series.stored < 0)
                progress(QStringLiteral("  history %1: %2").arg(history, error));
        }
        return series;
    }

    static int historyFlashes(const TOptions &options)
    {
        return options.historyFlashes.value_or(options.flashes);
    }

private:
    bool prepareHistory(TRunHistory &runHistory, const QString &history, const QString &user,
                        QString &error)
    {
        if (history == QLatin1String("local"))
            return runHistory.useLocalFile(FLocalHistory, user, error);
        // A database of its own for each run, so that its count is the run's.
        const QString database = QStringLiteral("flashes_%1").arg(++FDatabases);
        if (!FServer || !FServer->createDatabase(database)) {
            error = QStringLiteral("cannot make the database %1 on the PostgreSQL server")
                        .arg(database);
            return false;
        }
        runHistory.useServer(FServer->connection(database));
        return true;
    }

    const TOptions &FOptions;
    const TXSession &FSession;
    TKeySender &FKeys;
    TFlashProbe FProbe;
    QString FRealtimeKitBus;
    TPostgresServer *FServer = nullptr;
    QString FLocalHistory;
    int FDatabases = 0;
    std::uint8_t FKey = 0;
};

} // namespace

int runBenchmark(int argc, char *argv[])
{
    // The local history files stay where a temporary folder usually is, on disk
    // as the reader's history is on a therapist's computer; only the screen
    // belongs in memory.
    const QString localHistory = QDir::tempPath();
    // The X server's screen file lives in the temporary folder. On a disk file
    // system its writes to the mapped file stall on page write-back, for tens of
    // milliseconds at times, and the probe would blame the program; a screen is
    // memory, so keep the file in memory too.
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        qputenv("TMPDIR", "/dev/shm");
    // The program reports each flash on its error output, confirmed or not.
    qputenv("TARVENAU_FLASH_LOG", "1");
    QCoreApplication application(argc, argv);
    const TOptions options = parseOptions(QCoreApplication::arguments());
    if (::geteuid() != 0 && (options.runs.contains(QLatin1String("user+rtkit")) ||
                             options.runs.contains(QLatin1String("user"))))
        fail(QStringLiteral("the rows for an ordinary user need root, to run the program as "
                            "%1 and to start RealtimeKit")
                 .arg(options.user));

    std::signal(SIGINT, [](int) { stopRequested = 1; });
    std::signal(SIGTERM, [](int) { stopRequested = 1; });
    TXSession session;
    if (!session.start(1280, 1024))
        fail(QStringLiteral("Xvfb did not start"));
    TKeySender keys;
    QString error;
    if (!keys.open(session.display(), error))
        fail(error);
    QString server = QStringLiteral("normal priority");
    if (options.serverNice) {
        if (!setServerNice(*options.serverNice))
            fail(QStringLiteral("cannot set the X server's nice value"));
        server = QStringLiteral("nice %1 (diagnosis)").arg(*options.serverNice);
    }
    const QString priority = raiseProbePriority();
    const QString machine = machineDescription();
    progress(QStringLiteral("machine: %1\nprobe: %2, polls every %3 us plus wake-up near an edge")
                 .arg(machine, priority)
                 .arg(options.finePollUs));

    // The first run needs the service as a desktop has it; started for this run
    // only, it leaves nothing behind.
    TOptions plan = options;
    TRealtimeKitSession realtimeKit;
    if (plan.runs.contains(QLatin1String("user+rtkit")) && !realtimeKit.start(plan.user, error)) {
        progress(
            QStringLiteral("RealtimeKit cannot run here (%1); its rows are left out").arg(error));
        plan.runs.removeAll(QStringLiteral("user+rtkit"));
    }
    // The history's rows need an ordinary user's run they come with, and for the
    // server's rows one server for the whole benchmark.
    const bool historyRunsRun =
        std::any_of(plan.runs.begin(), plan.runs.end(),
                    [&plan](const QString &run) { return plan.historyRuns.contains(run); });
    if (!historyRunsRun && (plan.history.contains(QLatin1String("local")) ||
                            plan.history.contains(QLatin1String("postgres")))) {
        progress(QStringLiteral("the history's rows come only with the runs %1, none of which "
                                "runs; they are left out")
                     .arg(plan.historyRuns.join(QLatin1Char(','))));
        plan.history.removeAll(QStringLiteral("local"));
        plan.history.removeAll(QStringLiteral("postgres"));
    }
    std::optional<TPostgresServer> postgres;
    if (plan.history.contains(QLatin1String("postgres"))) {
        postgres.emplace();
        uint uid = 0;
        uint gid = 0;
        if (accountIds(plan.user, uid, gid))
            postgres->setAccount(uid, gid);
        const QString reason = postgres->start();
        if (!reason.isEmpty()) {
            progress(QStringLiteral("PostgreSQL cannot run here (%1); the rows with the history "
                                    "on a server are left out")
                         .arg(reason));
            postgres.reset();
            plan.history.removeAll(QStringLiteral("postgres"));
        }
    }
    TBenchmark benchmark(plan, session, keys, realtimeKit.bus().address(),
                         postgres ? &*postgres : nullptr, localHistory);
    benchmark.calibrate();
    std::vector<TFlashSeries> all;
    for (const QString &load : options.loads) {
        TCpuLoad cpuLoad;
        if (load == QLatin1String("loaded")) {
            if (!cpuLoad.start(QCoreApplication::applicationFilePath(),
                               QThread::idealThreadCount()))
                fail(QStringLiteral("the processes that load the cores did not start"));
            QThread::msleep(1000);
        } else if (load != QLatin1String("idle")) {
            fail(QStringLiteral("unknown load %1 (idle or loaded)").arg(load));
        }
        // The runs of one display time follow each other, so that they meet the
        // machine in the same state.
        for (const int requestedMs : plan.times)
            for (const QString &runAs : plan.runs)
                for (const QString &history : plan.history) {
                    if (stopRequested)
                        break;
                    if (history != QLatin1String("off") && !plan.historyRuns.contains(runAs))
                        continue;
                    progress(QStringLiteral("%1, %2 ms, %3, history %4 ...")
                                 .arg(load)
                                 .arg(requestedMs)
                                 .arg(runAs, history));
                    all.push_back(benchmark.measure(load, requestedMs, runAs, history));
                }
    }

    QTextStream(stdout) << "Flash timing on screen\nmachine: " << machine
                        << "\nX server: " << server << ", screen file in " << QDir::tempPath()
                        << "\nprobe: " << priority << ", polling every " << options.finePollUs
                        << " us (plus wake-up) near an edge; loaded: "
                        << QThread::idealThreadCount() << " spinning processes at normal priority\n"
                        << "ordinary user: " << plan.user
                        << "; RealtimeKit: rtkit-daemon with its defaults on a private system bus, "
                           "polkit allowing that user for this run only\n";
    if (plan.history.size() > 1 || plan.history.value(0) != QLatin1String("off")) {
        QTextStream out(stdout);
        out << "history: reader \"" << kReaderName << "\" chosen by keys before the flashes, in "
            << "the runs " << plan.historyRuns.join(QLatin1Char(',')) << "; "
            << TBenchmark::historyFlashes(plan) << " flashes a row, " << plan.longFlashes
            << " from " << plan.longFromMs << " ms on";
        if (TBenchmark::historyFlashes(plan) != plan.flashes)
            out << " (with the history off: " << plan.flashes << ")";
        out << "\n";
        if (plan.history.contains(QLatin1String("local")))
            out << "  local: a new SQLite file for each run in " << localHistory << "\n";
        if (postgres)
            out << "  postgres: PostgreSQL " << postgres->version()
                << " of the benchmark's own, a new database for each run, Unix socket only, "
                   "no fsync, data in "
                << QDir::tempPath() << "\n";
    }
    if (stopRequested)
        QTextStream(stdout) << "(ended early on request)\n";
    printFlashTables(all, options.loads);
    if (!options.csv.isEmpty() && !writeFlashCsv(options.csv, all))
        fail(QStringLiteral("cannot write %1").arg(options.csv));
    // A row whose history lost flashes proves nothing about the history's cost.
    int failed = 0;
    for (const TFlashSeries &series : all)
        if (series.historyFailed()) {
            ++failed;
            const QString message =
                QStringLiteral("history %1 did not get every flash: %2, %3 ms, %4: %5 stored of "
                               "%6 shown")
                    .arg(series.history, series.load)
                    .arg(series.requestedMs)
                    .arg(series.runAs)
                    .arg(series.stored < 0 ? QStringLiteral("none")
                                           : QString::number(series.stored))
                    .arg(series.reported);
            QTextStream(stdout) << message << "\n";
            progress(QStringLiteral("flash benchmark: ") + message);
        }
    return failed ? 1 : 0;
}

int main(int argc, char *argv[])
{
    if (argc == 2 && qstrcmp(argv[1], TCpuLoad::argument()) == 0)
        TCpuLoad::spin();
    try {
        return runBenchmark(argc, argv);
    } catch (const TFailure &failure) {
        std::fprintf(stderr, "flash benchmark: %s\n", qPrintable(failure.message));
        return 1;
    }
}
