// A reader's history of 100,000 flashes in 1,000 sessions: how long filling it
// takes, and how soon it is open the way the history window opens it (a new
// connection, the readers, the reader's sessions), and how long reading all of
// the reader's flashes to save them takes. The reader's progress report is
// timed by tarvenau_report_benchmark, on the same file.
//   tarvenau_history_benchmark [--flashes 100000] [--sessions 1000] [--runs 5]
//       [--file PATH]   (default: a temporary file, removed afterwards; a file
//       that exists is opened as it is, without filling it)

#include "HistoryBenchData.h"

#include "history/HistoryStore.h"
#include "history/TSqlHistoryStore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>
#include <ctime>
#include <vector>

using historybench::median;

namespace {

constexpr double kTargetMS = 300;

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const historybench::THistoryBenchOptions options;
    options.addTo(parser);
    parser.process(application);
    historybench::TBenchHistory history;
    if (!history.prepare(parser, options))
        return 1;
    const QString readerId = history.readerId();
    const int runs = history.runs();

    std::vector<double> openMS, readersMS, sessionsMS, flashesMS, windowMS, cpuMS;
    std::size_t sessionsRead = 0, flashesRead = 0;
    THistoryConnection connection;
    connection.localPath = history.path();
    QElapsedTimer timer;
    for (int run = 0; run < runs; ++run) {
        timer.start();
        const auto store = openHistoryStore(connection, QStringLiteral("window-%1").arg(run));
        openMS.push_back(timer.nsecsElapsed() / 1e6);
        // What the history window asks of the store the program holds open.
        QElapsedTimer window;
        window.start();
        const std::clock_t cpuStart = std::clock();
        timer.start();
        const auto readers = store->readers();
        readersMS.push_back(timer.nsecsElapsed() / 1e6);
        timer.start();
        sessionsRead = store->sessions(readerId).size();
        sessionsMS.push_back(timer.nsecsElapsed() / 1e6);
        windowMS.push_back(window.nsecsElapsed() / 1e6);
        // The processor time apart: on a busy machine the wall time also counts
        // the waits for a core.
        cpuMS.push_back(1000.0 * double(std::clock() - cpuStart) / CLOCKS_PER_SEC);
        // All of the reader's flashes are read only to save them ("Daten speichern…").
        timer.start();
        flashesRead = store->readerFlashes(readerId).size();
        flashesMS.push_back(timer.nsecsElapsed() / 1e6);
        if (store->status().state != THistoryStatus::TState::Ready || readers.empty()) {
            std::fprintf(stderr, "%s\n", qPrintable(store->status().message));
            return 1;
        }
    }
    std::printf("History of one reader (SQLite): %zu sessions, %zu flashes, file %.1f MB, "
                "filled in %.1f s\n",
                sessionsRead, flashesRead, QFileInfo(history.path()).size() / 1e6,
                history.fillSeconds());
    std::printf("opening as the history window does, median of %d runs:\n", runs);
    std::printf("  connecting (open, file check, schema) %7.1f ms\n", median(openMS));
    std::printf("  readers()                             %7.1f ms\n", median(readersMS));
    std::printf("  sessions(reader)                      %7.1f ms\n", median(sessionsMS));
    const double window = median(windowMS);
    std::printf("  the window's two calls                %7.1f ms (target %.0f ms: %s), "
                "processor time %.1f ms\n",
                window, kTargetMS, window <= kTargetMS ? "met" : "missed", median(cpuMS));
    std::printf("saving all of the reader's flashes (\"Daten speichern\"):\n");
    std::printf("  readerFlashes(reader)                 %7.1f ms\n", median(flashesMS));
    return 0;
}
