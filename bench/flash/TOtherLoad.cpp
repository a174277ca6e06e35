/*
 * Measures how much processor time processes outside the benchmark use. start() notes the tick
 * counts of the whole machine and of the benchmark's process tree together with the time; stop()
 * reads them again and takes the tree's growth from the machine's. stop() changes nothing, so it
 * can be called repeatedly for the load since the same start().
 */
#include "TOtherLoad.h"

#include "TFlashProbe.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <map>
#include <unistd.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// utime + stime of a process (all its threads), or -1 when it is gone; its
// parent's id in parent.
std::int64_t processTicks(const QString &pid, long &parent)
{
    const QByteArray stat = readAll(QStringLiteral("/proc/%1/stat").arg(pid));
    // The command name may hold blanks; the fields after it are plain.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return -1;
    // Split after the closing bracket and its blank, field 0 is the state, 1 the parent, 11 utime
    // and 12 stime.
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    parent = fields.at(1).toLong();
    return fields.at(11).toLongLong() + fields.at(12).toLongLong();
}

} // namespace

std::int64_t TOtherLoad::busyTicksOfMachine()
{
    // cpu  user nice system idle iowait irq softirq steal ...
    const QByteArray stat = readAll(QStringLiteral("/proc/stat"));
    // simplified() joins the double blank after "cpu", which would otherwise shift every index by
    // one.
    const QList<QByteArray> fields = stat.left(stat.indexOf('\n')).simplified().split(' ');
    std::int64_t busy = 0;
    for (int i = 1; i < fields.size() && i <= 8; ++i)
        if (i != 4 && i != 5)
            busy += fields.at(i).toLongLong();
    return busy;
}

std::int64_t TOtherLoad::busyTicksOfBenchmark()
{
    // The benchmark and every process below it (a compositor's Xwayland too).
    std::map<long, std::pair<long, std::int64_t>> processes;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &pid : pids) {
        bool number = false;
        const long id = pid.toLong(&number);
        long parent = 0;
        // Names that are not numbers are no processes; one that ended since the listing gives -1
        // and is left out.
        const std::int64_t used = number ? processTicks(pid, parent) : -1;
        if (used >= 0)
            processes[id] = {parent, used};
    }
    const long self = ::getpid();
    std::int64_t ticks = 0;
    for (const auto &[id, process] : processes) {
        long ancestor = id;
        // Climbs from parent to parent until it meets the benchmark. A parent not in the map gives
        // 0 and ends the climb, and the depth limit ends it if inconsistent readings form a loop.
        for (int depth = 0; depth < 16 && ancestor > 1 && ancestor != self; ++depth) {
            const auto found = processes.find(ancestor);
            ancestor = found == processes.end() ? 0 : found->second.first;
        }
        if (ancestor == self)
            ticks += process.second;
    }
    return ticks;
}

double cpuSecondsOf(qint64 pid)
{
    long parent = 0;
    const std::int64_t ticks = processTicks(QString::number(pid), parent);
    return ticks < 0 ? -1 : double(ticks) / double(::sysconf(_SC_CLK_TCK));
}

void TOtherLoad::start()
{
    FMachineStart = busyTicksOfMachine();
    FBenchmarkStart = busyTicksOfBenchmark();
    FTimeStart = monotonicNs();
}

double TOtherLoad::stop() const
{
    const double seconds = (monotonicNs() - FTimeStart) / 1e9;
    const std::int64_t other =
        (busyTicksOfMachine() - FMachineStart) - (busyTicksOfBenchmark() - FBenchmarkStart);
    const double ticksPerSecond = double(::sysconf(_SC_CLK_TCK));
    // With 100 ticks per second, 30 foreign ticks in 2 s give 15%. The counts are not read at the
    // same instant, so a small negative difference is possible and becomes 0.
    return seconds > 0 ? std::max(0.0, 100.0 * other / ticksPerSecond / seconds) : 0.0;
}
