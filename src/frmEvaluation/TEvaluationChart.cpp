/*
 * Turns the flashes of an exercise into a finished chart in a single pass. Each flash adds a point
 * to the connecting line and one to the list for its outcome, while the shortest and longest times
 * are gathered for the vertical scale. The axes can therefore be built only after the loop. The
 * series come last, because Qt attaches a series to an axis only once the chart holds both. The
 * chart owns the axes and series added to it, so deleting the chart frees them.
 */
#include "frmEvaluation/TEvaluationChart.h"

#include "core/Exercise.h"

#include <QCategoryAxis>
#include <QChart>
#include <QLineSeries>
#include <QLocale>
#include <QLogValueAxis>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

QScatterSeries *markSeries(const char *name, const QString &title, const QColor &color)
{
    auto *series = new QScatterSeries;
    series->setObjectName(QLatin1String(name));
    series->setName(title);
    series->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    series->setMarkerSize(9);
    series->setColor(color);
    series->setBorderColor(color.darker(130));
    return series;
}

// A tick every 1, 2 or 5 times a power of ten, at most 12 ticks.
double tickInterval(double span)
{
    // The candidates rise 1, 2, 5, 10, 20, 50 and so on, so the first that fits is the smallest. A
    // span of 26 gives 26 and 13 ticks for 1 and 2, both too many, then 5.2 for 5, so the result
    // is 5. The result is never below 1, which keeps ticks on whole word numbers. The span must be
    // finite, or the loop does not end.
    for (double magnitude = 1;; magnitude *= 10)
        for (const double step : {1.0, 2.0, 5.0})
            if (span / (step * magnitude) <= 12)
                return step * magnitude;
}

} // namespace

QString millisecondsText(double milliseconds)
{
    return QLocale(QLocale::German, QLocale::Germany).toString(milliseconds, 'f', 1) +
           QStringLiteral(" ms");
}

// The logarithms below need shortest to be above 0. The margins are factors because equal factors
// take equal room on a log scale: a shortest time of 20 ms puts the lower end at 17, a longest of
// 3,000 ms the upper end at 3,450.
QLogValueAxis *addMillisecondsAxis(QChart &chart, double shortest, double longest,
                                   const QString &title)
{
    // The range always spans 35 ms and 2,000 ms. A log axis labels only the
    // powers of ten, so a second axis beside it, on the same scale, carries the
    // labels of the display times a therapist uses.
    const double low = std::min(30.0, shortest * 0.85);
    const double high = std::max(2500.0, longest * 1.15);
    auto *y = new QLogValueAxis;
    y->setBase(10);
    y->setMinorTickCount(-1);
    y->setRange(low, high);
    y->setLabelsVisible(false);
    y->setLineVisible(false);
    auto *yLabels = new QCategoryAxis;
    yLabels->setTitleText(title);
    yLabels->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    yLabels->setGridLineVisible(false);
    // This axis is linear but runs over the logarithms of the same two limits, so 100 ms sits at 2
    // and meets its place on the log axis. Changing one range without the other would shift the
    // labels against the points.
    yLabels->setRange(std::log10(low), std::log10(high));
    // The values must stay in rising order, since a category axis ignores a label that is not
    // above the previous one. The smallest range, 30 to 2,500, shows 35 up to 2,000.
    for (const int label : {1, 2, 5, 10, 20, 35, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000})
        if (label >= low && label <= high)
            yLabels->append(QString::number(label), std::log10(double(label)));
    chart.addAxis(y, Qt::AlignLeft);
    chart.addAxis(yLabels, Qt::AlignLeft);
    return y;
}

