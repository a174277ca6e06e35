#include "TFrameSeries.h"

#include "TFlashSeries.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

QString distribution(const std::map<int, int> &counts)
{
    QStringList parts;
    for (const auto &[frames, count] : counts)
        parts << QStringLiteral("%1: %2").arg(frames).arg(count);
    return parts.isEmpty() ? QStringLiteral("-") : parts.join(QStringLiteral(", "));
}

} // namespace

std::vector<TProgramFlash> parseFlashLog(const QByteArray &output)
{
    static const QRegularExpression line(
        QStringLiteral(
            R"(^flash .*\blocked=([01]) planned=(-?\d+) shown=(-?\d+) onscreen_ms=(-?[\d.]+)\s*$)"),
        QRegularExpression::MultilineOption);
    std::vector<TProgramFlash> result;
    auto matches = line.globalMatch(QString::fromUtf8(output));
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        result.push_back({match.captured(1) == QLatin1String("1"), match.captured(2).toInt(),
                          match.captured(3).toInt(), match.captured(4).toDouble()});
    }
    return result;
}

int framesFor(double ms, double periodMs)
{
    return periodMs > 0 ? std::max(1, int(std::lround(ms / periodMs))) : 0;
}

int TFrameSeries::counted() const
{
    return int(std::count_if(flashes.begin(), flashes.end(),
                             [](const TFrameFlash &flash) { return flash.counted(); }));
}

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

int TFrameSeries::stuck() const
{
    return int(std::count_if(flashes.begin(), flashes.end(), [](const TFrameFlash &flash) {
        return flash.shown && (!flash.cleared || flash.cameBack);
    }));
}

int TFrameSeries::programFrames(std::size_t flash) const
{
    if (flash >= program.size())
        return -1;
    const TProgramFlash &said = program[flash];
    if (said.locked)
        return said.shown;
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
    for (std::size_t i = 0; i < flashes.size(); ++i)
        if (flashes[i].counted() && programFrames(i) >= 0)
            ++counts[programFrames(i)];
    return distribution(counts);
}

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
