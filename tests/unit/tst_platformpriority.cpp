#include "platform/Platform.h"

#include <QtTest>

#include <atomic>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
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

// True when this process may raise its priority at all; otherwise the raising
// calls change nothing and only the restoring can be checked.
bool mayRaise()
{
    const pid_t self = threadId();
    const int before = niceOf(self);
    const bool raised = ::setpriority(PRIO_PROCESS, static_cast<id_t>(self), before - 1) == 0;
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(self), before);
    return raised;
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
    void init()
    {
        platform::setThreadPriority(platform::ThreadPriority::Normal);
        platform::setPriorityClass(platform::PriorityClass::Normal);
    }

    void classReachesEveryThread()
    {
        TOtherThread other;
        platform::setPriorityClass(platform::PriorityClass::High);
        const int raised = mayRaise() ? -10 : 0;
        QCOMPARE(niceOf(threadId()), raised);
        QCOMPARE(niceOf(other.id()), raised);
        platform::setPriorityClass(platform::PriorityClass::Normal);
        QCOMPARE(niceOf(threadId()), 0);
        QCOMPARE(niceOf(other.id()), 0);
    }

    void flashOrderLeavesNormalScheduling()
    {
        platform::setPriorityClass(platform::PriorityClass::High);
        platform::setThreadPriority(platform::ThreadPriority::TimeCritical);
        const bool realTime = policy() == SCHED_RR;
        if (mayRaise() || realTime)
            QVERIFY(realTime || niceOf(threadId()) == -20);

        // Back to normal within a high class: the class's level, still above
        // ordinary work until the class is restored too.
        platform::setThreadPriority(platform::ThreadPriority::Normal);
        QCOMPARE(policy(), SCHED_OTHER);
        QCOMPARE(niceOf(threadId()), mayRaise() ? -10 : 0);
        platform::setPriorityClass(platform::PriorityClass::Normal);
        QCOMPARE(policy(), SCHED_OTHER);
        QCOMPARE(niceOf(threadId()), 0);
    }

    void childrenDoNotInheritRealTime()
    {
        platform::setThreadPriority(platform::ThreadPriority::TimeCritical);
        if (policy() != SCHED_RR) {
            platform::setThreadPriority(platform::ThreadPriority::Normal);
            QSKIP("real-time scheduling is not permitted here");
        }
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(::sched_getscheduler(0) == SCHED_OTHER ? 0 : 1);
        platform::setThreadPriority(platform::ThreadPriority::Normal);
        int status = -1;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }
};

QTEST_GUILESS_MAIN(TestPlatformPriority)
#include "tst_platformpriority.moc"
