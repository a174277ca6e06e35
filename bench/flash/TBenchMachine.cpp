/*
 * Prepares and describes the machine that timings are taken on. One part raises the calling
 * process's scheduling, one gathers processor and version strings, and one holds a run back until
 * other processes are nearly idle. The wait samples the load with TOtherLoad in one-second steps,
 * reports through progress(), and gives up early when stopRequested is set.
 */
#include "TBenchMachine.h"

#include "TFlashProbe.h"
#include "TOtherLoad.h"

#include <QFile>
#include <QProcess>
#include <QThread>

#include <cstdio>
#include <sched.h>
#include <sys/resource.h>

namespace {

// Other processes' load, in percent of one core, below which the machine counts as quiet.
constexpr double kQuietLoad = 10;

QString firstLine(const QString &text)
{
    return text.section(QLatin1Char('\n'), 0, 0).trimmed();
}

} // namespace

void progress(const QString &message)
{
    std::fprintf(stderr, "%s\n", qPrintable(message));
    std::fflush(stderr);
}

QString raiseProbePriority()
{
    sched_param realtime{};
    realtime.sched_priority = 90;
    // SCHED_RESET_ON_FORK keeps children from inheriting real-time priority; without it, processes
    // started later would compete with the probe at its own level.
    if (::sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &realtime) == 0)
        return QStringLiteral("SCHED_FIFO 90");
    sched_param normal{};
    // The policy goes first because its reset flag also returns children of a process with
    // negative nice to nice 0. Both calls must succeed for this result to be reported.
    if (::sched_setscheduler(0, SCHED_OTHER | SCHED_RESET_ON_FORK, &normal) == 0 &&
        ::setpriority(PRIO_PROCESS, 0, -20) == 0)
        return QStringLiteral("nice -20");
    return QStringLiteral("normal priority (no right to raise it)");
}

QString machineDescription()
{
    QString cpu;
    QFile cpuinfo(QStringLiteral("/proc/cpuinfo"));
    if (cpuinfo.open(QIODevice::ReadOnly))
        for (const QByteArray &line : cpuinfo.readAll().split('\n'))
            if (line.startsWith("model name")) {
                // The text after the first colon is the processor's name; every core repeats the
                // line, so the first is enough.
                cpu = QString::fromUtf8(line.mid(line.indexOf(':') + 1)).trimmed();
                break;
            }
    QFile debian(QStringLiteral("/etc/debian_version"));
    const QString debianVersion = debian.open(QIODevice::ReadOnly)
                                      ? QString::fromUtf8(debian.readAll()).trimmed()
                                      : QString();
    QProcess xvfb;
    xvfb.start(QStringLiteral("dpkg-query"),
               {QStringLiteral("-W"), QStringLiteral("-f=${Version}"), QStringLiteral("xvfb")});
    // If the tool is absent or slow, the version just stays empty and the description is still
    // produced.
    xvfb.waitForFinished(5000);
    const QString xvfbVersion = firstLine(QString::fromLocal8Bit(xvfb.readAllStandardOutput()));
    QProcess uname;
    uname.start(QStringLiteral("uname"), {QStringLiteral("-r")});
    uname.waitForFinished(5000);
    return QStringLiteral("%1 cores (nproc), %2; Debian %3, Linux %4, Xvfb %5")
        .arg(QThread::idealThreadCount())
        .arg(cpu, debianVersion, firstLine(QString::fromLocal8Bit(uname.readAllStandardOutput())),
             xvfbVersion);
}

void waitForQuietMachine(int seconds)
{
    // Each pass takes about a second, so the counter doubles as the time limit; 0 skips the wait.
    for (int second = 0; second < seconds && !stopRequested; ++second) {
        TOtherLoad otherLoad;
        otherLoad.start();
        QThread::msleep(1000);
        const double load = otherLoad.stop();
        if (load < kQuietLoad)
            return;
        // Reports in passes 0, 10, 20 and so on, not every second.
        if (second % 10 == 0)
            progress(QStringLiteral("  waiting for other work on the machine to end "
                                    "(%1% of a core)")
                         .arg(load, 0, 'f', 0));
    }
}
