#include "platform/Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kNiceHigh = -10;
constexpr int kNiceTimeCritical = -20;

// The level a thread with normal priority has in the current class.
int classNice = 0;

pid_t currentThreadId()
{
    static thread_local const pid_t id = static_cast<pid_t>(::syscall(SYS_gettid));
    return id;
}

// On Linux the nice value belongs to each thread, so a process-wide class is
// applied to every thread the process has; the calling thread comes last, so
// that lowering it cannot hold up the others.
void setNiceOfAllThreads(int nice)
{
    const pid_t self = currentThreadId();
    if (DIR *tasks = ::opendir("/proc/self/task")) {
        while (const dirent *entry = ::readdir(tasks)) {
            const long tid = std::strtol(entry->d_name, nullptr, 10);
            if (tid > 0 && tid != self)
                ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice);
        }
        ::closedir(tasks);
    }
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(self), nice);
}

// Real-time scheduling for the thread that shows a word, when it is allowed and
// safe: another core stays free for everything else, and no limit on real-time
// processor time could end the program during a long wait. The lowest real-time
// priority, round-robin, is enough to go before all ordinary work and stays
// below the system's own real-time threads; the kernel still leaves ordinary
// work a share. Children never inherit it.
bool realTimeUsable()
{
    static const bool usable = [] {
        cpu_set_t cpus;
        CPU_ZERO(&cpus);
        if (::sched_getaffinity(0, sizeof cpus, &cpus) != 0 || CPU_COUNT(&cpus) < 2)
            return false;
        rlimit limit{};
        return ::getrlimit(RLIMIT_RTTIME, &limit) == 0 && limit.rlim_cur == RLIM_INFINITY;
    }();
    return usable;
}

bool enterRealTime()
{
    if (!realTimeUsable())
        return false;
    sched_param parameters{};
    parameters.sched_priority = ::sched_get_priority_min(SCHED_RR);
    return ::sched_setscheduler(0, SCHED_RR | SCHED_RESET_ON_FORK, &parameters) == 0;
}

void leaveRealTime()
{
    sched_param parameters{};
    ::sched_setscheduler(0, SCHED_OTHER | SCHED_RESET_ON_FORK, &parameters);
}

} // namespace

std::int64_t performanceFrequency()
{
    return 1'000'000'000;
}

std::int64_t performanceCounter()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void setPriorityClass(PriorityClass priorityClass)
{
    classNice = priorityClass == PriorityClass::High ? kNiceHigh : 0;
    setNiceOfAllThreads(classNice);
}

void setThreadPriority(ThreadPriority priority)
{
    static thread_local bool realTime = false;
    if (priority == ThreadPriority::TimeCritical) {
        realTime = enterRealTime();
        if (!realTime)
            ::setpriority(PRIO_PROCESS, static_cast<id_t>(currentThreadId()), kNiceTimeCritical);
        return;
    }
    if (realTime) {
        leaveRealTime();
        realTime = false;
    }
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(currentThreadId()), classNice);
}

void setProcessPriorityBoost(bool) {}

QString executablePath()
{
    const QString fromApplication = QCoreApplication::applicationFilePath();
    if (!fromApplication.isEmpty())
        return fromApplication;
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

std::optional<QByteArray> readWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return content;
}

bool isExistingFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

} // namespace platform
