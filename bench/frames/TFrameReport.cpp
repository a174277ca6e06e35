/*
 * Writes the measured series to standard output as tables, a latency comparison and a legend, and
 * to a CSV file with one row per flash. The figures come from the TFrameSeries methods, and
 * nothing here changes a series. printTables picks the series for a table by desktop, load, timing
 * and runAs, then hands them to printSeries, which asks meetsTarget for the verdict. The legend
 * explains the columns by their headings, so a change to a column has to be made there too.
 */
#include "TFrameReport.h"

#include <QFile>
#include <QTextStream>

#include <functional>

// A series with no counted flash misses the target. Missing and stuck flashes are tested on their
// own because counted() leaves them out. Late flashes do not fail a series by being late: with 30
// flashes of which 2 were late but otherwise whole, the other 28 must all have the expected frames
// and agree.
bool meetsTarget(const TFrameSeries &series)
{
    const int counted = series.counted();
    return counted > 0 && series.missing() == 0 && series.stuck() == 0 &&
           series.withExpectedFrames() == counted && series.agreeing() == counted;
}

namespace {

using TRow = std::function<void(const QStringList &)>;

// Joins the parts with commas, leaving out the plain desktop and an empty runAs: "plain", "idle",
// "locked" and no runAs give "idle, locked".
QString tableTitle(const QString &desktop, const QString &load, const QString &timing,
                   const QString &runAs)
{
    // The plain X server's tables keep their titles of old.
    return (desktop == QLatin1String("plain") ? QString() : desktop + QStringLiteral(", ")) + load +
           QStringLiteral(", ") + timing +
           (runAs.isEmpty() ? QString() : QStringLiteral(", ") + runAs);
}

// Timing is not compared here, since printLatencies uses this to pair series of different timings.
bool belongsTo(const TFrameSeries &series, const QString &desktop, const QString &load)
{
    return series.desktop == desktop && series.load == load;
}

// Whom the program ran as in the series of one desktop, load and timing, in the
// order they were measured.
QStringList runsOf(const std::vector<TFrameSeries> &all, const QString &desktop,
                   const QString &load, const QString &timing)
{
    // An empty runAs is an entry like the others and gets its own table. An empty list means there
    // is no such series, and printTables then prints not even a title.
    QStringList runs;
    for (const TFrameSeries &series : all)
        if (belongsTo(series, desktop, load) && series.timing == timing &&
            !runs.contains(series.runAs))
            runs << series.runAs;
    return runs;
}

// Fills one table row. The cells must stand in the order of the headings and widths in
// printTables, 14 of each.
void printSeries(const TRow &row, const TFrameSeries &series, const QString &timing)
{
    const int counted = series.counted();
    // Any timing but "counter" is held to the target, on every desktop.
    const bool locked = timing != QLatin1String("counter");
    const double cpu = series.programCpuPercent();
    // Missing flashes were never shown and stuck ones were, so the sum counts none twice. The
    // share is rounded to a whole percent: 299 of 300 prints as 100% although the target is
    // missed. With no counted flash a dash avoids dividing by zero.
    row({QStringLiteral("%1 ms").arg(series.requestedMs), QString::number(series.expectedFrames()),
         QString::number(counted), QString::number(series.leftOut()),
         QString::number(series.missing() + series.stuck()), QString::number(series.serverLate()),
         series.monitorDistribution(), series.programDistribution(),
         QString::number(series.agreeing()),
         counted
             ? QStringLiteral("%1%").arg(100.0 * series.withExpectedFrames() / counted, 0, 'f', 0)
             : QStringLiteral("-"),
         QString::number(series.medianLatencyMs(), 'f', 1),
         QString::number(series.otherLoad, 'f', 0),
         cpu >= 0 ? QString::number(cpu, 'f', 0) : QStringLiteral("-"),
         // The counter timing counts whole refreshes only through a compositor.
         !locked && series.desktop == QLatin1String("plain") ? QStringLiteral("-")
         : meetsTarget(series)                               ? QStringLiteral("met")
                                                             : QStringLiteral("MISSED")});
}

} // namespace

// The lists set the order of the tables and also act as a filter: a series whose desktop, load or
// timing is not in them is not printed.
void printTables(const std::vector<TFrameSeries> &all, const QStringList &desktops,
                 const QStringList &loads, const QStringList &timings)
{
    QTextStream out(stdout);
    const TRow row = [&out](const QStringList &cells) {
        // One width per column, so a row may have at most 14 cells. Text longer than its width is
        // not cut but pushes the rest of the row to the right. Columns 6 and 7, the two
        // distributions, are aligned left.
        const int widths[] = {9, 3, 4, 5, 5, 7, 18, 18, 6, 8, 7, 6, 5, 6};
        QString line;
        for (int i = 0; i < cells.size(); ++i)
            line += (i ? QStringLiteral(" ") : QString()) +
                    (i == 6 || i == 7 ? cells[i].leftJustified(widths[i])
                                      : cells[i].rightJustified(widths[i]));
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        out << line << "\n";
    };
    for (const QString &desktop : desktops)
        for (const QString &load : loads)
            for (const QString &timing : timings)
                for (const QString &runAs : runsOf(all, desktop, load, timing)) {
                    out << "\n"
                        << tableTitle(desktop, load, timing, runAs)
                        << ": refreshes that showed the word\n";
                    row({QStringLiteral("requested"), QStringLiteral("N"), QStringLiteral("n"),
                         QStringLiteral("left"), QStringLiteral("stuck"), QStringLiteral("srvlate"),
                         QStringLiteral("monitor frames"), QStringLiteral("program frames"),
                         QStringLiteral("agree"), QStringLiteral("exactN"),
                         QStringLiteral("latency"), QStringLiteral("other%"),
                         QStringLiteral("cpu%"), QStringLiteral("target")});
                    // One row per series, in the order of the vector.
                    for (const TFrameSeries &series : all)
                        if (belongsTo(series, desktop, load) && series.timing == timing &&
                            series.runAs == runAs)
                            printSeries(row, series, timing);
                }
}

