#include "platform/Platform.h"

#include "platform/RealtimeKit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kNiceHigh = -10;
constexpr int kNiceTimeCritical = -20;

// The level a thread with normal priority has in the current class: the class's
// level when it is in effect for the calling thread, 0 otherwise.
int classNice = 0;

pid_t currentThreadId()
{
    static thread_local const pid_t id = static_cast<pid_t>(::syscall(SYS_gettid));
    return id;
}

bool setNice(pid_t thread, int nice)
{
    return ::setpriority(PRIO_PROCESS, static_cast<id_t>(thread), nice) == 0;
}

// Raising needs a right the process lacks (an ordinary user beyond RLIMIT_NICE);
// any other failure is not about rights.
bool refused()
{
    return errno == EACCES || errno == EPERM;
}

// On Linux the nice value belongs to each thread, so a process-wide class is
// applied to every thread the process has; the calling thread comes last, so
// that lowering it cannot hold up the others. True when every thread has it (a
// thread that ended meanwhile does not count).
bool setNiceOfAllThreads(int nice)
{
    const pid_t self = currentThreadId();
    bool all = true;
    if (DIR *tasks = ::opendir("/proc/self/task")) {
        while (const dirent *entry = ::readdir(tasks)) {
            const long tid = std::strtol(entry->d_name, nullptr, 10);
            if (tid > 0 && tid != self && !setNice(static_cast<pid_t>(tid), nice) && errno != ESRCH)
                all = false;
        }
        ::closedir(tasks);
    }
    return setNice(self, nice) && all;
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

bool setPriorityClass(PriorityClass priorityClass)
{
    if (priorityClass == PriorityClass::Normal) {
        classNice = 0;
        return setNiceOfAllThreads(0);
    }
    // Without the right to raise, the class stays normal: RealtimeKit raises single
    // threads only, within limits per user (25 threads, 25 requests in 20 seconds
    // by default), which a request for every thread at every flash would use up
    // within a few flashes. The thread that shows the word asks for itself when
    // it is raised (setThreadPriority).
    const bool raised = setNiceOfAllThreads(kNiceHigh);
    classNice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(currentThreadId())) == kNiceHigh
                    ? kNiceHigh
                    : 0;
    return raised;
}

bool setThreadPriority(ThreadPriority priority)
{
    // Not real-time scheduling: a thread that waits busily for longer than the
    // kernel's real-time share (0.95 s of every second) is stopped for the rest of
    // that second, which would hold the word on the screen for up to 50 ms more.
    const pid_t self = currentThreadId();
    if (priority == ThreadPriority::Normal)
        return setNice(self, classNice);
    if (setNice(self, kNiceTimeCritical))
        return true;
    // An ordinary user: the system's service raises the thread as far as it allows.
    return refused() && realtimekit::raiseThread(self, kNiceTimeCritical);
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
