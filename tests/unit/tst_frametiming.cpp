/*
 * Checks the arithmetic between display times and screen refreshes. refreshPeriodMS estimates the
 * length of a refresh from reported counts and times, framesForDisplayTime turns a display time
 * and that period into a number of refreshes, and refreshStatusTip puts both into a German
 * sentence. rescale converts clock readings between units. The functions are called with plain
 * numbers and no screen is involved, so the results do not depend on the machine's display.
 */
#include "core/FrameTiming.h"
#include "platform/FrameClock.h"

#include <QtTest>

#include <limits>
#include <vector>

// The data slots give the refresh rate in Hz, as people name it, while the functions take a period
// in ms; the test slots convert with 1000 / Hz before the call.
class TestFrameTiming : public QObject
{
    Q_OBJECT

private slots:
    void framesForDisplayTime_data()
    {
        QTest::addColumn<qint32>("displayTimeMS");
        QTest::addColumn<double>("refreshHz");
        QTest::addColumn<qint32>("expected");
        struct TRow
        {
            qint32 ms;
            double hz;
            qint32 frames;
        };
        // 35 ms at 60 Hz is 2.1 refreshes, at 75 Hz 2.625, at 120 Hz 4.2, at 144 Hz 5.04.
        const TRow rows[] = {
            {35, 60, 2},  {50, 60, 3},  {100, 60, 6},   {250, 60, 15},  {20000, 60, 1200},
            {35, 75, 3},  {50, 75, 4},  {100, 75, 8},   {250, 75, 19},  {20000, 75, 1500},
            {35, 120, 4}, {50, 120, 6}, {100, 120, 12}, {250, 120, 30}, {20000, 120, 2400},
            {35, 144, 5}, {50, 144, 7}, {100, 144, 14}, {250, 144, 36}, {20000, 144, 2880},
        };
        // addRow builds the case name from the numbers, for example "35 ms at 60 Hz", so a failure
        // names its inputs.
        for (const TRow &row : rows)
            QTest::addRow("%d ms at %g Hz", row.ms, row.hz) << row.ms << row.hz << row.frames;
        // 25 ms at 60 Hz is exactly 1.5 refreshes, 75 ms exactly 4.5: a half rounds up.
        QTest::newRow("half rounds up: 1.5") << 25 << 60.0 << 2;
        // 4.5 has to give 5. Rounding halves to the even number would give 4 here, though it would
        // pass the case of 1.5 above.
        QTest::newRow("half rounds up: 4.5") << 75 << 60.0 << 5;
        // 24 ms are 1.44 refreshes.
        QTest::newRow("just below a half") << 24 << 60.0 << 1;
        // 0.06 refreshes would round to 0, but a word that is shown takes at least one refresh.
        // The zero and negative times below end at the same lower limit.
        QTest::newRow("shorter than a refresh") << 1 << 60.0 << 1;
        QTest::newRow("zero display time") << 0 << 60.0 << 1;
        QTest::newRow("negative display time") << -250 << 60.0 << 1;
        // The product is about 2.1 × 10^15 refreshes, far beyond 32 bits: the result has to stop
        // at the largest qint32 instead of wrapping round.
        QTest::newRow("largest display time, fast refresh")
            << std::numeric_limits<qint32>::max() << 1e9 << std::numeric_limits<qint32>::max();
    }
    void framesForDisplayTime()
    {
        QFETCH(qint32, displayTimeMS);
        QFETCH(double, refreshHz);
        QFETCH(qint32, expected);
        QCOMPARE(frames::framesForDisplayTime(displayTimeMS, 1000.0 / refreshHz), expected);
    }

    void framesForUnknownPeriod()
    {
        // 0 stands for "no usable period" and cannot be mistaken for a count, as a valid period
        // gives at least 1. NaN needs its own case because every ordered comparison with it is
        // false.
        QCOMPARE(frames::framesForDisplayTime(250, 0), 0);
        QCOMPARE(frames::framesForDisplayTime(250, -16.7), 0);
        QCOMPARE(frames::framesForDisplayTime(250, std::numeric_limits<double>::quiet_NaN()), 0);
    }

