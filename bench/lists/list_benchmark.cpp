// Times loading and the orderings on a large word list, the start-up of the
// program with that list saved and ordered, GNU sort on the same file, and the
// orderings on lists of many equal words (a million empty lines, one word 200,000
// times), and prints one table with the targets. Run by bench/run-list-benchmark.sh:
//   tarvenau_list_benchmark --program build-bench/tarvenau [--runs 5] [--quiet-wait 60]
//       [word-list]
//   tarvenau_list_benchmark --equal-words-only [--runs 5] [--quiet-wait 60]
//   tarvenau_list_benchmark --word-table-only [--runs 5] [--quiet-wait 60] [dictionary]
// The rows of German words (bench/lists/TWordTableSteps.h) time the syllable
// patterns, the syllables of the whole dictionary, the word table made from its
// sources and loaded, and the list maker's previews.
// The collation is the system's: run it with LC_ALL=de_DE.UTF-8 for German.
//
// Each step runs in a child process of its own (this program again, with --step),
// so that its peak memory is its own: one cold run first, then --runs runs, each
// on a fresh copy of the loaded list. Before each step it waits a while for other
// work on the machine to end, and shows how much there was.

#include "TStartupProbe.h"
#include "TStepRun.h"
#include "TWordTableSteps.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QThread>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include <unistd.h>
#include <vector>

