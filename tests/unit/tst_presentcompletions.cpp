#include "platform/PresentCompletions.h"

#include <QtTest>

// The display's reports of frames: kept while a flash wants them, and nothing
// kept once the flash has taken or forgotten them, whatever comes late.
class TestPresentCompletions : public QObject
{
    Q_OBJECT

private slots:
    void reportTakenOnce()
    {
        TPresentCompletions reports;
        reports.expect(7);
        QVERIFY(!reports.take(7));
        reports.arrived(7, {120, 5'000'000, false});
        const std::optional<TFrameStamp> stamp = reports.take(7);
        QVERIFY(stamp);
        QCOMPARE(stamp->refresh, 120);
        QCOMPARE(stamp->microseconds, 5'000'000);
        QVERIFY(!stamp->skipped);
        QVERIFY(!reports.take(7));
        QCOMPARE(reports.size(), std::size_t(0));
    }

    // A flash cancelled or given up forgets what it still waits for: reports
    // that come afterwards, or that came and were never taken, are not kept.
    void nothingLeftBehind_data()
    {
        QTest::addColumn<bool>("arrivedBeforeForget");
        QTest::addColumn<bool>("arrivedAfterForget");
        QTest::newRow("never answered") << false << false;
        QTest::newRow("answered, never taken") << true << false;
        QTest::newRow("answered late") << false << true;
        QTest::newRow("answered twice") << true << true;
    }
    void nothingLeftBehind()
    {
        QFETCH(bool, arrivedBeforeForget);
        QFETCH(bool, arrivedAfterForget);
        TPresentCompletions reports;
        for (std::uint32_t serial = 1; serial <= 1000; ++serial) {
            reports.expect(serial);
            if (arrivedBeforeForget)
                reports.arrived(serial, {std::int64_t(serial), 0, false});
            reports.forget(serial);
            if (arrivedAfterForget)
                reports.arrived(serial, {std::int64_t(serial), 0, false});
        }
        QCOMPARE(reports.size(), std::size_t(0));
        QVERIFY(!reports.take(500));
    }

    // Reports nobody asked for (another program's serials, a notification the
    // refresh clock gave up on) are dropped as they come.
    void unaskedReportsDropped()
    {
        TPresentCompletions reports;
        reports.expect(3);
        reports.arrived(4, {1, 1, false});
        QCOMPARE(reports.size(), std::size_t(1));
        QVERIFY(!reports.take(4));
    }

    void skippedFrameReported()
    {
        TPresentCompletions reports;
        reports.expect(9);
        reports.arrived(9, {40, 1, true});
        QVERIFY(reports.take(9)->skipped);
    }
};

QTEST_APPLESS_MAIN(TestPresentCompletions)
#include "tst_presentcompletions.moc"