    void statusTip_data()
    {
        QTest::addColumn<double>("refreshHz");
        QTest::addColumn<qint32>("displayTimeMS");
        QTest::addColumn<QString>("expected");
        QTest::newRow("35 ms at 60 Hz")
            << 60.0 << 35 << QStringLiteral("60,0 Hz: 35 ms werden als 2 Bilder = 33,3 ms gezeigt");
        // 10 ms are 0.6 refreshes, rounded to one. The noun turns singular, "Bild", and the time
        // given is that of the whole refresh.
        QTest::newRow("one refresh")
            << 60.0 << 10 << QStringLiteral("60,0 Hz: 10 ms werden als 1 Bild = 16,7 ms gezeigt");
        QTest::newRow("German grouping")
            << 144.0 << 20000
            << QStringLiteral("144,0 Hz: 20.000 ms werden als 2.880 Bilder = 20.000,0 ms gezeigt");
        // 250 ms are 14.985 refreshes, so 15 are shown. They last 15 × 1000 / 59.94 = 250.25 ms,
        // printed as 250,3, while the rate itself is printed with one decimal as 59,9.
        QTest::newRow("odd rate") << 59.94 << 250
                                  << QStringLiteral(
                                         "59,9 Hz: 250 ms werden als 15 Bilder = 250,3 ms gezeigt");
    }
    void statusTip()
    {
        QFETCH(double, refreshHz);
        QFETCH(qint32, displayTimeMS);
        QFETCH(QString, expected);
        QCOMPARE(frames::refreshStatusTip(1000.0 / refreshHz, displayTimeMS), expected);
    }

