#include "core/Exercise.h"
#include "core/FrameTiming.h"
#include "core/Staircase.h"

#include <QtTest>

#include <optional>
#include <vector>

namespace {

constexpr double k60Hz = 1000.0 / 60.0;
constexpr double k144Hz = 1000.0 / 144.0;

// Marks as the therapist gives them to one flash: "R" right, "F" wrong, "."
// none; "RF" right, then corrected to wrong.
void markAsScripted(TExercise &exercise, const QString &marks)
{
    for (const QChar mark : marks) {
        if (mark == u'R')
            exercise.markLast(TReadingMark::Right);
        else if (mark == u'F')
            exercise.markLast(TReadingMark::Wrong);
    }
}

// One flash at displayTimeMS, marked as scripted; an "X" among the marks cuts
// it short after a fifth of its time. Returns its display time.
std::int32_t runFlash(TExercise &exercise, std::int32_t displayTimeMS, const QString &marks,
                      double periodMS = 0)
{
    const TExercise::TStart start = exercise.flashStarts(displayTimeMS, periodMS);
    markAsScripted(exercise, marks);
    const bool cutShort = marks.contains(u'X');
    exercise.flashEnds(start.number, cutShort ? start.displayTimeMS / 5.0 : start.displayTimeMS,
                       cutShort);
    return start.displayTimeMS;
}

// Runs one flash per entry of `marks`, then one more, with adaptation on from
// `startMS`; the display time of every flash.
QList<int> adaptedTimes(const QStringList &marks, int startMS, double periodMS = 0)
{
    TExercise exercise;
    exercise.setAdapting(true);
    std::int32_t displayTimeMS = startMS;
    QList<int> times;
    for (const QString &flash : marks)
        times << (displayTimeMS = runFlash(exercise, displayTimeMS, flash, periodMS));
    times << exercise.flashStarts(displayTimeMS, periodMS).displayTimeMS;
    return times;
}

// The numbers of the flashes that are reversals.
QList<std::uint64_t> reversalNumbers(const TExercise &exercise)
{
    QList<std::uint64_t> reversals;
    for (qsizetype index = 0; index < exercise.size(); ++index)
        if (exercise.at(index).reversal)
            reversals << exercise.at(index).number;
    return reversals;
}

} // namespace

// The display time that follows the reader: the step, the 1-up/2-down rule,
// the reversals and the threshold, and what the exercise counts.
class TestExercise : public QObject
{
    Q_OBJECT

private slots:
    void step_data()
    {
        QTest::addColumn<int>("fromMS");
        QTest::addColumn<double>("periodMS");
        QTest::addColumn<int>("shorterMS");
        QTest::addColumn<int>("longerMS");
        // Counter timing: × 0.9 and / 0.9, halves rounded up.
        QTest::newRow("counter 250") << 250 << 0.0 << 225 << 278;
        QTest::newRow("counter 225, half rounds up") << 225 << 0.0 << 203 << 250;
        QTest::newRow("counter 1000") << 1000 << 0.0 << 900 << 1111;
        // Near 35 ms the step still moves by at least a millisecond, and never
        // below 35 ms.
        QTest::newRow("counter 35") << 35 << 0.0 << 35 << 39;
        QTest::newRow("counter 36") << 36 << 0.0 << 35 << 40;
        QTest::newRow("counter 38") << 38 << 0.0 << 35 << 42;
        QTest::newRow("counter 39") << 39 << 0.0 << 35 << 43;
        QTest::newRow("counter 40") << 40 << 0.0 << 36 << 44;
        QTest::newRow("counter 18000") << 18000 << 0.0 << 16200 << 20000;
        QTest::newRow("counter 20000") << 20000 << 0.0 << 18000 << 20000;
        // A hand-edited time outside the range: a step brings it inside.
        QTest::newRow("counter 10 from the settings file") << 10 << 0.0 << 35 << 35;
        QTest::newRow("counter 50000 from the settings file") << 50000 << 0.0 << 20000 << 20000;
        // Refresh lock: one refresh less or more than the N shown now.
        QTest::newRow("60 Hz 250 (15 refreshes)") << 250 << k60Hz << 233 << 267;
        QTest::newRow("60 Hz 50 (3)") << 50 << k60Hz << 35 << 67;
        QTest::newRow("60 Hz 35 (2), one refresh is below 35 ms") << 35 << k60Hz << 35 << 50;
        QTest::newRow("60 Hz 100 (6)") << 100 << k60Hz << 83 << 117;
        QTest::newRow("60 Hz 20000 (1200)") << 20000 << k60Hz << 19983 << 20000;
        QTest::newRow("144 Hz 250 (36)") << 250 << k144Hz << 243 << 257;
        QTest::newRow("144 Hz 50 (7)") << 50 << k144Hz << 42 << 56;
        QTest::newRow("144 Hz 42 (6)") << 42 << k144Hz << 35 << 49;
        QTest::newRow("144 Hz 35 (5)") << 35 << k144Hz << 35 << 42;
    }
    void step()
    {
        QFETCH(int, fromMS);
        QFETCH(double, periodMS);
        QFETCH(int, shorterMS);
        QFETCH(int, longerMS);
        QCOMPARE(staircase::step(fromMS, staircase::TDirection::Shorter, periodMS), shorterMS);
        QCOMPARE(staircase::step(fromMS, staircase::TDirection::Longer, periodMS), longerMS);
    }

