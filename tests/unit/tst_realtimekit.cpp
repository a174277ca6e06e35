#include "TPrivateBus.h"
#include "core/WordFlash.h"
#include "platform/Platform.h"
#include "platform/RealtimeKit.h"

#include <QtTest>

#include <cerrno>
#include <climits>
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

// The whole process as user nobody, who may not raise a priority alone; the saved
// user id stays root, so the test can take its rights back afterwards.
class TOrdinaryUser
{
public:
    TOrdinaryUser()
    {
        const passwd *nobody = ::getpwnam("nobody");
        const uid_t uid = nobody ? nobody->pw_uid : 65534;
        FDropped = ::setresuid(uid, uid, 0) == 0;
    }
    ~TOrdinaryUser()
    {
        if (FDropped && ::setresuid(0, 0, 0) != 0)
            qFatal("cannot take the root rights back");
    }
    bool dropped() const { return FDropped; }

private:
    bool FDropped = false;
};

// The flash with the operating system's priorities and a counter of its own; it
// notes the showing thread's nice value while the word is up.
class TPriorityHost : public TFlashHost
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
    void drawText(std::int32_t, std::int32_t, const QString &) override { drawn = true; }
    void refreshCanvas() override {}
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
    pid_t thread = 0;
    bool allDrawn = true;
    bool classRaised = false;
    bool threadRaised = false;
    int niceWhileShown = INT_MAX;
    int niceAfter = INT_MAX;
};

// Runs the flashes one after the other on a thread of their own, so that its id
// differs from the process id.
TFlashRun runFlashes(int count)
{
    TFlashRun run;
    std::thread([&run, count] {
        run.thread = threadId();
        for (int i = 0; i < count; ++i) {
            TPriorityHost host;
            runWordFlash(host, QStringLiteral("HAUS"), 5, 1000);
            run.allDrawn = run.allDrawn && host.drawn;
            run.classRaised = host.classRaised;
            run.threadRaised = host.threadRaised;
            run.niceWhileShown = std::min(run.niceWhileShown, host.niceWhileShown);
        }
        run.niceAfter = ownNice();
    }).join();
    return run;
}

} // namespace

// When the user may not raise a priority alone, the flash asks the RealtimeKit
// service for its thread, once per flash, and goes on at normal priority when the
// service refuses or is not there. Here a stand-in service on a private bus plays
// the system's; the test process runs as user nobody while it flashes.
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

    static void useBus(const QString &address)
    {
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", address.toUtf8());
        platform::realtimekit::forgetService();
    }

    static TFlashRun flashAsNobody(int count)
    {
        TOrdinaryUser nobody;
        if (!nobody.dropped())
            qFatal("cannot run as user nobody");
        return runFlashes(count);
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

    void cleanup()
    {
        endProcess(FStandIn);
        platform::realtimekit::forgetService();
    }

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
        useBus(busThere ? FBus.address() : TPrivateBus::missingAddress());

        QElapsedTimer timer;
        timer.start();
        const TFlashRun run = flashAsNobody(3);
        const qint64 elapsedMs = timer.elapsed();

        QVERIFY(run.allDrawn);
        QVERIFY(!run.classRaised);
        QCOMPARE(run.threadRaised, granted);
        QCOMPARE(run.niceWhileShown, granted ? askedNice : 0);
        QCOMPARE(run.niceAfter, 0);
        if (standIn == QStringList{QStringLiteral("none")}) {
            // Nobody answers: found out at once, not after a time-out.
            QVERIFY2(elapsedMs < 200, qPrintable(QString::number(elapsedMs)));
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
        useBus(FBus.address());
        QCOMPARE(flashAsNobody(1).niceWhileShown, 0);
        QVERIFY(startStandIn({}));
        QCOMPARE(flashAsNobody(2).niceWhileShown, 0);
        QCOMPARE(standInCalls(), QStringList());
        // Only what was found out stops it: looked at again, the service is asked.
        platform::realtimekit::forgetService();
        QCOMPARE(flashAsNobody(1).niceWhileShown, -15);
        QCOMPARE(standInCalls().size(), 2);
    }

    // Whoever may raise priorities alone keeps doing so and never asks the service.
    void rootRaisesAlone()
    {
        QVERIFY(startStandIn({}));
        useBus(FBus.address());
        const TFlashRun run = runFlashes(2);
        QVERIFY(run.classRaised);
        QVERIFY(run.threadRaised);
        QCOMPARE(run.niceWhileShown, -20);
        QCOMPARE(run.niceAfter, 0);
        QCOMPARE(standInCalls(), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestRealtimeKit)
#include "tst_realtimekit.moc"
