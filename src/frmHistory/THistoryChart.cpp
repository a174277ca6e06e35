/*
 * Builds a chart from a list of sessions in one pass: the loop fills two line series and notes the
 * extent of dates and thresholds, and the axes are then sized from that extent. A session without
 * a threshold or without a share gets no point in that series, and the line joins its neighbours.
 * An empty list still gives a chart with axes, around the present day.
 */
#include "frmHistory/THistoryChart.h"

#include "frmEvaluation/TEvaluationChart.h"
#include "history/HistoryReport.h"

#include <QChart>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QValueAxis>

#include <algorithm>

namespace {

QLineSeries *sessionSeries(const char *name, const QString &title, const QColor &color)
{
    auto *series = new QLineSeries;
    series->setObjectName(QLatin1String(name));
    series->setName(title);
    series->setPen(QPen(color, 2));
    series->setPointsVisible(true);
    return series;
}

} // namespace

QChart *makeHistoryChart(const std::vector<THistorySession> &sessions)
{
    auto *chart = new QChart;
    chart->legend()->setAlignment(Qt::AlignBottom);
    auto *thresholds = sessionSeries(historychart::kThresholdSeries,
                                     QStringLiteral("Schwelle (ms)"), QColor(0x15, 0x65, 0xc0));
    auto *shares = sessionSeries(historychart::kShareRightSeries,
                                 QStringLiteral("Anteil richtig (%)"), QColor(0x2e, 0x7d, 0x32));

    // Starting values that the first real threshold replaces; shortest stays at 1e9 and longest at
    // 0 when no session has one.
    double shortest = 1e9, longest = 0;
    qint64 first = 0, last = 0;
    for (const THistorySession &session : sessions) {
        const qint64 at = session.start.toMSecsSinceEpoch();
        // 0 stands for "no session yet"; a plain std::min would keep the 0 for good.
        first = first == 0 ? at : std::min(first, at);
        last = std::max(last, at);
        if (session.thresholdMS) {
            thresholds->append(double(at), *session.thresholdMS);
            shortest = std::min(shortest, *session.thresholdMS);
            longest = std::max(longest, *session.thresholdMS);
        }
        if (const std::optional<double> share = sessionShareRight(session))
            shares->append(double(at), *share);
    }

    auto *x = new QDateTimeAxis;
    x->setTitleText(QStringLiteral("Datum"));
    x->setFormat(QStringLiteral("dd.MM.yy"));
    // A day on either side, so that a single session is not on the edge.
    constexpr qint64 kDayMS = 24 * 60 * 60 * 1000;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    x->setRange(QDateTime::fromMSecsSinceEpoch((first ? first : now) - kDayMS),
                QDateTime::fromMSecsSinceEpoch((last ? last : now) + kDayMS));
    // Two ticks more than sessions, within 3 to 10: one session gives 3, five give 7, twenty give
    // 10.
    x->setTickCount(std::clamp(int(sessions.size()) + 2, 3, 10));
    chart->addAxis(x, Qt::AlignBottom);
    // The lower value passed is at most 2000: thresholds of 350 and 900 pass 350 and 900, no
    // thresholds pass 2000 and 0.
    QLogValueAxis *y = addMillisecondsAxis(*chart, std::min(shortest, 2000.0), longest,
                                           QStringLiteral("Schwelle (ms)"));
    auto *percent = new QValueAxis;
    percent->setTitleText(QStringLiteral("Anteil richtig (%)"));
    percent->setRange(0, 100);
    percent->setTickCount(6);
    percent->setLabelFormat(QStringLiteral("%.0f"));
    percent->setGridLineVisible(false);
    chart->addAxis(percent, Qt::AlignRight);

    // A series must belong to the chart before an axis can be attached to it, and so must the
    // axis.
    chart->addSeries(thresholds);
    thresholds->attachAxis(x);
    thresholds->attachAxis(y);
    chart->addSeries(shares);
    shares->attachAxis(x);
    shares->attachAxis(percent);
    return chart;
}
