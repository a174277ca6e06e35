/*
 * Turns finished flash series into a readable report and a raw data file. The tables take one load
 * at a time, reduce each matching series to order statistics with TSampleSummary, and judge them
 * in meetsTarget(); the CSV skips the statistics and writes one line per flash. Nothing here
 * changes the series, so both outputs can be made from the same vector in either order.
 */
#include "TFlashReport.h"

#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <cmath>

namespace {

// Puts a plus before zero and positive values, so that a word shown too long stands out from one
// shown too briefly: 0.25 gives +0.25, and -0.25 keeps its own sign.
QString signedMs(double value)
{
    return QStringLiteral("%1%2")
        .arg(value >= 0 ? QStringLiteral("+") : QString())
        .arg(value, 0, 'f', 2);
}

// Decides the target column. The conditions are tried in order: complete data first, then the
// load, then the display time, so a long flash under load is judged by the load's limits and not
// by those for long flashes.
bool meetsTarget(const TFlashSeries &series, const TSampleSummary &error)
{
    // A single lost, stuck or shortened flash fails the series, however good the other figures
    // are. Comparing the counts with planned also catches a series that ended early, whose few
    // flashes might all look good.
    if (series.missing() || series.stuck() || series.cutShort() || error.count < series.planned ||
        series.confirmed < series.planned)
        return false;
    // Any load not named exactly "idle" gets these wider limits, so renaming the idle load would
    // quietly loosen its target.
    if (series.load != QLatin1String("idle"))
        return std::abs(error.median) <= 0.6 && error.p95Absolute <= 2.0;
    // From 20 s on, the worst single flash decides instead of a percentile. Errors from -1.5 to
    // 2.1 ms give 2.1 and miss the limit; -min turns the most negative error into a positive size.
    if (series.requestedMs >= 20000)
        return std::max(-error.min, error.max) <= 2.0;
    // A median of -0.2 ms with a p95Absolute of 0.9 ms meets this; a median of 0.4 ms misses it
    // even if the spread is small.
    return std::abs(error.median) <= 0.3 && error.p95Absolute <= 1.0;
}

// The flashes the history database held: "-" with the history off, marked "!"
// when they are not the flashes the program showed.
QString storedColumn(const TFlashSeries &series)
{
    if (!series.historyOn())
        return QStringLiteral("-");
    // A negative count means that the history could not be read, which is different from a
    // readable history with 0 flashes.
    const QString count =
        series.stored < 0 ? QStringLiteral("none") : QString::number(series.stored);
    return series.historyFailed() ? count + QLatin1Char('!') : count;
}

} // namespace

