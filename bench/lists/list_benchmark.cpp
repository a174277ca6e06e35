// Times loading and the orderings on a large word list, the start-up of the
// program with that list saved and ordered, and GNU sort on the same file, and
// prints one table with the targets. Run by bench/run-list-benchmark.sh:
//   tarvenau_list_benchmark --program build-bench/tarvenau [--runs 5] [word-list]
// The collation is the system's: run it with LC_ALL=de_DE.UTF-8 for German.
//
// Each step runs in a child process of its own (this program again, with --step),
// so that its peak memory is its own: one cold run first, then --runs runs, each
// on a fresh copy of the loaded list.

#include "TStartupProbe.h"
#include "TStepRun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QProcess>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

struct TOptions
{
    QString program;
    QString list = QStringLiteral("/usr/share/dict/ngerman");
    int runs = 5;
    QString step; // set in a child
};

std::optional<TOptions> parseOptions(const QStringList &arguments)
{
    TOptions options;
    for (qsizetype k = 1; k < arguments.size(); ++k) {
        const QString &argument = arguments[k];
        const bool hasValue = k + 1 < arguments.size();
        if (argument == QLatin1String("--program") && hasValue)
            options.program = arguments[++k];
        else if (argument == QLatin1String("--runs") && hasValue)
            options.runs = std::max(1, arguments[++k].toInt());
        else if (argument == QLatin1String("--step") && hasValue)
            options.step = arguments[++k];
        else if (!argument.startsWith(QLatin1String("--")))
            options.list = argument;
        else
            return std::nullopt;
    }
    return options;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// GNU sort, case folded, in the current locale, output thrown away.
std::vector<double> timeGnuSort(const QString &list, int runs)
{
    std::vector<double> seconds;
    for (int run = 0; run < runs; ++run) {
        QProcess sort;
        sort.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        sort.start(QStringLiteral("sort"), {QStringLiteral("-f"), list});
        if (!sort.waitForFinished(60000) || sort.exitCode() != 0)
            return {};
        seconds.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    return seconds;
}

QString verdict(bool met)
{
    return met ? QStringLiteral("met") : QStringLiteral("MISSED");
}

void printRow(const char *name, const QString &cold, const QString &typical, const QString &memory,
              const QString &target, const QString &result)
{
    std::printf("%-28s %10s %10s %22s   %-22s %s\n", name, qPrintable(cold), qPrintable(typical),
                qPrintable(memory), qPrintable(target), qPrintable(result));
}

QString milliseconds(double seconds)
{
    return QString::number(seconds * 1000, 'f', 1) + QStringLiteral(" ms");
}

QString megabytes(double kilobytes)
{
    return QString::number(kilobytes / 1024, 'f', 1) + QStringLiteral(" MB");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    // Figures with a decimal point, whatever the locale; the collation stays the system's.
    std::setlocale(LC_NUMERIC, "C");
    const std::optional<TOptions> options = parseOptions(QCoreApplication::arguments());
    if (!options || (options->step.isEmpty() && options->program.isEmpty())) {
        std::fprintf(stderr, "usage: %s --program <tarvenau> [--runs N] [word-list file]\n",
                     argv[0]);
        return 2;
    }
    if (!options->step.isEmpty())
        return runStepInThisProcess(options->step, options->list, options->runs);

    std::printf("Word list %s, collation %s, %d runs each (median; cold = first run in a new "
                "process)\n",
                qPrintable(options->list), qPrintable(QLocale::system().collation().name()),
                options->runs);
    std::fflush(stdout);

    const QStringList steps{QStringLiteral("load"), QStringLiteral("alphabetical-ascending"),
                            QStringLiteral("alphabetical-descending"),
                            QStringLiteral("length-ascending"), QStringLiteral("shuffle")};
    std::vector<TStepResult> results;
    for (const QString &step : steps) {
        const std::optional<TStepResult> result = runStepInChild(
            QCoreApplication::applicationFilePath(), step, options->list, options->runs);
        if (!result) {
            std::fprintf(stderr, "step %s failed\n", qPrintable(step));
            return 1;
        }
        results.push_back(*result);
    }
    const std::vector<double> sortSeconds = timeGnuSort(options->list, options->runs);
    if (sortSeconds.empty()) {
        std::fprintf(stderr, "GNU sort failed\n");
        return 1;
    }
    const std::optional<TStartupResult> startup =
        measureStartups(options->program, options->list, options->runs);
    if (!startup) {
        std::fprintf(stderr, "the program's start-up could not be measured\n");
        return 1;
    }

    std::printf("\n");
    printRow("step", QStringLiteral("cold"), QStringLiteral("median"),
             QStringLiteral("peak RSS (+ by step)"), QStringLiteral("target"), QString());
    const double gnuSort = median(sortSeconds);
    for (const TStepResult &result : results) {
        const double typical = median(result.seconds);
        QString target;
        QString met;
        if (result.name == QLatin1String("load")) {
            target = QStringLiteral("<= 50 ms");
            met = verdict(typical <= 0.050);
        } else if (result.name == QLatin1String("shuffle")) {
            target = QStringLiteral("<= 20 ms");
            met = verdict(typical <= 0.020);
        }
        printRow(qPrintable(result.name), milliseconds(result.coldSeconds), milliseconds(typical),
                 megabytes(result.peakKilobytes) + QStringLiteral(" (+") +
                     megabytes(result.addedKilobytes) + QStringLiteral(")"),
                 target, met);
    }
    printRow("GNU sort -f (2 threads)", QString(), milliseconds(gnuSort), QString(), QString(),
             QString());
    const double alphabetical = median(results[1].seconds);
    const double ratio = alphabetical / gnuSort;
    printRow("alphabetical / GNU sort", QString::number(results[1].coldSeconds / gnuSort, 'f', 2),
             QString::number(ratio, 'f', 2), QString(), QStringLiteral("<= 0.50"),
             verdict(ratio <= 0.5));
    printRow("start-up to shown window", QString(), milliseconds(startup->medianSeconds), QString(),
             QStringLiteral("<= 1500 ms"), verdict(startup->medianSeconds <= 1.5));
    printRow("program peak memory (VmHWM)", QString(), megabytes(startup->peakKilobytes), QString(),
             QStringLiteral("<= 150 MB"), verdict(startup->peakKilobytes <= 150 * 1024));
    std::printf("\nMedian: of the runs after the cold one, each on a fresh copy of the list in "
                "the same process.\nThe ratio's cold figure is the cold alphabetical run over "
                "GNU sort's median.\nPeak RSS: the step's process at its highest (VmHWM), with "
                "the loaded list and Qt;\n(+) what the step added to it. The program's figure is "
                "the largest VmHWM of its runs,\nread once its window was shown with the list "
                "ordered.\nStart-up runs: %s\n",
                qPrintable(startup->runsText));
    return 0;
}
