#pragma once

#include <QString>

// What the benchmarks on screen share about the machine they run on.

// "2 cores (nproc), <processor>; Debian <version>, Linux <release>, Xvfb <version>"
QString machineDescription();

// The probe is the measuring instrument: it runs above everything it measures
// (SCHED_FIFO 90, or else nice -20). Processes it starts get normal scheduling
// back. Returns what it got.
QString raiseProbePriority();

// A figure is only worth as much as the machine was free of other work: waits up
// to this many seconds for other processes to use less than a tenth of a core,
// then goes on anyway (the tables show the load).
void waitForQuietMachine(int seconds);

// A line on standard error, at once.
void progress(const QString &message);
