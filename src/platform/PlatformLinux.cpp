#include "platform/Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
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
    // Not real-time scheduling: a thread that waits busily for longer than the
    // kernel's real-time share (0.95 s of every second) is stopped for the rest of
    // that second, which would hold the word on the screen for up to 50 ms more.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(currentThreadId()),
                  priority == ThreadPriority::TimeCritical ? kNiceTimeCritical : classNice);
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