QChart *makeEvaluationChart(const TExercise &exercise)
{
    auto *chart = new QChart;
    chart->legend()->setAlignment(Qt::AlignBottom);

    auto *path = new QLineSeries;
    path->setObjectName(QLatin1String(evaluation::kPathSeries));
    path->setName(QStringLiteral("Verlauf"));
    path->setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 1));
    auto *right =
        markSeries(evaluation::kRightSeries, QStringLiteral("richtig"), QColor(0x2e, 0x7d, 0x32));
    auto *wrong =
        markSeries(evaluation::kWrongSeries, QStringLiteral("falsch"), QColor(0xc6, 0x28, 0x28));
    auto *unmarked = markSeries(evaluation::kUnmarkedSeries, QStringLiteral("nicht bewertet"),
                                QColor(0x9e, 0x9e, 0x9e));
    auto *cutShort = markSeries(evaluation::kCutShortSeries, QStringLiteral("abgebrochen"),
                                QColor(0x61, 0x61, 0x61));
    // Replaces the fill and border set by markSeries, so this has to come after that call.
    cutShort->setBrush(Qt::NoBrush);
    cutShort->setPen(QPen(QColor(0x61, 0x61, 0x61), 1.5));
    auto *reversals = new QScatterSeries;
    reversals->setObjectName(QLatin1String(evaluation::kReversalSeries));
    reversals->setName(QStringLiteral("Umkehrpunkt"));
    reversals->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    // Larger than the marks' 9, so the ring surrounds the coloured point of the same flash instead
    // of hiding it.
    reversals->setMarkerSize(17);
    reversals->setBrush(Qt::NoBrush);
    reversals->setPen(QPen(Qt::black, 1.5));

    QList<QPointF> points, rightPoints, wrongPoints, unmarkedPoints, cutShortPoints, reversalPoints;
    // Start values at the opposite ends, so that flashes pull them to the real extremes. Without
    // flashes, longest stays 0 and the axis ends at its least upper limit of 2,500.
    double shortest = staircase::kMaxDisplayTimeMS, longest = 0;
    for (qsizetype index = 0; index < exercise.size(); ++index) {
        const TExerciseFlash &flash = exercise.at(index);
        const QPointF point(double(flash.number), double(flash.displayTimeMS));
        points << point;
        shortest = std::min(shortest, double(flash.displayTimeMS));
        longest = std::max(longest, double(flash.displayTimeMS));
        // Leaves before the mark and the reversal are looked at, so such a flash gets neither
        // colour nor ring. The connecting line still passes through its display time: set to 200
        // ms and gone after 80, it has a line point at 200 and a hollow one at 80.
        if (flash.cutShort) {
            // Where the word was when it went; a log axis has no place for 0.
            const double shownMS = std::max(flash.shownMS, 1.0);
            cutShortPoints << QPointF(point.x(), shownMS);
            shortest = std::min(shortest, shownMS);
            continue;
        }
        (flash.mark == TReadingMark::Right   ? rightPoints
         : flash.mark == TReadingMark::Wrong ? wrongPoints
                                             : unmarkedPoints)
            << point;
        if (flash.reversal)
            reversalPoints << point;
    }
    path->replace(points);
    right->replace(rightPoints);
    wrong->replace(wrongPoints);
    unmarked->replace(unmarkedPoints);
    cutShort->replace(cutShortPoints);
    reversals->replace(reversalPoints);

    // Taken from the flashes' own numbers, not their positions, so the axis also fits an exercise
    // that does not begin at 1. Numbers 5 to 30 give a range of 4.5 to 30.5.
    const double first = exercise.isEmpty() ? 1 : double(exercise.at(0).number);
    const double last = exercise.isEmpty() ? 10 : double(exercise.at(exercise.size() - 1).number);
    auto *x = new QValueAxis;
    x->setTitleText(QStringLiteral("Wort Nr."));
    x->setLabelFormat(QStringLiteral("%.0f"));
    x->setRange(first - 0.5, last + 0.5);
    x->setTickType(QValueAxis::TicksDynamic);
    // Counting ticks from 0 puts them on multiples of the interval, such as 5, 10 and 15, and not
    // on the half number where the range begins.
    x->setTickAnchor(0);
    x->setTickInterval(tickInterval(last - first + 1));
    // Logarithmic, so that 35 ms and 2,000 ms are both told apart from their
    // neighbours.
    QLogValueAxis *y =
        addMillisecondsAxis(*chart, shortest, longest, QStringLiteral("Anzeigedauer (ms)"));
    chart->addAxis(x, Qt::AlignBottom);

    QList<QAbstractSeries *> series{path, right, wrong, unmarked, cutShort, reversals};
    if (const std::optional<double> threshold = exercise.thresholdMS()) {
        auto *line = new QLineSeries;
        line->setObjectName(QLatin1String(evaluation::kThresholdSeries));
        line->setName(QStringLiteral("Schwelle: ") + millisecondsText(*threshold));
        line->setPen(QPen(QColor(0x15, 0x65, 0xc0), 2, Qt::DashLine));
        line->append(first - 0.5, *threshold);
        line->append(last + 0.5, *threshold);
        series << line;
    }
    for (QAbstractSeries *each : series) {
        chart->addSeries(each);
        each->attachAxis(x);
        each->attachAxis(y);
    }
    return chart;
}
