/*
 * Runs one benchmark step in a child process and carries its figures back as text. runStepInChild
 * starts the given executable with --step, waits for it and parses its standard output, where a
 * line is a key, a space and a number. runStepInThisProcess is the other end: it offers the name
 * to wordTableStep first, otherwise takes it as loading or an ordering, and prints the cold run,
 * the timed runs and then the memory. Messages go to standard error, which the child forwards to
 * the parent's, so they never mix with the figures.
 */
#include "TStepRun.h"

#include "ProcessStatus.h"
#include "TWordTableSteps.h"

#include "core/CommandError.h"
#include "core/ProgramRandom.h"
#include "core/WordList.h"
#include "core/WordListFile.h"
#include "core/WordOrdering.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <cstdio>
#include <functional>

namespace {

// GNU sort, case folded, in the current locale, output thrown away; its elapsed
// time, or nothing when it failed.
std::optional<double> timeGnuSort(const QString &list)
{
    QProcess sort;
    sort.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    // Started before the process, so the time includes launching sort and its reading of the file.
    timer.start();
    sort.start(QStringLiteral("sort"), {QStringLiteral("-f"), list});
    if (!sort.waitForFinished(60000) || sort.exitStatus() != QProcess::NormalExit ||
        sort.exitCode() != 0)
        return std::nullopt;
    return double(timer.nsecsElapsed()) / 1e9;
}

using TOrdering = std::function<void(TWordList &)>;

// The lists of many equal words that the orderings once needed quadratic time for:
// the step's name is the list's name followed by the ordering.
const QString kEmptyLines = QStringLiteral("empty-lines-");
const QString kOneWord = QStringLiteral("one-word-");

// The text for a step whose name begins with one of the two list names, or nothing, which makes
// the caller read the list from its file.
std::optional<QByteArray> generatedList(const QString &step)
{
    if (step.startsWith(kEmptyLines))
        return QByteArray("\r\n").repeated(1000000);
    if (step.startsWith(kOneWord))
        return QByteArray("Haus\r\n").repeated(200000);
    return std::nullopt;
}

// Turns a step's name into the call that orders a list, or nothing when the name is no ordering.
std::optional<TOrdering> orderingNamed(QString step)
{
    // The returned functions keep using this generator after orderingNamed has ended, so it has to
    // outlive them.
    std::mt19937 &generator = programRandom();
    // Reduces the equal-word steps to the ordinary names: "empty-lines-alphabetical" becomes
    // "alphabetical-ascending" and "one-word-length" becomes "length-ascending".
    for (const QString &listName : {kEmptyLines, kOneWord})
        if (step.startsWith(listName))
            step = step.sliced(listName.size()) + QStringLiteral("-ascending");
    if (step == QLatin1String("alphabetical-ascending"))
        return [&](TWordList &list) {
            SortAlphabetical(list, true, generator);
        };
    if (step == QLatin1String("alphabetical-descending"))
        return [&](TWordList &list) {
            SortAlphabetical(list, false, generator);
        };
    if (step == QLatin1String("length-ascending"))
        return [&](TWordList &list) {
            SortByLength(list, true, generator);
        };
    if (step == QLatin1String("shuffle"))
        return [&](TWordList &list) {
            ShuffleWords(list, generator);
        };
    return std::nullopt;
}

} // namespace

std::optional<TStepResult> runStepInChild(const QString &self, const QString &step,
                                          const QString &list, int runs)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // These have to stay in step with the option parser in main, which takes the argument without
    // dashes as the list.
    child.start(self, {QStringLiteral("--step"), step, QStringLiteral("--runs"),
                       QString::number(runs), list});
    // The ten minutes cover all runs of the step together, GNU sort's included.
    if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0)
        return std::nullopt;
    TStepResult result;
    result.name = step;
    // "run 0.123456" adds 0.123456 to the timed runs. The empty piece after the last newline has
    // one field and is skipped, as is any other line without exactly two.
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 2)
            continue;
        // Expects a decimal point whatever the locale, which is why main sets LC_NUMERIC to "C"
        // before the child prints.
        const double value = fields[1].toDouble();
        if (fields[0] == "cold")
            result.coldSeconds = value;
        else if (fields[0] == "run")
            result.seconds.push_back(value);
        else if (fields[0] == "peak")
            result.peakKilobytes = value;
        else if (fields[0] == "added")
            result.addedKilobytes = value;
        else if (fields[0] == "cold-sort")
            result.coldSortSeconds = value;
        else if (fields[0] == "sort")
            result.sortSeconds.push_back(value);
    }
    // The cold run has a key of its own, so runs 5 must yield exactly five "run" lines; otherwise
    // the result is refused even though the child exited with 0.
    if (int(result.seconds.size()) != runs)
        return std::nullopt;
    return result;
}