    // A lock step lands on the next number of refreshes, whatever the rounding
    // to whole milliseconds.
    void lockStepsMoveByOneRefresh_data()
    {
        QTest::addColumn<double>("periodMS");
        QTest::newRow("60 Hz") << k60Hz;
        QTest::newRow("144 Hz") << k144Hz;
        QTest::newRow("75 Hz") << 1000.0 / 75.0;
    }
    void lockStepsMoveByOneRefresh()
    {
        QFETCH(double, periodMS);
        for (int fromMS = 100; fromMS <= 3000; fromMS += 7) {
            const int frames = frames::framesForDisplayTime(fromMS, periodMS);
            const int shorter = staircase::step(fromMS, staircase::TDirection::Shorter, periodMS);
            const int longer = staircase::step(fromMS, staircase::TDirection::Longer, periodMS);
            QCOMPARE(frames::framesForDisplayTime(shorter, periodMS), frames - 1);
            QCOMPARE(frames::framesForDisplayTime(longer, periodMS), frames + 1);
        }
    }

    void marksStepTheDisplayTime_data()
    {
        QTest::addColumn<QStringList>("marks");
        QTest::addColumn<int>("startMS");
        QTest::addColumn<double>("periodMS");
        QTest::addColumn<QList<int>>("times");
        QTest::newRow("two right shorter, two more, a wrong longer")
            << QStringList{"R", "R", "R", "R", "F"} << 250 << 0.0
            << QList<int>{250, 250, 225, 225, 203, 226};
        QTest::newRow("one right alone does not step")
            << QStringList{"R", "F", "R"} << 250 << 0.0 << QList<int>{250, 250, 278, 278};
        QTest::newRow("a wrong breaks a run of right words")
            << QStringList{"R", "F", "R", "R"} << 250 << 0.0 << QList<int>{250, 250, 278, 278, 250};
        QTest::newRow("unmarked flashes neither step nor break the run")
            << QStringList{"R", ".", ".", "R", "."} << 250 << 0.0
            << QList<int>{250, 250, 250, 250, 225, 225};
        QTest::newRow("a corrected mark counts as corrected")
            << QStringList{"R", "RF"} << 250 << 0.0 << QList<int>{250, 250, 278};
        QTest::newRow("corrected to right")
            << QStringList{"R", "FR"} << 250 << 0.0 << QList<int>{250, 250, 225};
        QTest::newRow("held at 35 ms")
            << QStringList{"R", "R", "R", "R"} << 38 << 0.0 << QList<int>{38, 38, 35, 35, 35};
        QTest::newRow("held at 20,000 ms")
            << QStringList{"F", "F"} << 19000 << 0.0 << QList<int>{19000, 20000, 20000};
        QTest::newRow("60 Hz, one refresh per step")
            << QStringList{"R", "R", "F", "F"} << 250 << k60Hz
            << QList<int>{250, 250, 233, 250, 267};
        QTest::newRow("144 Hz, one refresh per step")
            << QStringList{"R", "R", "F"} << 250 << k144Hz << QList<int>{250, 250, 243, 250};
        // A word cut short was no trial at its display time: its mark neither
        // steps nor breaks a run of right words.
        QTest::newRow("a wrong on a cut word does not step")
            << QStringList{"R", "FX", "R"} << 250 << 0.0 << QList<int>{250, 250, 250, 225};
        QTest::newRow("a right on a cut word does not count")
            << QStringList{"R", "RX", "F"} << 250 << 0.0 << QList<int>{250, 250, 250, 278};
    }
    void marksStepTheDisplayTime()
    {
        QFETCH(QStringList, marks);
        QFETCH(int, startMS);
        QFETCH(double, periodMS);
        QFETCH(QList<int>, times);
        QCOMPARE(adaptedTimes(marks, startMS, periodMS), times);
    }

