#include "TPrivateBus.h"
#include "flash/WordFlash.h"
#include "platform/Platform.h"

#include <QtTest>

#include <cerrno>
#include <climits>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

pid_t threadId()
{
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

int ownNice()
{
    errno = 0;
    return ::getpriority(PRIO_PROCESS, static_cast<id_t>(threadId()));
}

// The flash with the operating system's priorities and a counter of its own; it
// notes the showing thread's nice value while the word is up.
class TPriorityHost : public TFlashHost, public TFlashScreen
{
public:
    bool classRaised = false;
    bool threadRaised = false;
    int niceWhileShown = INT_MAX;
    bool drawn = false;

    void setHighPriorityClass(bool high) override
    {
        const bool inEffect = platform::setPriorityClass(high ? platform::PriorityClass::High
                                                              : platform::PriorityClass::Normal);
        if (high)
            classRaised = inEffect;
    }
    void setPriorityBoostDisabled(bool disabled) override
    {
        platform::setProcessPriorityBoost(disabled);
    }
    void setTimeCriticalThread(bool timeCritical) override
    {
        const bool inEffect =
            platform::setThreadPriority(timeCritical ? platform::ThreadPriority::TimeCritical
                                                     : platform::ThreadPriority::Normal);
        if (timeCritical)
            threadRaised = inEffect;
    }
    void clearCanvas() override {}
    void textExtent(const QString &, std::int32_t &width, std::int32_t &height) override
    {
        width = 10;
        height = 10;
    }
    void canvasSize(std::int32_t &width, std::int32_t &height) override
    {
        width = 100;
        height = 100;
    }
    void prepareFrames(std::int32_t, std::int32_t, const QString &, const TFlashParts &) override
    {
        drawn = true;
    }
    bool showLocked(std::int32_t) override { return false; }
    void showWord() override {}
    bool showBlankAfter(std::int32_t) override { return false; }
    void displayTimeOver() override {}
    std::optional<std::int64_t> wordOnset() override { return FCounter; }
    bool settled() override { return true; }
    std::int64_t nextReportDue() override { return FCounter; }
    void waitForEvents(std::int64_t) override { processPendingEvents(); }
    std::int64_t wakeDisplay() override { return 0; }
    std::int64_t readCounter() override { return FCounter++; }
    void processPendingEvents() override { niceWhileShown = std::min(niceWhileShown, ownNice()); }
    bool flashAborted() override { return false; }

private:
    std::int64_t FCounter = 0;
};

// What the flashes of one thread saw.
struct TFlashRun
{
    qint64 thread = 0;
    bool allDrawn = true;
    bool classRaised = false;
    bool threadRaised = false;
    int niceWhileShown = INT_MAX;
    int niceAfter = INT_MAX;
    qint64 elapsedMs = 0;

    QByteArray toLine() const
    {
        return QByteArray::number(thread) + ' ' + QByteArray::number(allDrawn) + ' ' +
               QByteArray::number(classRaised) + ' ' + QByteArray::number(threadRaised) + ' ' +
               QByteArray::number(niceWhileShown) + ' ' + QByteArray::number(niceAfter) + ' ' +
               QByteArray::number(elapsedMs) + '\n';
    }
    static TFlashRun fromLine(const QByteArray &line)
    {
        const QList<QByteArray> fields = line.trimmed().split(' ');
        TFlashRun run;
        if (fields.size() != 7)
            return run;
        run.thread = fields.at(0).toLongLong();
        run.allDrawn = fields.at(1) == "1";
        run.classRaised = fields.at(2) == "1";
        run.threadRaised = fields.at(3) == "1";
        run.niceWhileShown = fields.at(4).toInt();
        run.niceAfter = fields.at(5).toInt();
        run.elapsedMs = fields.at(6).toLongLong();
        return run;
    }
};

// Runs the flashes one after the other on a thread of their own, so that its id
// differs from the process id.
TFlashRun runFlashes(int count)
{
    TFlashRun run;
    QElapsedTimer timer;
    timer.start();
    std::thread([&run, count] {
        run.thread = threadId();
        for (int i = 0; i < count; ++i) {
            TPriorityHost host;
            runWordFlash(host, host, QStringLiteral("HAUS"), 5, 1000);
            run.allDrawn = run.allDrawn && host.drawn;
            run.classRaised = host.classRaised;
            run.threadRaised = host.threadRaised;
            run.niceWhileShown = std::min(run.niceWhileShown, host.niceWhileShown);
        }
        run.niceAfter = ownNice();
    }).join();
    run.elapsedMs = timer.elapsed();
    return run;
}

const char *const kChildArgument = "--ordinary-user";

// The same executable as an ordinary user: every line "N" on standard input runs
// N flashes, and a line with what they saw comes back. One process is one run of
// the program: what it finds out about the service it keeps until it ends.
int ordinaryUserMain(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QFile input;
    QFile output;
    if (!input.open(stdin, QIODevice::ReadOnly) || !output.open(stdout, QIODevice::WriteOnly))
        return 1;
    for (QByteArray line = input.readLine(); !line.isEmpty(); line = input.readLine()) {
        output.write(runFlashes(line.trimmed().toInt()).toLine());
        output.flush();
    }
    return 0;
}

// A run of the flashes as user nobody, on a bus of the test's.
class TOrdinaryUserRun
{
public:
    explicit TOrdinaryUserRun(const QString &busAddress)
    {
        const passwd *nobody = ::getpwnam("nobody");
        const uid_t uid = nobody ? nobody->pw_uid : 65534;
        const gid_t gid = nobody ? nobody->pw_gid : 65534;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), busAddress);
        FProcess.setProcessEnvironment(environment);
        FProcess.setChildProcessModifier([uid, gid] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                ::_exit(127);
        });
        FProcess.start(QCoreApplication::applicationFilePath(),
                       {QString::fromLatin1(kChildArgument)});
    }
    ~TOrdinaryUserRun()
    {
        FProcess.closeWriteChannel();
        if (!FProcess.waitForFinished(5000))
            endProcess(FProcess);
    }

    TFlashRun flash(int count)
    {
        FProcess.write(QByteArray::number(count) + '\n');
        while (!FProcess.canReadLine() && FProcess.waitForReadyRead(10000)) {
        }
        return TFlashRun::fromLine(FProcess.readLine());
    }

