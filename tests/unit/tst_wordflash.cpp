#include "flash/WordFlash.h"

#include <QtTest>

#include <stdexcept>

namespace {

// Records every call of the flash and answers with a counter of its own. It is
// the flash's screen too: by default one that paints the word and knows its
// onset at once, as the toolkit's painting does.
class TRecordingHost : public TFlashHost, public TFlashScreen
{
public:
    QStringList calls;
    std::int64_t counter = 1000;
    std::int64_t step = 1;
    int passes = 0;
    std::int32_t canvasWidth = 752;
    std::int32_t canvasHeight = 499;
    std::int32_t textWidth = 100;
    std::int32_t textHeight = 40;
    bool throwWhileWaiting = false;
    int abortAfterPasses = -1;
    std::int64_t wokenAtReading = -1;
    int wokenAtPass = -1;
    std::int64_t displayDelay = 0;
    // The screen's side.
    bool canLock = false;
    // The counter timing through a compositor: the screen times the blank.
    bool blanksAfterRefreshes = false;
    std::optional<std::int64_t> onset;
    std::optional<std::int64_t> reportedOnset;
    int reportsBeforeOnset = 0;
    int reportsBeforeSettled = 0;
    std::int64_t sleptUntil = -1;
    // The mark and the mask: shown by the screen apart from the word, as the
    // toolkit's painting does; otherwise handed over with it.
    bool partsApart = true;
    // The counter's reading when the word was shown, and when the mask was.
    std::int64_t markShownAt = -1;
    std::int64_t wordShownAt = -1;
    std::int64_t maskShownAt = -1;
    std::int64_t clearedAt = -1;

    void setHighPriorityClass(bool high) override
    {
        calls << (high ? "class high" : "class normal");
    }
    void setPriorityBoostDisabled(bool disabled) override
    {
        calls << (disabled ? "boost disabled" : "boost enabled");
    }
    void setTimeCriticalThread(bool timeCritical) override
    {
        calls << (timeCritical ? "thread time-critical" : "thread normal");
    }
    void clearCanvas() override
    {
        calls << "clear";
        clearedAt = counter;
    }
    void textExtent(const QString &text, std::int32_t &width, std::int32_t &height) override
    {
        calls << "measure " + text;
        width = text.isEmpty() ? 0 : textWidth;
        height = text.isEmpty() ? 0 : textHeight;
    }
    void canvasSize(std::int32_t &width, std::int32_t &height) override
    {
        width = canvasWidth;
        height = canvasHeight;
    }
    void prepareFrames(std::int32_t x, std::int32_t y, const QString &text,
                       const TFlashParts &parts) override
    {
        calls << QStringLiteral("draw %1,%2 %3").arg(x).arg(y).arg(text);
        if (parts.markMS > 0 || parts.maskMS > 0)
            calls << QStringLiteral("mark and mask %1 %2").arg(parts.markMS).arg(parts.maskMS);
    }
    std::optional<std::int64_t> showMarkAlone() override
    {
        if (!partsApart)
            return std::nullopt;
        calls << "mark";
        markShownAt = readCounter();
        return markShownAt;
    }
    std::optional<std::int64_t> showMaskNow() override
    {
        if (!partsApart)
            return std::nullopt;
        calls << "mask";
        maskShownAt = readCounter();
        return maskShownAt;
    }
    bool showLocked(std::int32_t displayTimeMS) override
    {
        calls << QStringLiteral("show locked %1").arg(displayTimeMS);
        return canLock;
    }
    void showWord() override
    {
        calls << "refresh";
        wordShownAt = counter;
        if (!reportedOnset)
            onset = readCounter();
    }
    bool showBlankAfter(std::int32_t displayTimeMS) override
    {
        if (blanksAfterRefreshes)
            calls << QStringLiteral("blank after %1").arg(displayTimeMS);
        return blanksAfterRefreshes;
    }
    void displayTimeOver() override { calls << "time over"; }
    std::optional<std::int64_t> wordOnset() override
    {
        if (reportsBeforeOnset > 0) {
            --reportsBeforeOnset;
            return std::nullopt;
        }
        return reportedOnset ? reportedOnset : onset;
    }
    bool settled() override
    {
        if (reportsBeforeSettled > 0) {
            --reportsBeforeSettled;
            return false;
        }
        return true;
    }
    std::int64_t nextReportDue() override { return counter + 500; }
    void waitForEvents(std::int64_t wakeAt) override
    {
        calls << "sleep";
        sleptUntil = wakeAt;
    }
    std::int64_t wakeDisplay() override
    {
        calls << "wake display";
        wokenAtReading = counter - step;
        wokenAtPass = passes;
        return displayDelay;
    }
    std::int64_t readCounter() override
    {
        const std::int64_t now = counter;
        counter += step;
        return now;
    }
    void processPendingEvents() override
    {
        ++passes;
        if (throwWhileWaiting)
            throw std::runtime_error("handler failed");
    }
    bool flashAborted() override { return abortAfterPasses >= 0 && passes >= abortAfterPasses; }