    void periodFromReports_data()
    {
        QTest::addColumn<std::vector<std::int64_t>>("refreshes");
        QTest::addColumn<std::vector<std::int64_t>>("microseconds");
        QTest::addColumn<double>("expected");
        // Pairs of refresh count and time in microseconds, 24 of them 16,667 µs apart. The cases
        // below copy and disturb them.
        std::vector<std::int64_t> refreshes;
        std::vector<std::int64_t> exact;
        for (std::int64_t i = 0; i < 24; ++i) {
            refreshes.push_back(1000 + i);
            exact.push_back(5'000'000 + i * 16'667);
        }
        QTest::newRow("on the grid") << refreshes << exact << 16.667;

        // Reports from millisecond timers: each a little off, a few far off.
        std::vector<std::int64_t> jittered = exact;
        // Shifts each time by -400 to +400 µs in steps of 200. Together with one report 4 ms late
        // and one 3 ms early this must not move the estimate by more than the tolerance.
        for (std::size_t i = 0; i < jittered.size(); ++i)
            jittered[i] += std::int64_t((i * 7) % 5) * 200 - 400;
        jittered[3] += 4000;
        jittered[17] -= 3000;
        QTest::newRow("late and early reports") << refreshes << jittered << 16.667;

        // A refresh the server did not report: the pairs still count refreshes.
        std::vector<std::int64_t> gapRefreshes = refreshes;
        std::vector<std::int64_t> gapTimes = exact;
        // Both lists lose the same index, so the pairs still match: count 1009 is followed by
        // 1011, 33,334 µs later, which makes two refreshes and not one long one.
        gapRefreshes.erase(gapRefreshes.begin() + 10);
        gapTimes.erase(gapTimes.begin() + 10);
        QTest::newRow("missing report") << gapRefreshes << gapTimes << 16.667;

        // Through a compositor, a window just shown: the server answers the first
        // half of the requests at once, within a few milliseconds, all with the
        // refresh it counts as current; the rest come at their refreshes.
        std::vector<std::int64_t> behindRefreshes;
        std::vector<std::int64_t> behindTimes;
        // 24 answers within 6.9 ms, all with count 1000. Taken as refreshes they would suggest a
        // period of 0.3 ms.
        for (std::int64_t i = 0; i < 24; ++i) {
            behindRefreshes.push_back(1000);
            behindTimes.push_back(5'000'000 + i * 300);
        }
        for (std::int64_t i = 1; i <= 24; ++i) {
            behindRefreshes.push_back(1000 + i);
            behindTimes.push_back(5'000'000 + i * 16'667);
        }
        QTest::newRow("answered at once") << behindRefreshes << behindTimes << 16.667;

        // One report has no second one to measure against, and four with the same count span no
        // refresh. Both give 0, the value that framesForDisplayTime treats as unknown.
        QTest::newRow("single report")
            << std::vector<std::int64_t>{7} << std::vector<std::int64_t>{100} << 0.0;
        QTest::newRow("no advance") << std::vector<std::int64_t>{7, 7, 7, 7}
                                    << std::vector<std::int64_t>{100, 200, 300, 400} << 0.0;
    }
    void periodFromReports()
    {
        QFETCH(std::vector<std::int64_t>, refreshes);
        QFETCH(std::vector<std::int64_t>, microseconds);
        QFETCH(double, expected);
        const double period = frames::refreshPeriodMS(refreshes, microseconds);
        // 0.05 ms allows for the scatter in the reports, yet at 60 Hz it is only about 0.18 Hz.
        QVERIFY2(qAbs(period - expected) < 0.05,
                 qPrintable(QStringLiteral("period %1 ms, expected %2").arg(period).arg(expected)));
    }

    // Clock readings taken to another unit: after hours of uptime the plain
    // product of a reading and the target's counts per second leaves 64 bits.
    void rescaleLargeReadings_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<qint64>("numerator");
        QTest::addColumn<qint64>("denominator");
        QTest::addColumn<qint64>("expected");
        // As a qint64 it makes the products below 64 bits wide; three hours in nanoseconds, 1.08 ×
        // 10^13, do not fit an int.
        constexpr qint64 hour = 3600;
        // Nanoseconds to microseconds: value × 10^6 overflows past 2 h 34 min.
        QTest::newRow("ns to us, 1 s") << qint64(1'000'000'123) << qint64(1'000'000)
                                       << qint64(1'000'000'000) << qint64(1'000'000);
        // The plain product would be about 1.08 × 10^19, above the signed limit of about 9.22 ×
        // 10^18. The extra 999 ns are less than a microsecond and have to be dropped.
        QTest::newRow("ns to us, 3 h")
            << qint64(3 * hour * 1'000'000'000 + 999) << qint64(1'000'000) << qint64(1'000'000'000)
            << qint64(3 * hour * 1'000'000);
        QTest::newRow("ns to us, 5 h 07 min")
            << qint64(18'420LL * 1'000'000'000) << qint64(1'000'000) << qint64(1'000'000'000)
            << qint64(18'420LL * 1'000'000);
        QTest::newRow("ns to us, 100 days")
            << qint64(100 * 24 * hour * 1'000'000'000) << qint64(1'000'000) << qint64(1'000'000'000)
            << qint64(100 * 24 * hour * 1'000'000);
        // Microseconds to nanoseconds: value × 10^9 overflows past 2 h 34 min.
        QTest::newRow("us to ns, 3 h")
            << qint64(3 * hour * 1'000'000 + 7) << qint64(1'000'000'000) << qint64(1'000'000)
            << qint64(3 * hour * 1'000'000'000 + 7'000);
        QTest::newRow("us to ns, 100 days")
            << qint64(100 * 24 * hour * 1'000'000) << qint64(1'000'000'000) << qint64(1'000'000)
            << qint64(100 * 24 * hour * 1'000'000'000);
        // 1.999 becomes 1: the fraction is cut off, not rounded.
        QTest::newRow("truncated like the plain formula")
            << qint64(1999) << qint64(1) << qint64(1000) << qint64(1);
        QTest::newRow("zero") << qint64(0) << qint64(1'000'000) << qint64(1'000'000'000)
                              << qint64(0);
    }
    void rescaleLargeReadings()
    {
        QFETCH(qint64, value);
        QFETCH(qint64, numerator);
        QFETCH(qint64, denominator);
        QFETCH(qint64, expected);
        QCOMPARE(frames::rescale(value, numerator, denominator), expected);
    }
};

QTEST_GUILESS_MAIN(TestFrameTiming)
#include "tst_frametiming.moc"