namespace {

// Other work, in percent of one core, below which the machine counts as quiet.
constexpr double kQuietLoad = 10;

struct TOptions
{
    QString program;
    QString list = QStringLiteral("/usr/share/dict/ngerman");
    int runs = 5;
    int quietWaitS = 60;
    QString step; // set in a child
    // Only the lists of many equal words, without the word list and the start-up.
    bool equalWordsOnly = false;
    // Only the rows of German words (the syllables, the word table, the list maker).
    bool wordTableOnly = false;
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
        else if (argument == QLatin1String("--quiet-wait") && hasValue)
            options.quietWaitS = std::max(1, arguments[++k].toInt());
        else if (argument == QLatin1String("--equal-words-only"))
            options.equalWordsOnly = true;
        else if (argument == QLatin1String("--word-table-only"))
            options.wordTableOnly = true;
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

// The whole machine's busy time over one second, in percent of one core (this
// benchmark sleeps meanwhile, so it is other work).
double machineLoadPercent()
{
    const auto busyTicks = [] {
        QFile stat(QStringLiteral("/proc/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            return std::int64_t(0);
        // cpu  user nice system idle iowait irq softirq steal
        const QList<QByteArray> fields = stat.readLine().simplified().split(' ');
        std::int64_t busy = 0;
        for (qsizetype i = 1; i < fields.size() && i <= 8; ++i)
            if (i != 4 && i != 5)
                busy += fields[i].toLongLong();
        return busy;
    };
    const std::int64_t before = busyTicks();
    QThread::msleep(1000);
    return double(busyTicks() - before) * 100.0 / double(sysconf(_SC_CLK_TCK));
}

// A figure is only worth as much as the machine was free of other work: waits up
// to maxSeconds for it to end, then measures anyway. The last load seen.
double waitForQuietMachine(int maxSeconds)
{
    double load = machineLoadPercent();
    for (int second = 1; second < maxSeconds && load >= kQuietLoad; ++second) {
        if (second % 10 == 1)
            std::fprintf(stderr,
                         "waiting for other work on the machine to end (%.0f%% of a core)\n", load);
        load = machineLoadPercent();
    }
    return load;
}

QString verdict(bool met)
{
    return met ? QStringLiteral("met") : QStringLiteral("MISSED");
}

void printRow(const char *name, const QString &cold, const QString &typical, const QString &memory,
              const QString &target, const QString &result,
              std::optional<double> load = std::nullopt)
{
    const QString other = load ? QString::number(*load, 'f', 0) + QStringLiteral("%") : QString();
    std::printf("%-28s %10s %10s %22s   %-11s %-7s %s\n", name, qPrintable(cold),
                qPrintable(typical), qPrintable(memory), qPrintable(target), qPrintable(result),
                qPrintable(other));
}

QString milliseconds(double seconds)
{
    return QString::number(seconds * 1000, 'f', 1) + QStringLiteral(" ms");
}

QString megabytes(double kilobytes)
{
    return QString::number(kilobytes / 1024, 'f', 1) + QStringLiteral(" MB");
}

QString memoryText(const TStepResult &result)
{
    return megabytes(result.peakKilobytes) + QStringLiteral(" (+") +
           megabytes(result.addedKilobytes) + QStringLiteral(")");
}

// Lists of many equal words, each a row after the word list's: the orderings once
// took quadratic time on them.
struct TEqualWordsRow
{
    const char *step;
    const char *label;
};
const TEqualWordsRow kEqualWordsRows[] = {
    {"empty-lines-alphabetical", "1M empty lines, alphabetical"},
    {"empty-lines-length", "1M empty lines, length"},
    {"one-word-alphabetical", "200k one word, alphabetical"},
    {"one-word-length", "200k one word, length"},
};

// The rows of the word list: its steps (in the order run), GNU sort, the start-up.
// The word list's steps are the first `steps` results.
void printWordListRows(const std::vector<TStepResult> &results, std::size_t steps,
                       const std::vector<double> &loads, const TStartupResult &startup,
                       double startupLoad)
{
    const double gnuSort = median(results[1].sortSeconds);
    for (std::size_t k = 0; k < steps; ++k) {
        const TStepResult &result = results[k];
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
                 memoryText(result), target, met, loads[k]);
    }
    printRow("GNU sort -f (2 threads)", milliseconds(results[1].coldSortSeconds),
             milliseconds(gnuSort), QString(), QString(), QString(), loads[1]);
    const double alphabetical = median(results[1].seconds);
    const double ratio = alphabetical / gnuSort;
    printRow("alphabetical / GNU sort", QString::number(results[1].coldSeconds / gnuSort, 'f', 2),
             QString::number(ratio, 'f', 2), QString(), QStringLiteral("<= 0.50"),
             verdict(ratio <= 0.5), loads[1]);
    printRow("start-up to shown window", QString(), milliseconds(startup.medianSeconds), QString(),
             QStringLiteral("<= 1500 ms"), verdict(startup.medianSeconds <= 1.5), startupLoad);
    printRow("program peak memory (VmHWM)", QString(), megabytes(startup.peakKilobytes), QString(),
             QStringLiteral("<= 150 MB"), verdict(startup.peakKilobytes <= 150 * 1024),
             startupLoad);
}

void printWordListNotes(const TStartupResult &startup)
{
    std::printf("\nMedian: of the runs after the cold one, each on a fresh copy of the list in "
                "the same process.\nGNU sort ran right after each alphabetical run. Other load: "
                "the machine's busy time just\nbefore the step, in percent of one core.\nThe "
                "ratio's cold figure is the cold alphabetical run over "
                "GNU sort's median.\nPeak RSS: the step's process at its highest (VmHWM), with "
                "the loaded list and Qt;\n(+) what the step added to it. The program's figure is "
                "the largest VmHWM of its runs,\nread once its window was shown with the list "
                "ordered.\nStart-up runs: %s\n",
                qPrintable(startup.runsText));
}

} // namespace

int main(int argc, char *argv[])
{
    // The step that opens the list dialog needs widgets: an application of
    // them, offscreen; every other step a plain one.
    bool dialog = false;
    for (int k = 1; k + 1 < argc; ++k)
        dialog = dialog || (std::strcmp(argv[k], "--step") == 0 &&
                            std::strcmp(argv[k + 1], "list-dialog") == 0);
    if (dialog)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> application =
        dialog ? std::make_unique<QApplication>(argc, argv)
               : std::make_unique<QCoreApplication>(argc, argv);
    // Figures with a decimal point, whatever the locale; the collation stays the system's.
    std::setlocale(LC_NUMERIC, "C");
    const std::optional<TOptions> options = parseOptions(QCoreApplication::arguments());
    if (!options || (options->step.isEmpty() && options->program.isEmpty() &&
                     !options->equalWordsOnly && !options->wordTableOnly)) {
        std::fprintf(stderr,
                     "usage: %s --program <tarvenau> [--runs N] [--quiet-wait S] [word-list file]\n"
                     "       %s --equal-words-only [--runs N] [--quiet-wait S]\n"
                     "       %s --word-table-only [--runs N] [--quiet-wait S] [dictionary]\n",
                     argv[0], argv[0], argv[0]);
        return 2;
    }
    if (!options->step.isEmpty())
        return runStepInThisProcess(options->step, options->list, options->runs);

    if (options->equalWordsOnly)
        std::printf("Lists of equal words, collation %s, %d runs each (median; cold = first run "
                    "in a new process)\n",
                    qPrintable(QLocale::system().collation().name()), options->runs);
    else
        std::printf("Word list %s, collation %s, %d runs each (median; cold = first run in a new "
                    "process)\n",
                    qPrintable(options->list), qPrintable(QLocale::system().collation().name()),
                    options->runs);
    std::fflush(stdout);

    // The word list's steps, then those of German words, then the lists of equal words.
    const bool wordList = !options->equalWordsOnly && !options->wordTableOnly;
    const bool wordTable = !options->equalWordsOnly;
    const bool equalWords = !options->wordTableOnly;
    QStringList steps;
    if (wordList)
        steps = QStringList{QStringLiteral("load"), QStringLiteral("alphabetical-ascending"),
                            QStringLiteral("alphabetical-descending"),
                            QStringLiteral("length-ascending"), QStringLiteral("shuffle")};
    const std::size_t wordListSteps = static_cast<std::size_t>(steps.size());
    if (wordTable)
        for (std::size_t k = 0; k < kWordTableRowCount; ++k)
            steps << QString::fromLatin1(kWordTableRows[k].step);
    const std::size_t wordTableFirst = wordListSteps;
    const std::size_t equalWordsFirst = static_cast<std::size_t>(steps.size());
    if (equalWords)
        for (const TEqualWordsRow &row : kEqualWordsRows)
            steps << QString::fromLatin1(row.step);
    std::vector<TStepResult> results;
    std::vector<double> loads;
    for (const QString &step : steps) {
        loads.push_back(waitForQuietMachine(options->quietWaitS));
        const std::optional<TStepResult> result = runStepInChild(
            QCoreApplication::applicationFilePath(), step, options->list, options->runs);
        if (!result) {
            std::fprintf(stderr, "step %s failed\n", qPrintable(step));
            return 1;
        }
        results.push_back(*result);
    }
    std::optional<TStartupResult> startup;
    double startupLoad = 0;
    if (wordList) {
        startupLoad = waitForQuietMachine(options->quietWaitS);
        startup = measureStartups(options->program, options->list, options->runs);
        if (!startup) {
            std::fprintf(stderr, "the program's start-up could not be measured\n");
            return 1;
        }
    }

    std::printf("\n");
    std::printf("%-28s %10s %10s %22s   %-11s %-7s %s\n", "step", "cold", "median",
                "peak RSS (+ by step)", "target", "", "other load");
    if (startup)
        printWordListRows(results, wordListSteps, loads, *startup, startupLoad);
    for (std::size_t k = wordTableFirst; k < equalWordsFirst; ++k) {
        const TStepResult &result = results[k];
        const TWordTableRow &row = kWordTableRows[k - wordTableFirst];
        const double typical = median(result.seconds);
        const bool target = row.targetSeconds > 0;
        printRow(row.label, milliseconds(result.coldSeconds), milliseconds(typical),
                 memoryText(result),
                 target ? QStringLiteral("<= %1 ms").arg(row.targetSeconds * 1000) : QString(),
                 target ? verdict(typical <= row.targetSeconds) : QString(), loads[k]);
    }
    for (std::size_t k = equalWordsFirst; k < results.size(); ++k) {
        const TStepResult &result = results[k];
        const double typical = median(result.seconds);
        printRow(kEqualWordsRows[k - equalWordsFirst].label, milliseconds(result.coldSeconds),
                 milliseconds(typical), memoryText(result), QStringLiteral("<= 500 ms"),
                 verdict(typical <= 0.500 && result.coldSeconds <= 0.500), loads[k]);
    }
    if (startup)
        printWordListNotes(*startup);
    if (wordTable)
        std::printf("\nGerman words: the list is the dictionary; the table the program's derived "
                    "one (Wortschatz.txt).\nThe previews' cold run includes making the "
                    "table's lookup in any case (pseudo-words).\n");
    if (equalWords)
        std::printf("\nThe target of the lists of equal words holds for the cold run and the "
                    "median.\n");
    return 0;
}
