#pragma once

// The operating-system services the windows need, behind one neutral header.
// Each platform has one source file; results the program does not need are
// ignored, as the callers expect.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace platform {

// High-resolution counter: counts since an arbitrary start, and counts per second.
std::int64_t performanceFrequency();
std::int64_t performanceCounter();

enum class PriorityClass
{
    Normal,
    High
};
enum class ThreadPriority
{
    Normal,
    TimeCritical
};

// Scheduling of the whole process and of the calling thread. Each returns true
// when the requested level is in effect afterwards. Running without the right to
// raise a priority is normal: a raise then changes nothing and returns false,
// unless the system raises the thread on request (on Linux the RealtimeKit
// service, which raises single threads only, to the nearest level it allows: a
// raised thread priority counts as in effect then, the class does not). Going
// back to normal is always allowed.
bool setPriorityClass(PriorityClass priorityClass);
bool setThreadPriority(ThreadPriority priority);
// Dynamic priority boosting has no counterpart here; kept so callers read the same
// on every platform.
void setProcessPriorityBoost(bool disableBoost);

// Full path of the running executable.
QString executablePath();

// The whole content of a file, or nothing when it cannot be opened or read.
std::optional<QByteArray> readWholeFile(const QString &path);

// True when the path names an existing file (a symbolic link counts by its target).
bool isExistingFile(const QString &path);

} // namespace platform
