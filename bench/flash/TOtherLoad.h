#pragma once

#include <QtGlobal>

#include <cstdint>

// Processor time that processes outside the benchmark (the probe, its X server,
// the program and the spinning processes) used while it measured, so that a
// figure spoiled by unrelated work on the machine can be recognised.
class TOtherLoad
{
public:
    void start();
    // Percent of one core used by other processes since start().
    double stop() const;

private:
    static std::int64_t busyTicksOfMachine();
    static std::int64_t busyTicksOfBenchmark();

    std::int64_t FMachineStart = 0;
    std::int64_t FBenchmarkStart = 0;
    std::int64_t FTimeStart = 0;
};

// Processor time (user and system) a process has used so far, in seconds; -1 when
// it cannot be read.
double cpuSecondsOf(qint64 pid);