    void withoutAdaptationMarksDoNotStep()
    {
        TExercise exercise;
        for (int flash = 0; flash < 4; ++flash)
            QCOMPARE(runFlash(exercise, 250, flash == 3 ? "F" : "R"), 250);
        // Switched on, the last mark counts from the next flash on.
        exercise.setAdapting(true);
        QCOMPARE(exercise.flashStarts(250, 0).displayTimeMS, 278);
    }

    void marksGoToTheLastFlash()
    {
        TExercise exercise;
        QCOMPARE(exercise.markLast(TReadingMark::Right), std::nullopt);
        QVERIFY(exercise.isEmpty());
        QCOMPARE(exercise.flashStarts(250, 0).number, std::uint64_t(1));
        QCOMPARE(exercise.flashStarts(250, 0).number, std::uint64_t(2));
        QCOMPARE(exercise.markLast(TReadingMark::Right), std::optional<std::uint64_t>(2));
        QCOMPARE(exercise.markLast(TReadingMark::Wrong), std::optional<std::uint64_t>(2));
        QCOMPARE(exercise.markOf(1), TReadingMark::None);
        QCOMPARE(exercise.markOf(2), TReadingMark::Wrong);
        QCOMPARE(exercise.markOf(3), TReadingMark::None);
        QCOMPARE(exercise.counts().wrong, qsizetype(1));
        QCOMPARE(exercise.counts().right, qsizetype(0));
    }

    // A reversal is the flash whose mark turns the staircase round; the
    // threshold is the mean display time at the last six.
    void reversalsAreWhereTheDirectionTurns()
    {
        TExercise exercise;
        exercise.setAdapting(true);
        std::int32_t time = 250;
        const QString marks = QStringLiteral("RRRRFRRFFRR");
        for (const QChar mark : marks)
            time = runFlash(exercise, time, QString(mark));
        exercise.flashStarts(time, 0);
        QCOMPARE(reversalNumbers(exercise), (QList<std::uint64_t>{5, 7, 8, 11}));
        QCOMPARE(exercise.reversalTimes(), (std::vector<std::int32_t>{203, 226, 203, 251}));
        QCOMPARE(exercise.thresholdMS(), std::nullopt);
    }

