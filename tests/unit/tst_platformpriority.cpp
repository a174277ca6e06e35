#include "platform/Platform.h"

#include <QtTest>

#include <atomic>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

pid_t threadId()
{
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

// The policy of the calling thread, without the flag that keeps it from children.
int policy()
{
    return ::sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
}

int niceOf(pid_t thread)
{
    errno = 0;
    return ::getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
}

// True when the calling thread may go to this nice value; otherwise the raising
// calls leave it where it was, and only the restoring can be checked.
bool mayReach(int nice)
{
    const pid_t self = threadId();
    const int before = niceOf(self);
    const bool reached = ::setpriority(PRIO_PROCESS, static_cast<id_t>(self), nice) == 0;
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(self), before);
    return reached;
}

// A second thread of the process, alive until the object goes.
class TOtherThread
{
public:
    TOtherThread()
        : FThread([this] {
              FId = threadId();
              while (!FStop)
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
          })
    {
        while (FId == 0)
            std::this_thread::yield();
    }
    ~TOtherThread()
    {
        FStop = true;
        FThread.join();
    }
    pid_t id() const { return FId; }

private:
    std::atomic<pid_t> FId{0};
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

} // namespace

// The flash raises the scheduling of the process and of the showing thread and
// must leave both as they were, whatever it was allowed to do on the way.
class TestPlatformPriority : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Only what the process may do alone; asking the system's RealtimeKit service
        // is tested against a stand-in (tst_realtimekit).
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    }

    void init()
    {
        platform::setThreadPriority(platform::ThreadPriority::Normal);
        platform::setPriorityClass(platform::PriorityClass::Normal);
    }

    void classReachesEveryThread()
    {
        TOtherThread other;
        const bool allowed = mayReach(-10);
        QCOMPARE(platform::setPriorityClass(platform::PriorityClass::High), allowed);
        const int raised = allowed ? -10 : 0;
        QCOMPARE(niceOf(threadId()), raised);
        QCOMPARE(niceOf(other.id()), raised);
        QVERIFY(platform::setPriorityClass(platform::PriorityClass::Normal));
        QCOMPARE(niceOf(threadId()), 0);
        QCOMPARE(niceOf(other.id()), 0);
    }

    void flashOrderLeavesNormalScheduling()
    {
        platform::setPriorityClass(platform::PriorityClass::High);
        const int classLevel = mayReach(-10) ? -10 : 0;
        QCOMPARE(platform::setThreadPriority(platform::ThreadPriority::TimeCritical),
                 mayReach(-20));
        QCOMPARE(niceOf(threadId()), mayReach(-20) ? -20 : classLevel);
        // Back to normal within a high class: the class's level, still above
        // ordinary work until the class is restored too.
        QVERIFY(platform::setThreadPriority(platform::ThreadPriority::Normal));
        QCOMPARE(niceOf(threadId()), classLevel);
        QVERIFY(platform::setPriorityClass(platform::PriorityClass::Normal));
        QCOMPARE(niceOf(threadId()), 0);
        QCOMPARE(policy(), SCHED_OTHER);
    }
};

QTEST_GUILESS_MAIN(TestPlatformPriority)
#include "tst_platformpriority.moc"
