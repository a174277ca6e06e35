#pragma once

#include <QProcess>

#include <memory>
#include <vector>

// Keeps every core busy with processes that only spin, at normal priority, as
// other programs on a loaded machine would. They end with this object.
class TCpuLoad
{
public:
    TCpuLoad() = default;
    ~TCpuLoad() { stop(); }
    TCpuLoad(const TCpuLoad &) = delete;
    TCpuLoad &operator=(const TCpuLoad &) = delete;

    // Starts count copies of program with the argument that makes it spin.
    bool start(const QString &program, int count);
    void stop();
    int count() const { return int(FProcesses.size()); }

    // The argument, and what the program does when it gets it: spin for ever.
    static const char *argument() { return "--spin"; }
    [[noreturn]] static void spin();

private:
    std::vector<std::unique_ptr<QProcess>> FProcesses;
};