private:
    QProcess FProcess;
};

} // namespace

// When the user may not raise a priority alone, the flash asks the RealtimeKit
// service for its thread, once per flash, and goes on at normal priority when the
// service refuses or is not there. Here a stand-in service on a private bus plays
// the system's, and the flashes run in a child process as user nobody.
class TestRealtimeKit : public QObject
{
    Q_OBJECT

private:
    TPrivateBus FBus;
    QProcess FStandIn;

    bool startStandIn(const QStringList &arguments)
    {
        FStandIn.setProcessEnvironment(FBus.environment(QProcessEnvironment::systemEnvironment()));
        FStandIn.start(QStringLiteral(TARVENAU_REALTIMEKIT_STANDIN), arguments);
        if (!FStandIn.waitForStarted(5000))
            return false;
        while (!FStandIn.canReadLine() && FStandIn.waitForReadyRead(5000)) {
        }
        return FStandIn.readLine().trimmed() == "ready";
    }

    // Every message the stand-in got since it started (or since the last look).
    QStringList standInCalls()
    {
        FStandIn.waitForReadyRead(50);
        QStringList calls;
        for (const QByteArray &line : FStandIn.readAllStandardOutput().split('\n'))
            if (!line.isEmpty())
                calls << QString::fromUtf8(line);
        return calls;
    }

