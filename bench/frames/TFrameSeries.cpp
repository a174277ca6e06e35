/*
 * Reads the program's flash lines into records and reduces a series to the figures of the report.
 * The monitor's flashes and the program's records are two lists matched by index, and
 * programFrames is where a record becomes a frame count. Most figures take in only flashes that
 * pass TFrameFlash::counted(); the left out, missing and stuck ones are counted separately.
 * Nothing is stored, so each call works from the lists as they are.
 */
#include "TFrameSeries.h"

#include "TFlashSeries.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// The map keeps the frame counts in ascending order, whatever order the flashes came in.
QString distribution(const std::map<int, int> &counts)
{
    QStringList parts;
    for (const auto &[frames, count] : counts)
        parts << QStringLiteral("%1: %2").arg(frames).arg(count);
    return parts.isEmpty() ? QStringLiteral("-") : parts.join(QStringLiteral(", "));
}

} // namespace

// Turns the program's output into one record per complete flash line, in order; other lines are
// passed over.
std::vector<TProgramFlash> parseFlashLog(const QByteArray &output)
{
    // The fields are found by name wherever they stand after the word, so that a
    // line with more fields still counts.
    static const QRegularExpression field(
        QStringLiteral(R"( (locked|planned|shown|onscreen_ms|cut)=(-?[\d.]+)(?= |$))"));
    static const QRegularExpression confirmed(QStringLiteral(R"( confirmed=(\w+)(?= |$))"));
    std::vector<TProgramFlash> result;
    for (const QByteArray &bytes : output.split('\n')) {
        const QString line = QString::fromUtf8(bytes).trimmed();
        // The last occurrence is taken, so that text earlier in the line that looks like a field
        // is not read as one.
        const qsizetype fieldsFrom = line.lastIndexOf(QLatin1String(" requested_ms="));
        if (!line.startsWith(QLatin1String("flash ")) || fieldsFrom < 0)
            continue;
        TProgramFlash flash;
        int found = 0;
        // The pattern only looks ahead at the blank after a value, leaving it for the next field,
        // whose match begins with it.
        for (auto matches = field.globalMatch(line, fieldsFrom); matches.hasNext();) {
            const QRegularExpressionMatch match = matches.next();
            const QString name = match.captured(1);
            const QString value = match.captured(2);
            if (name == QLatin1String("locked"))
                flash.locked = value == QLatin1String("1");
            else if (name == QLatin1String("planned"))
                flash.planned = value.toInt();
            else if (name == QLatin1String("shown"))
                flash.shown = value.toInt();
            else if (name == QLatin1String("cut"))
                flash.cutShort = value == QLatin1String("1");
            else
                flash.onscreenMs = value.toDouble();
            // cut may be absent, so it does not count towards the four required fields.
            found += name == QLatin1String("cut") ? 0 : 1;
        }
        if (const QRegularExpressionMatch match = confirmed.match(line, fieldsFrom);
            match.hasMatch())
            flash.confirmedBy = match.captured(1);
        if (found == 4)
            result.push_back(flash);
    }
    return result;
}

// At a period of 16.7 ms, 50 ms makes 3 frames and 5 ms still makes 1. Without a valid period the
// result is 0.
int framesFor(double ms, double periodMs)
{
    return periodMs > 0 ? std::max(1, int(std::lround(ms / periodMs))) : 0;
}

int TFrameSeries::counted() const
{
    return int(std::count_if(flashes.begin(), flashes.end(),
                             [](const TFrameFlash &flash) { return flash.counted(); }));
}

// Looks at lateness alone, so a late flash that never appeared is in missing() as well and the two
// may overlap.
int TFrameSeries::leftOut() const
{
    return int(std::count_if(flashes.begin(), flashes.end(),
                             [](const TFrameFlash &flash) { return flash.late; }));
}

int TFrameSeries::serverLate() const
{
    return int(std::count_if(flashes.begin(), flashes.end(), [](const TFrameFlash &flash) {
        return flash.counted() && flash.serverLate;
    }));
}

int TFrameSeries::missing() const
{
    return int(std::count_if(flashes.begin(), flashes.end(),
                             [](const TFrameFlash &flash) { return !flash.shown; }));
}

// Never overlaps with missing(), which takes the flashes that were not shown.
int TFrameSeries::stuck() const
{
    return int(std::count_if(flashes.begin(), flashes.end(), [](const TFrameFlash &flash) {
        return flash.shown && (!flash.cleared || flash.cameBack);
    }));
}

// The frames the program claims for a flash, or -1 when it reported nothing usable.
int TFrameSeries::programFrames(std::size_t flash) const
{
    if (flash >= program.size())
        return -1;
    const TProgramFlash &said = program[flash];
    // The lock, and the counter timing through a compositor, count refreshes.
    if (said.locked || said.shown >= 0)
        return said.shown;
    // Only a time is known here, so it is rounded to whole frames: 49 ms at 16.7 ms makes 3.
    return said.onscreenMs >= 0 ? int(std::lround(said.onscreenMs / periodMs)) : -1;
}

QString TFrameSeries::monitorDistribution() const
{
    std::map<int, int> counts;
    for (const TFrameFlash &flash : flashes)
        if (flash.counted())
            ++counts[flash.frames];
    return distribution(counts);
}

QString TFrameSeries::programDistribution() const
{
    std::map<int, int> counts;
    // Flashes without a program count are skipped, so these counts may add up to fewer than the
    // monitor's.
    for (std::size_t i = 0; i < flashes.size(); ++i)
        if (flashes[i].counted() && programFrames(i) >= 0)
            ++counts[programFrames(i)];
    return distribution(counts);
}

// A missing report never agrees: it is -1, while a counted flash has at least one frame.
int TFrameSeries::agreeing() const
{
    int count = 0;
    for (std::size_t i = 0; i < flashes.size(); ++i)
        if (flashes[i].counted() && programFrames(i) == flashes[i].frames)
            ++count;
    return count;
}

int TFrameSeries::withExpectedFrames() const
{
    const int expected = expectedFrames();
    return int(std::count_if(flashes.begin(), flashes.end(), [expected](const TFrameFlash &flash) {
        return flash.counted() && flash.frames == expected;
    }));
}

double TFrameSeries::medianLatencyMs() const
{
    std::vector<double> latencies;
    for (const TFrameFlash &flash : flashes)
        if (flash.counted())
            latencies.push_back(flash.latencyMs());
    return TSampleSummary::of(latencies).median;
}

// The base is the requested display time, not the time that passed: 30 flashes of 100 ms make 3 s,
// so 0.6 s of processor time is 20%. The result is -1, which the table prints as a dash, when no
// processor time was measured or that base is zero.
double TFrameSeries::programCpuPercent() const
{
    const double flashSeconds = double(flashes.size()) * requestedMs / 1000.0;
    return programCpuSeconds >= 0 && flashSeconds > 0 ? 100 * programCpuSeconds / flashSeconds : -1;
}
