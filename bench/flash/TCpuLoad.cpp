/*
 * Loads the processor with copies of a program that are kept as child processes until stop() kills
 * them.
 */
#include "TCpuLoad.h"

#include <csignal>
#include <sys/prctl.h>

bool TCpuLoad::start(const QString &program, int count)
{
    for (int i = 0; i < count; ++i) {
        auto process = std::make_unique<QProcess>();
        // They must not outlive the benchmark, however it ends.
        process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        process->start(program, {QString::fromLatin1(argument())});
        // After a failure the copies already started stay in FProcesses, so stop() or the
        // destructor still ends them.
        if (!process->waitForStarted(5000))
            return false;
        FProcesses.push_back(std::move(process));
    }
    return true;
}

void TCpuLoad::stop()
{
    for (auto &process : FProcesses) {
        process->kill();
        process->waitForFinished(5000);
    }
    FProcesses.clear();
}

void TCpuLoad::spin()
{
    // volatile makes each addition a real memory access, so the endless loop cannot be optimised
    // away.
    volatile unsigned long counter = 0;
    for (;;)
        counter = counter + 1;
}