    static QString request(pid_t thread, int nice)
    {
        return QStringLiteral("org.freedesktop.RealtimeKit1.MakeThreadHighPriority %1 %2")
            .arg(thread)
            .arg(nice);
    }
    static QString minNiceQuery()
    {
        return QStringLiteral(
            "org.freedesktop.DBus.Properties.Get org.freedesktop.RealtimeKit1 MinNiceLevel");
    }

private slots:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("needs root: the stand-in service raises another user's thread, and the test "
                  "switches to user nobody");
        QString error;
        QVERIFY2(FBus.start(error), qPrintable(error));
    }

    void cleanup() { endProcess(FStandIn); }

    void ordinaryUser_data()
    {
        QTest::addColumn<QStringList>("standIn"); // its arguments; "none": no service on the bus
        QTest::addColumn<bool>("busThere");
        QTest::addColumn<int>("askedNice"); // 0: nothing asked
        QTest::addColumn<bool>("granted");

        QTest::newRow("service grants, down to -15")
            << QStringList{QStringLiteral("--min-nice"), QStringLiteral("-15")} << true << -15
            << true;
        QTest::newRow("service grants down to -4 only")
            << QStringList{QStringLiteral("--min-nice"), QStringLiteral("-4")} << true << -4
            << true;
        QTest::newRow("service grants -20")
            << QStringList{QStringLiteral("--min-nice"), QStringLiteral("-20")} << true << -20
            << true;
        QTest::newRow("service refuses")
            << QStringList{QStringLiteral("--refuse")} << true << -15 << false;
        QTest::newRow("no service on the bus")
            << QStringList{QStringLiteral("none")} << true << 0 << false;
        QTest::newRow("no bus") << QStringList{QStringLiteral("none")} << false << 0 << false;
    }
    void ordinaryUser()
    {
        QFETCH(QStringList, standIn);
        QFETCH(bool, busThere);
        QFETCH(int, askedNice);
        QFETCH(bool, granted);
        if (standIn != QStringList{QStringLiteral("none")})
            QVERIFY(startStandIn(standIn));
        TOrdinaryUserRun nobody(busThere ? FBus.address() : TPrivateBus::missingAddress());
        const TFlashRun run = nobody.flash(3);

        QVERIFY(run.allDrawn);
        QVERIFY(!run.classRaised);
        QCOMPARE(run.threadRaised, granted);
        QCOMPARE(run.niceWhileShown, granted ? askedNice : 0);
        QCOMPARE(run.niceAfter, 0);
        if (standIn == QStringList{QStringLiteral("none")}) {
            // Nobody answers: found out at once, not after a time-out.
            QVERIFY2(run.elapsedMs < 200, qPrintable(QString::number(run.elapsedMs)));
            return;
        }
        // The lowest level is asked once a run, then the showing thread once a
        // flash; going back to normal never goes through the service.
        QStringList expected{minNiceQuery()};
        for (int i = 0; i < 3; ++i)
            expected << request(run.thread, askedNice);
        QCOMPARE(standInCalls(), expected);
    }

    // The missing service is found out once; a service that comes later in the
    // same run is not asked.
    void missingServiceIsNotAskedAgain()
    {
        TOrdinaryUserRun nobody(FBus.address());
        QCOMPARE(nobody.flash(1).niceWhileShown, 0);
        QVERIFY(startStandIn({}));
        QCOMPARE(nobody.flash(2).niceWhileShown, 0);
        QCOMPARE(standInCalls(), QStringList());
        // A new run looks again and asks.
        TOrdinaryUserRun next(FBus.address());
        QCOMPARE(next.flash(1).niceWhileShown, -15);
        QCOMPARE(standInCalls().size(), 2);
    }

    // Whoever may raise priorities alone keeps doing so and never asks the service.
    void rootRaisesAlone()
    {
        QVERIFY(startStandIn({}));
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", FBus.address().toUtf8());
        const TFlashRun run = runFlashes(2);
        QVERIFY(run.classRaised);
        QVERIFY(run.threadRaised);
        QCOMPARE(run.niceWhileShown, -20);
        QCOMPARE(run.niceAfter, 0);
        QCOMPARE(standInCalls(), QStringList());
    }
};

int main(int argc, char *argv[])
{
    if (argc == 2 && qstrcmp(argv[1], kChildArgument) == 0)
        return ordinaryUserMain(argc, argv);
    QCoreApplication application(argc, argv);
    TestRealtimeKit test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_realtimekit.moc"