void printFlashTables(const std::vector<TFlashSeries> &all, const QStringList &loads)
{
    QTextStream out(stdout);
    // The tables follow the order of loads; a series whose load is not in that list is not
    // printed.
    for (const QString &load : loads) {
        out << "\n" << load << ": error = measured - requested duration, ms\n";
        // Each arg() fills the lowest-numbered marker left, so the order of the calls is the order
        // of the columns. Widths must match those of the rows below; a negative width aligns to
        // the left.
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12 %13 %14 %15 %16 %17 %18 "
                              "%19\n")
                   .arg(QStringLiteral("requested"), 9)
                   .arg(QStringLiteral("run as"), -10)
                   .arg(QStringLiteral("history"), -8)
                   .arg(QStringLiteral("n"), 4)
                   .arg(QStringLiteral("stored"), 6)
                   .arg(QStringLiteral("confirmed"), 9)
                   .arg(QStringLiteral("raised"), 6)
                   .arg(QStringLiteral("missing"), 7)
                   .arg(QStringLiteral("stuck"), 5)
                   .arg(QStringLiteral("short"), 5)
                   .arg(QStringLiteral("min"), 7)
                   .arg(QStringLiteral("median"), 7)
                   .arg(QStringLiteral("p95"), 7)
                   .arg(QStringLiteral("max"), 7)
                   .arg(QStringLiteral("p95|err|"), 8)
                   .arg(QStringLiteral("probe+-"), 7)
                   .arg(QStringLiteral("latency"), 7)
                   .arg(QStringLiteral("other%"), 6)
                   .arg(QStringLiteral("target"), 6);
        for (const TFlashSeries &series : all) {
            if (series.load != load)
                continue;
            // The error covers only flashes seen from start to end, while the latency also counts
            // those that appeared but never went, so the two samples can differ in size. The n
            // column shows the first.
            const TSampleSummary error = TSampleSummary::of(series.errors());
            const TSampleSummary latency = TSampleSummary::of(series.latencies());
            out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12 %13 %14 %15 %16 %17 "
                                  "%18 %19\n")
                       .arg(QStringLiteral("%1 ms").arg(series.requestedMs), 9)
                       .arg(series.runAs, -10)
                       .arg(series.history, -8)
                       .arg(error.count, 4)
                       .arg(storedColumn(series), 6)
                       .arg(series.confirmed, 9)
                       .arg(series.raised(), 6)
                       .arg(series.missing(), 7)
                       .arg(series.stuck(), 5)
                       .arg(series.cutShort(), 5)
                       .arg(signedMs(error.min), 7)
                       .arg(signedMs(error.median), 7)
                       .arg(signedMs(error.p95), 7)
                       .arg(signedMs(error.max), 7)
                       .arg(error.p95Absolute, 8, 'f', 2)
                       .arg(series.widestUncertaintyMs(), 7, 'f', 3)
                       .arg(latency.median, 7, 'f', 1)
                       .arg(series.otherLoad, 6, 'f', 0)
                       .arg(meetsTarget(series, error) ? QStringLiteral("met")
                                                       : QStringLiteral("MISSED"),
                            6);
        }
    }
    out << "\nrun as: user+rtkit: an ordinary user with the system's RealtimeKit service;\n"
           "user: the same user without it; root: as root. history: off: no reader chosen,\n"
           "nothing stored; local: a reader chosen, every flash stored by the program's\n"
           "writer thread in a local SQLite file; postgres: the same on the benchmark's\n"
           "PostgreSQL server. stored: the reader's flashes in the database after the run,\n"
           "read with the program's own store; \"!\" marks a row where they are not the\n"
           "flashes the program showed, a failure of the benchmark. raised: flashes during\n"
           "which the showing thread's nice value was negative (read when the word appeared).\n"
           "n: flashes measured from start to end; confirmed: flashes whose on-screen time\n"
           "the program recorded as confirmed by the display (not \"nicht bestätigt\");\n"
           "missing: never appeared; stuck: never\n"
           "went, or came back; short: shorter than requested beyond the probe's\n"
           "uncertainty; probe+-: widest uncertainty of a duration; latency: median ms\n"
           "from sending the key to the word on the screen (a button's keyboard\n"
           "accelerator clicks it 100 ms after the key); other%: processor time that\n"
           "processes outside the benchmark used meanwhile, in percent of one core (the\n"
           "PostgreSQL server's processes among them).\n";
}

bool writeFlashCsv(const QString &path, const std::vector<TFlashSeries> &all)
{
    QFile file(path);
    // Truncate replaces the rows of an earlier run instead of adding to them.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&file);
    out << "load,run_as,history,requested_ms,flash,nice_shown,shown,cleared,latency_ms,"
           "duration_ms,error_ms,uncertainty_ms,key_ns,onset_ns,offset_ns\n";
    for (const TFlashSeries &series : all)
        for (std::size_t i = 0; i < series.flashes.size(); ++i) {
            const TFlashMeasurement &flash = series.flashes[i];
            // i starts again at 0 in every series, so a flash is identified only together with the
            // columns before it. The stream's default of six significant digits turns 20000.123 ms
            // into 20000.1; the nanosecond columns are integers and stay exact.
            out << series.load << ',' << series.runAs << ',' << series.history << ','
                << series.requestedMs << ',' << i << ',' << flash.niceShown << ',' << flash.shown
                << ',' << flash.cleared << ',' << flash.latencyMs() << ','
                << (flash.cleared ? flash.durationMs() : 0.0) << ','
                << (flash.cleared ? flash.durationMs() - series.requestedMs : 0.0) << ','
                << flash.uncertaintyMs() << ',' << flash.keyTime << ',' << flash.onset << ','
                << flash.offset << '\n';
        }
    return true;
}