namespace {

// A step on German words: one cold run and `runs` timed ones, the list being the
// dictionary.
int runWordTableStep(const TTimedStep &timed, int runs)
{
    // Taken before the first run, so what that run loads and keeps counts as added memory.
    const double residentBefore = processStatusKilobytes(QStringLiteral("self"), "VmRSS");
    for (int run = 0; run <= runs; ++run) {
        const std::optional<double> seconds = timed();
        if (!seconds)
            return 1;
        std::printf("%s %.6f\n", run == 0 ? "cold" : "run", *seconds);
    }
    const double peak = processStatusKilobytes(QStringLiteral("self"), "VmHWM");
    // A peak of 65000 after a start at 40000 prints "added 25000".
    std::printf("peak %.0f\nadded %.0f\n", peak, peak - residentBefore);
    return 0;
}

} // namespace

// Returns 0 on success, 1 when a run failed and 2 for an unknown step; the parent treats anything
// but 0 as failure.
int runStepInThisProcess(const QString &step, const QString &list, int runs)
{
    if (const std::optional<TTimedStep> timed = wordTableStep(step, list))
        return runWordTableStep(*timed, runs);
    const bool load = step == QLatin1String("load");
    // Compares the full name, so "empty-lines-alphabetical" gets no GNU sort although it uses the
    // same ordering: its text is generated and lies in no file that sort could read.
    const bool withGnuSort = step == QLatin1String("alphabetical-ascending");
    const std::optional<TOrdering> ordering = orderingNamed(step);
    if (!load && !ordering) {
        std::fprintf(stderr, "unknown step %s\n", qPrintable(step));
        return 2;
    }
    try {
        const std::optional<QByteArray> generated = generatedList(step);
        // An ordering gets its text once, before the resident size is taken, so the text is not
        // counted as added memory. Loading leaves it empty, because reading the file is part of
        // what it times.
        const QByteArray text =
            load ? QByteArray() : (generated ? *generated : readWordListFile(list));
        const double residentBefore = processStatusKilobytes(QStringLiteral("self"), "VmRSS");
        for (int run = 0; run <= runs; ++run) {
            QElapsedTimer timer;
            std::int32_t count = 0;
            if (load) {
                // What "Datei laden" does: read, decode, store.
                timer.start();
                TWordList words;
                words.setText(readWordListFile(list));
                count = words.count();
                const double seconds = double(timer.nsecsElapsed()) / 1e9;
                std::printf("%s %.6f\n", run == 0 ? "cold" : "run", seconds);
            } else {
                // Each run fills a new list from the same text, since ordering an already ordered
                // list would be different work. The clock starts only after the filling.
                TWordList words;
                words.setText(text);
                timer.start();
                (*ordering)(words);
                const double seconds = double(timer.nsecsElapsed()) / 1e9;
                count = words.count();
                std::printf("%s %.6f\n", run == 0 ? "cold" : "run", seconds);
            }
            // Without words the time would mean nothing, so the step fails instead of reporting
            // it.
            if (count == 0) {
                std::fprintf(stderr, "no words in %s\n", qPrintable(list));
                return 1;
            }
            if (withGnuSort) {
                const std::optional<double> sortSeconds = timeGnuSort(list);
                if (!sortSeconds) {
                    std::fprintf(stderr, "GNU sort failed on %s\n", qPrintable(list));
                    return 1;
                }
                std::printf("%s %.6f\n", run == 0 ? "cold-sort" : "sort", *sortSeconds);
            }
        }
        const double peak = processStatusKilobytes(QStringLiteral("self"), "VmHWM");
        std::printf("peak %.0f\nadded %.0f\n", peak, peak - residentBefore);
    } catch (const TCommandError &error) {
        // Figures already printed do no harm: the exit code of 1 makes the parent discard them.
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    return 0;
}