// Takes the counter series one by one and looks for locked series with the same desktop, load and
// requested time. runAs is not compared, so one counter series can give several lines, one for
// each way the locked program was run.
void printLatencies(const std::vector<TFrameSeries> &all, const QStringList &desktops,
                    const QStringList &loads)
{
    QTextStream out(stdout);
    out << "\nkey-to-onset latency, median ms (target: locked at most one refresh above "
           "counter)\n"
        << "desktop load     locked as   requested  counter   locked  difference  target\n";
    for (const QString &desktop : desktops)
        for (const QString &load : loads)
            for (const TFrameSeries &counter : all) {
                if (!belongsTo(counter, desktop, load) ||
                    counter.timing != QLatin1String("counter"))
                    continue;
                for (const TFrameSeries &locked : all) {
                    // Both sides need a counted flash, as a median is taken of each; a pair
                    // without one gets no line.
                    if (!belongsTo(locked, desktop, load) ||
                        locked.timing != QLatin1String("locked") ||
                        locked.requestedMs != counter.requestedMs || !locked.counted() ||
                        !counter.counted())
                        continue;
                    // Positive when the lock shows the word later. Medians of 24.1 and 12.3 ms
                    // differ by 11.8 ms, which meets the target at a period of 16.7 ms.
                    const double difference = locked.medianLatencyMs() - counter.medianLatencyMs();
                    // Negative widths pad on the right, positive ones on the left; they have to
                    // match the heading above.
                    out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7  %8\n")
                               .arg(desktop, -7)
                               .arg(load, -8)
                               .arg(locked.runAs.isEmpty() ? QStringLiteral("-") : locked.runAs,
                                    -10)
                               .arg(QStringLiteral("%1 ms").arg(counter.requestedMs), 10)
                               .arg(counter.medianLatencyMs(), 8, 'f', 1)
                               .arg(locked.medianLatencyMs(), 8, 'f', 1)
                               .arg(difference, 11, 'f', 1)
                               .arg(difference <= counter.periodMs ? QStringLiteral("met")
                                                                   : QStringLiteral("MISSED"));
                }
            }
}

// selfTest changes only the explanation of the program frames, which then come from the presents
// the server reported and not from a program.
void printLegend(bool selfTest)
{
    QTextStream out(stdout);
    out << "\nN: refreshes the requested time makes at the measured period (nearest whole\n"
           "number, at least 1); n: flashes seen from start to end; left: left out because\n"
           "the probe woke up more than a quarter frame late during them; stuck: never\n"
           "appeared, never went or came back; srvlate: of the n, those whose first frame or\n"
           "first blank frame the server began more than a quarter frame off its grid;\n"
           "monitor frames: "
           "how many flashes showed the word for how many refreshes\n(\"2: 25, 3: 5\");\n"
        << (selfTest
                ? "program frames: the frames between the two presents as the server reported\n"
                  "them;"
                : "program frames: locked, and counter through a compositor, the frames the\n"
                  "program says Present showed; counter on a plain X server, its on-screen\n"
                  "time in whole frames; \"-\" when the program does not report its flashes;")
        << " agree: flashes whose program frames equal the monitor's;\n"
           "exactN: share of flashes with exactly N; latency: median ms from the key to the\n"
           "start of the first frame with the word; other%: processor time of processes\n"
           "outside the benchmark, percent of a core; cpu%: processor time the program used\n"
           "over the series per second of requested display time, percent of a core;\n"
           "target: every counted flash exactly N with the program agreeing (the lock, and\n"
           "the counter timing on a compositing desktop).\n";
}

// Writes all flashes, also the late, missing and stuck ones the tables leave out of their counts,
// so a reader of the file has to filter by the flag columns. A file already at the path is
// replaced.
bool writeCsv(const QString &path, const std::vector<TFrameSeries> &all)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&file);
    // The 19 names stand in the order of the values written below; change both together.
    out << "desktop,load,timing,run_as,requested_ms,program_cpu_percent,flash,shown,cleared,came_"
           "back,"
           "late,worst_late_ms,"
           "server_late,frames,program_planned,program_frames,onscreen_ms,latency_ms,onset_msc\n";
    for (const TFrameSeries &series : all)
        for (std::size_t i = 0; i < series.flashes.size(); ++i) {
            const TFrameFlash &flash = series.flashes[i];
            // The program's reports are matched to the flashes by index. Where there are fewer
            // reports than flashes, a default one fills the row and programFrames gives -1.
            const TProgramFlash said =
                i < series.program.size() ? series.program[i] : TProgramFlash();
            // The flags come out as 1 or 0. A flash that never appeared has an onset start of 0,
            // so its latency is a large negative number and means nothing without the shown
            // column.
            out << series.desktop << ',' << series.load << ',' << series.timing << ','
                << series.runAs << ',' << series.requestedMs << ',' << series.programCpuPercent()
                << ',' << i << ',' << flash.shown << ',' << flash.cleared << ',' << flash.cameBack
                << ',' << flash.late << ',' << flash.worstLateMs << ',' << flash.serverLate << ','
                << flash.frames << ',' << said.planned << ',' << series.programFrames(i) << ','
                << said.onscreenMs << ',' << flash.latencyMs() << ',' << flash.onsetMsc << '\n';
        }
    // The stream hands its text to the file first, then the file to the system. Both results are
    // checked, so that a write failing only at this point, as on a full disk, is still reported.
    out.flush();
    return out.status() == QTextStream::Ok && file.flush();
}