    QStringList callsWithout(const QString &prefix) const
    {
        QStringList result;
        for (const QString &call : calls)
            if (!call.startsWith(prefix))
                result << call;
        return result;
    }
};

} // namespace

class TestWordFlash : public QObject
{
    Q_OBJECT

private slots:
    void stepsInOrder()
    {
        TRecordingHost host;
        runWordFlash(host, host, QStringLiteral("Haus"), 250, 1000);
        const QStringList expected{"class high",    "boost enabled",  "thread time-critical",
                                   "clear",         "measure Haus",   "draw 324,209 Haus",
                                   "refresh",       "wake display",   "time over",
                                   "thread normal", "boost disabled", "class normal",
                                   "clear"};
        QCOMPARE(host.calls, expected);
    }

    // A mark before the word and a mask after it. Where the screen shows them
    // apart from the word (the toolkit's painting), the counter times them; where
    // it hands them over with the word's frames, and in the refresh lock, the
    // screen does.
    void partsInOrder_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("apart");
        QTest::addColumn<bool>("compositor");
        QTest::addColumn<int>("abortAfterPasses");
        QTest::addColumn<qint32>("markMS");
        QTest::addColumn<qint32>("maskMS");
        QTest::addColumn<QStringList>("expected");
        const QString draw = QStringLiteral("draw 324,209 Haus");
        QTest::newRow("counter: mark and mask apart")
            << false << true << false << -1 << 100 << 50
            << QStringList{"clear", draw,   "mark and mask 100 50", "mark", "refresh", "time over",
                           "mask",  "clear"};
        QTest::newRow("counter: mark only")
            << false << true << false << -1 << 100 << 0
            << QStringList{"clear",     draw,   "mark and mask 100 0", "mark", "refresh",
                           "time over", "clear"};
        QTest::newRow("counter: mask only")
            << false << true << false << -1 << 0 << 50
            << QStringList{"clear", draw,   "mark and mask 0 50", "refresh", "time over",
                           "mask",  "clear"};
        QTest::newRow("counter: handed over with the word")
            << false << false << false << -1 << 100 << 50
            << QStringList{"clear", draw, "mark and mask 100 50", "refresh", "time over", "clear"};
        QTest::newRow("counter through a compositor: its refreshes end the word")
            << false << true << true << -1 << 100 << 50
            << QStringList{"clear",           draw,   "mark and mask 100 50", "mark", "refresh",
                           "blank after 250", "clear"};
        QTest::newRow("refresh lock: every frame handed over")
            << true << true << false << -1 << 100 << 50
            << QStringList{"clear", draw, "mark and mask 100 50", "show locked 250", "clear"};
        QTest::newRow("closing during the mark: no word")
            << false << true << false << 10 << 100 << 50
            << QStringList{"clear", draw, "mark and mask 100 50", "mark", "clear"};
    }
    void partsInOrder()
    {
        QFETCH(bool, locked);
        QFETCH(bool, apart);
        QFETCH(bool, compositor);
        QFETCH(int, abortAfterPasses);
        QFETCH(qint32, markMS);
        QFETCH(qint32, maskMS);
        QFETCH(QStringList, expected);
        TRecordingHost host;
        host.canLock = locked;
        host.partsApart = apart;
        host.blanksAfterRefreshes = compositor;
        host.abortAfterPasses = abortAfterPasses;
        runWordFlash(host, host, QStringLiteral("Haus"), 250, 1000,
                     locked ? TFlashTiming::RefreshLocked : TFlashTiming::Counter,
                     TFlashParts{markMS, maskMS});
        QStringList steps;
        for (const QString &call : host.calls)
            if (!call.startsWith("class") && !call.startsWith("boost") &&
                !call.startsWith("thread") && !call.startsWith("measure") &&
                !call.startsWith("wake"))
                steps << call;
        QCOMPARE(steps, expected);
    }

    // Shown apart, the mark and the mask last their times on the counter, from
    // their own onsets, as the word does from its.
    void partsLastTheirTimes()
    {
        TRecordingHost host;
        runWordFlash(host, host, QStringLiteral("Haus"), 250, 1000, TFlashTiming::Counter,
                     TFlashParts{100, 50});
        // One reading per pass: the first reading past the target ends each wait.
        QCOMPARE(host.wordShownAt - host.markShownAt, 101 + 1);
        QCOMPARE(host.clearedAt - host.maskShownAt, 51 + 1);
    }

    // The wait ends at the first reading greater than the target; every pass reads
    // the counter first and processes events after it.
    void passes_data()
    {
        QTest::addColumn<qint32>("displayTimeMS");
        QTest::addColumn<qint64>("frequency");
        QTest::addColumn<qint64>("step");
        QTest::addColumn<int>("expectedPasses");
        // start = 1000; target = 1000 + 250 * 1000 / 1000 = 1250. Readings 1001..1251.
        QTest::newRow("reading equal to target goes on") << 250 << qint64(1000) << qint64(1) << 251;
        QTest::newRow("coarse steps") << 250 << qint64(1000) << qint64(100) << 3;
        QTest::newRow("zero display time: one pass") << 0 << qint64(1000) << qint64(1) << 1;
        QTest::newRow("negative display time: one pass") << -5 << qint64(1000) << qint64(1) << 1;
        QTest::newRow("frequency zero: first advance") << 250 << qint64(0) << qint64(1) << 1;
        // Product before division: 35 ms at 10 MHz = 350000 counts, not rounded to ms.
        QTest::newRow("full resolution") << 35 << qint64(10'000'000) << qint64(1000) << 351;
    }
    void passes()
    {
        QFETCH(qint32, displayTimeMS);
        QFETCH(qint64, frequency);
        QFETCH(qint64, step);
        QFETCH(int, expectedPasses);
        TRecordingHost host;
        host.step = step;
        runWordFlash(host, host, QStringLiteral("Maus"), displayTimeMS, frequency);
        QCOMPARE(host.passes, expectedPasses);
    }

    // The display server is woken once, at the first reading no more than 2 ms
    // before the target, before that pass processes events.
    void wakeDisplay_data()
    {
        QTest::addColumn<qint32>("displayTimeMS");
        QTest::addColumn<qint64>("frequency");
        QTest::addColumn<qint64>("step");
        QTest::addColumn<qint64>("wokenAtReading");
        QTest::addColumn<int>("wokenAtPass");
        // start = 1000; target = 1250; woken at 1248, the 248th reading of the wait.
        QTest::newRow("2 ms before the end")
            << 250 << qint64(1000) << qint64(1) << qint64(1248) << 247;
        // Readings 1100, 1200, 1300: 1248 is passed over; the next one counts.
        QTest::newRow("coarse steps") << 250 << qint64(1000) << qint64(100) << qint64(1300) << 2;
        QTest::newRow("shorter than the lead: first pass")
            << 1 << qint64(1000) << qint64(1) << qint64(1001) << 0;
        QTest::newRow("zero display time: first pass")
            << 0 << qint64(1000) << qint64(1) << qint64(1001) << 0;
        // 35 ms at 10 MHz: target 1000 + 350000, woken 20000 counts before it.
        QTest::newRow("full resolution")
            << 35 << qint64(10'000'000) << qint64(1000) << qint64(331'000) << 329;
    }
    void wakeDisplay()
    {
        QFETCH(qint32, displayTimeMS);
        QFETCH(qint64, frequency);
        QFETCH(qint64, step);
        QFETCH(qint64, wokenAtReading);
        QFETCH(int, wokenAtPass);
        TRecordingHost host;
        host.step = step;
        runWordFlash(host, host, QStringLiteral("Maus"), displayTimeMS, frequency);
        QCOMPARE(host.calls.count("wake display"), 1);
        QCOMPARE(host.wokenAtReading, wokenAtReading);
        QCOMPARE(host.wokenAtPass, wokenAtPass);
    }

    // The wait ends earlier by the display's delay, measured when the server is
    // woken, but by no more than 1 ms; a delay below zero changes nothing.
    void displayDelay_data()
    {
        QTest::addColumn<qint64>("delay");
        QTest::addColumn<int>("expectedPasses");
        // 250 ms at 1 MHz: target 1000 + 250000, readings 1001 ... one per pass.
        QTest::newRow("none") << qint64(0) << 250'001;
        QTest::newRow("0.4 ms") << qint64(400) << 249'601;
        QTest::newRow("exactly the most") << qint64(1000) << 249'001;
        QTest::newRow("a slow answer counts as 1 ms") << qint64(25'000) << 249'001;
        QTest::newRow("below zero") << qint64(-300) << 250'001;
    }
    void displayDelay()
    {
        QFETCH(qint64, delay);
        QFETCH(int, expectedPasses);
        TRecordingHost host;
        host.displayDelay = delay;
        runWordFlash(host, host, QStringLiteral("Maus"), 250, 1'000'000);
        QCOMPARE(host.passes, expectedPasses);
        QCOMPARE(host.calls.count("wake display"), 1);
    }

    void target_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint32>("displayTimeMS");
        QTest::addColumn<qint64>("frequency");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("250 ms at 10 MHz")
            << qint64(5) << 250 << qint64(10'000'000) << qint64(2'500'005);
        QTest::newRow("20000 ms in nanoseconds")
            << qint64(0) << 20000 << qint64(1'000'000'000) << qint64(20'000'000'000);
        QTest::newRow("truncated towards zero") << qint64(0) << 1 << qint64(999) << qint64(0);
        QTest::newRow("negative truncated towards zero")
            << qint64(100) << -1 << qint64(1999) << qint64(99);
    }
    void target()
    {
        QFETCH(qint64, start);
        QFETCH(qint32, displayTimeMS);
        QFETCH(qint64, frequency);
        QFETCH(qint64, expected);
        QCOMPARE(flashTarget(start, displayTimeMS, frequency), expected);
    }

    void position_data()
    {
        QTest::addColumn<qint32>("canvasWidth");
        QTest::addColumn<qint32>("canvasHeight");
        QTest::addColumn<qint32>("textWidth");
        QTest::addColumn<qint32>("textHeight");
        QTest::addColumn<qint32>("x");
        QTest::addColumn<qint32>("y");
        QTest::newRow("designed size") << 752 << 499 << 100 << 40 << 324 << 209;
        QTest::newRow("odd remainder truncated") << 205 << 141 << 100 << 0 << 50 << 50;
        QTest::newRow("wider than canvas") << 100 << 499 << 101 << 40 << -2 << 209;
        QTest::newRow("lower than canvas") << 752 << 40 << 100 << 5 << 324 << -2;
        QTest::newRow("empty word") << 752 << 499 << 0 << 0 << 374 << 229;
        QTest::newRow("no 32-bit overflow")
            << std::numeric_limits<qint32>::max() << 0 << std::numeric_limits<qint32>::min() << 0
            << 2147483645 << -20;
    }
    void position()
    {
        QFETCH(qint32, canvasWidth);
        QFETCH(qint32, canvasHeight);
        QFETCH(qint32, textWidth);
        QFETCH(qint32, textHeight);
        QFETCH(qint32, x);
        QFETCH(qint32, y);
        const TFlashPosition position =
            flashPosition(canvasWidth, canvasHeight, textWidth, textHeight);
        QCOMPARE(position.x, x);
        QCOMPARE(position.y, y);
    }

    void emptyWordIsMeasuredAsNothing()
    {
        TRecordingHost host;
        runWordFlash(host, host, QString(), 10, 1000);
        QVERIFY(host.calls.contains("draw 374,229 "));
        QCOMPARE(host.calls.last(), QStringLiteral("clear"));
    }

    // An error while waiting restores thread, boost and class in that order, does
    // not blank the surface, and reaches the caller.
    void errorRestoresPriorities()
    {
        TRecordingHost host;
        host.throwWhileWaiting = true;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 runWordFlash(host, host, QStringLiteral("Haus"), 250, 1000));
        const QStringList tail = host.calls.mid(host.calls.size() - 3);
        QCOMPARE(tail, (QStringList{"thread normal", "boost disabled", "class normal"}));
        QCOMPARE(host.calls.count("clear"), 1);
    }

    // Locked to the refresh, the display times the word: the flash hands both
    // frames over and sleeps until the screen is done, reading no counter in a
    // loop and never waking the server for a blank of its own.
    void lockedFlashSleepsUntilTheScreenIsDone()
    {
        TRecordingHost host;
        host.canLock = true;
        host.reportsBeforeSettled = 3;
        runWordFlash(host, host, QStringLiteral("Haus"), 250, 1000, TFlashTiming::RefreshLocked);
        const QStringList expected{"class high",      "boost enabled", "thread time-critical",
                                   "clear",           "measure Haus",  "draw 324,209 Haus",
                                   "show locked 250", "sleep",         "sleep",
                                   "sleep",           "thread normal", "boost disabled",
                                   "class normal",    "clear"};
        QCOMPARE(host.calls, expected);
        QCOMPARE(host.passes, 0);
        QCOMPARE(host.sleptUntil, host.counter + 500);
    }

    // A screen that cannot lock now (the refresh is not known) shows the word
    // with the counter timing; the counter timing never asks it to lock.
    void lockRefusedOrNotAskedUsesTheCounter_data()
    {
        QTest::addColumn<int>("timing");
        QTest::addColumn<bool>("canLock");
        QTest::addColumn<bool>("asked");
        QTest::newRow("lock refused") << int(TFlashTiming::RefreshLocked) << false << true;
        QTest::newRow("counter timing") << int(TFlashTiming::Counter) << true << false;
    }
    void lockRefusedOrNotAskedUsesTheCounter()
    {
        QFETCH(int, timing);
        QFETCH(bool, canLock);
        QFETCH(bool, asked);
        TRecordingHost host;
        host.canLock = canLock;
        runWordFlash(host, host, QStringLiteral("Haus"), 250, 1000, TFlashTiming(timing));
        QCOMPARE(host.calls.contains("show locked 250"), asked);
        QVERIFY(host.calls.contains("refresh"));
        QCOMPARE(host.passes, 251);
    }

    // The display time counts from the onset the screen reports, not from when
    // the program heard of it; until the report comes the flash sleeps.
    void displayTimeCountsFromTheReportedOnset()
    {
        TRecordingHost host;
        host.reportedOnset = 900;
        host.reportsBeforeOnset = 2;
        runWordFlash(host, host, QStringLiteral("Maus"), 250, 1000);
        // target = 900 + 250 = 1150; readings 1000 ... 1151.
        QCOMPARE(host.passes, 152);
        QCOMPARE(host.calls.count("sleep"), 2);
        QVERIFY(host.calls.indexOf("sleep") > host.calls.indexOf("refresh"));
    }

    // Where the screen reports the blank frame too, the flash ends with that
    // report, after the surface has been blanked.
    void flashEndsWhenTheBlankIsReported()
    {
        TRecordingHost host;
        host.reportsBeforeSettled = 2;
        runWordFlash(host, host, QStringLiteral("Maus"), 10, 1000);
        const QStringList tail = host.calls.mid(host.calls.size() - 3);
        QCOMPARE(tail, (QStringList{"clear", "sleep", "sleep"}));
    }

    // An aborted wait ends at once, and the word was not shown its time.
    void abortEndsTheWaitAtOnce()
    {
        TRecordingHost host;
        host.abortAfterPasses = 3;
        runWordFlash(host, host, QStringLiteral("Haus"), 20000, 1'000'000'000);
        QCOMPARE(host.passes, 3);
        QCOMPARE(host.callsWithout("measure").last(), QStringLiteral("clear"));
        QVERIFY(host.calls.contains("class normal"));
        QVERIFY(!host.calls.contains("time over"));
    }

    // A wait that runs its whole time tells the screen before the surface is
    // blanked, also when an abort comes in its last pass.
    void fullWaitTellsTheScreen_data()
    {
        QTest::addColumn<int>("abortAfterPasses");
        QTest::newRow("no abort") << -1;
        QTest::newRow("abort in the last pass") << 251;
    }
    void fullWaitTellsTheScreen()
    {
        QFETCH(int, abortAfterPasses);
        TRecordingHost host;
        host.abortAfterPasses = abortAfterPasses;
        runWordFlash(host, host, QStringLiteral("Haus"), 250, 1000);
        QCOMPARE(host.passes, 251);
        const QStringList calls = host.callsWithout("wake");
        QCOMPARE(calls.mid(calls.indexOf("refresh") + 1, 2),
                 (QStringList{"time over", "thread normal"}));
    }

    // Through a compositor the counter timing leaves the blank to the screen once
    // the word is there: no busy wait, the flash sleeps until the screen is done.
    void compositedCounterTimingLeavesTheBlankToTheScreen()
    {
        TRecordingHost host;
        host.blanksAfterRefreshes = true;
        host.reportsBeforeOnset = 1;
        host.reportsBeforeSettled = 2;
        runWordFlash(host, host, QStringLiteral("Haus"), 35, 1000);
        const QStringList expected{"class high",     "boost enabled", "thread time-critical",
                                   "clear",          "measure Haus",  "draw 324,209 Haus",
                                   "refresh",        "sleep",         "blank after 35",
                                   "sleep",          "sleep",         "thread normal",
                                   "boost disabled", "class normal",  "clear"};
        QCOMPARE(host.calls, expected);
        QCOMPARE(host.passes, 0);
    }
};

QTEST_APPLESS_MAIN(TestWordFlash)
#include "tst_wordflash.moc"