    // The mark that turns the staircase makes its flash a reversal at once, not
    // only when the next flash starts; a correction takes it back.
    void reversalIsKnownAtItsMark()
    {
        TExercise exercise;
        exercise.setAdapting(true);
        std::int32_t time = 250;
        for (const QChar mark : QStringLiteral("RRRRFRRFFRRFR"))
            time = runFlash(exercise, time, QString(mark));
        QCOMPARE(exercise.reversalTimes(), (std::vector<std::int32_t>{203, 226, 203, 251, 226}));
        QCOMPARE(exercise.thresholdMS(), std::nullopt);
        // The fourteenth word, marked right: the sixth reversal, before any next word.
        const std::uint64_t last = exercise.flashStarts(time, 0).number;
        QCOMPARE(last, std::uint64_t(14));
        exercise.markLast(TReadingMark::Right);
        QCOMPARE(reversalNumbers(exercise), (QList<std::uint64_t>{5, 7, 8, 11, 12, 14}));
        QCOMPARE(exercise.reversalTimes(),
                 (std::vector<std::int32_t>{203, 226, 203, 251, 226, 251}));
        QVERIFY(exercise.thresholdMS());
        QCOMPARE(qRound(*exercise.thresholdMS() * 1000), 226'667);
        exercise.markLast(TReadingMark::None);
        QCOMPARE(exercise.thresholdMS(), std::nullopt);
        exercise.markLast(TReadingMark::Right);
        // Cut short, the word is no reversal after all.
        exercise.flashEnds(last, 40, true);
        QCOMPARE(exercise.thresholdMS(), std::nullopt);
    }

    // A flash that starts while another has not ended blanks that one's word
    // first: the earlier flash was cut short, whatever it reports later.
    void aFlashInsideAnotherCutsItShort()
    {
        TExercise exercise;
        const std::uint64_t outer = exercise.flashStarts(1000, 0).number;
        exercise.markLast(TReadingMark::Right);
        const std::uint64_t inner = exercise.flashStarts(1000, 0).number;
        exercise.flashEnds(inner, 1000, false);
        exercise.flashEnds(outer, 1000, false);
        QVERIFY(exercise.at(0).cutShort);
        QVERIFY(!exercise.at(1).cutShort);
        QCOMPARE(exercise.at(0).shownMS, 1000.0);
        QCOMPARE(exercise.counts().cutShort, qsizetype(1));
        // Unknown and dropped numbers are ignored.
        exercise.flashEnds(99, 5, true);
        QCOMPARE(exercise.counts().cutShort, qsizetype(1));
    }

    void threshold_data()
    {
        QTest::addColumn<QList<int>>("reversals");
        QTest::addColumn<double>("expected"); // < 0: not determinable
        QTest::newRow("none") << QList<int>{} << -1.0;
        QTest::newRow("five") << QList<int>{100, 200, 300, 400, 500} << -1.0;
        QTest::newRow("six") << QList<int>{100, 200, 300, 400, 500, 600} << 350.0;
        QTest::newRow("the last six of eight")
            << QList<int>{5000, 4000, 100, 200, 300, 400, 500, 600} << 350.0;
        QTest::newRow("not a whole number") << QList<int>{203, 226, 203, 226, 203, 225} << 214.333;
    }
    void threshold()
    {
        QFETCH(QList<int>, reversals);
        QFETCH(double, expected);
        const std::optional<double> found =
            staircase::thresholdMS(std::vector<std::int32_t>(reversals.begin(), reversals.end()));
        if (expected < 0) {
            QCOMPARE(found, std::nullopt);
            return;
        }
        QVERIFY(found);
        QVERIFY2(std::abs(*found - expected) < 0.001, qPrintable(QString::number(*found)));
    }

    void countsAndTableOfDisplayTimes()
    {
        TExercise exercise;
        const std::pair<int, QString> flashes[] = {{250, "R"}, {250, "F"},  {300, "."}, {40, "R"},
                                                   {250, "R"}, {250, "FX"}, {300, "X"}};
        for (const auto &[time, marks] : flashes)
            runFlash(exercise, time, marks);
        const TExerciseCounts counts = exercise.counts();
        QCOMPARE(counts.shown, qsizetype(7));
        QCOMPARE(counts.right, qsizetype(3));
        QCOMPARE(counts.wrong, qsizetype(2));
        QCOMPARE(counts.cutShort, qsizetype(2));
        QCOMPARE(counts.unmarked(), qsizetype(2));
        QCOMPARE(counts.shareRight(), std::optional<double>(0.6));
        // Cut words are counted apart in their display time's row, marks and all.
        const std::vector<TDisplayTimeRow> table = exercise.displayTimeTable();
        QCOMPARE(table.size(), std::size_t(3));
        const int expected[3][5] = {{40, 1, 1, 0, 0}, {250, 3, 2, 1, 1}, {300, 1, 0, 0, 1}};
        for (std::size_t row = 0; row < 3; ++row) {
            QCOMPARE(table[row].displayTimeMS, expected[row][0]);
            QCOMPARE(table[row].shown, qsizetype(expected[row][1]));
            QCOMPARE(table[row].right, qsizetype(expected[row][2]));
            QCOMPARE(table[row].wrong, qsizetype(expected[row][3]));
            QCOMPARE(table[row].cutShort, qsizetype(expected[row][4]));
        }
        QCOMPARE(exercise.at(5).shownMS, 50.0);
        QCOMPARE(TExerciseCounts().shareRight(), std::nullopt);
    }

    // Beyond its bound the exercise drops its oldest flashes, and their marks
    // leave the counts with them.
    void boundDropsTheOldest()
    {
        TExercise exercise(3);
        const TReadingMark marks[] = {TReadingMark::Right, TReadingMark::Right, TReadingMark::Wrong,
                                      TReadingMark::None, TReadingMark::Right};
        for (const TReadingMark mark : marks) {
            const std::uint64_t number = exercise.flashStarts(250, 0).number;
            exercise.markLast(mark);
            exercise.flashEnds(number, 250, number == 1 || number == 4);
        }
        QCOMPARE(exercise.size(), qsizetype(3));
        QCOMPARE(exercise.counts().cutShort, qsizetype(1));
        QCOMPARE(exercise.at(0).number, std::uint64_t(3));
        QCOMPARE(exercise.counts().right, qsizetype(1));
        QCOMPARE(exercise.counts().wrong, qsizetype(1));
        QCOMPARE(exercise.markOf(1), TReadingMark::None);
        QCOMPARE(exercise.markOf(5), TReadingMark::Right);
        QCOMPARE(TExercise().maxFlashes(), qsizetype(100'000));
    }
};

QTEST_GUILESS_MAIN(TestExercise)
#include "tst_exercise.moc"
