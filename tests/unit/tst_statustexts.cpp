/*
 * Compares the status strings built from numbers with complete expected texts, so a changed space
 * or separator fails a test. Positions run through a data table, the fixed texts through direct
 * comparisons.
 */
#include "core/StatusTexts.h"

#include <QtTest>

#include <limits>

class TestStatusTexts : public QObject
{
    Q_OBJECT

private slots:
    void positionText_data()
    {
        QTest::addColumn<qint64>("a");
        QTest::addColumn<qint32>("b");
        QTest::addColumn<QString>("expected");
        QTest::newRow("start with list") << qint64(1) << 40 << "1 / 40";
        QTest::newRow("after open") << qint64(0) << 40 << "0 / 40";
        QTest::newRow("no list found") << qint64(-1) << 40 << "-1 / 40";
        QTest::newRow("no grouping") << qint64(123456) << 100000 << "123456 / 100000";
        QTest::newRow("negative count") << qint64(5) << -7 << "5 / -7";
        // The cast comes before the + 1, so the sum is made in 64 bits and gives 2147483648; a
        // 32-bit first argument could not carry it.
        QTest::newRow("index + 1 beyond 32 bits")
            << qint64(std::numeric_limits<qint32>::max()) + 1 << 40 << "2147483648 / 40";
    }
    void positionText()
    {
        QFETCH(qint64, a);
        QFETCH(qint32, b);
        QFETCH(QString, expected);
        QCOMPARE(status::positionText(a, b), expected);
    }

    void fixedTexts()
    {
        QCOMPARE(status::noListPositionText(), QStringLiteral("0 / 0"));
        // The trailing spaces belong to the expected text.
        QCOMPARE(status::totalText(0), QStringLiteral("Gesamtanzahl: 0      "));
        QCOMPARE(status::totalText(120), QStringLiteral("Gesamtanzahl: 120      "));
        QCOMPARE(status::totalText(356010), QStringLiteral("Gesamtanzahl: 356010      "));
    }
};

QTEST_APPLESS_MAIN(TestStatusTexts)
#include "tst_statustexts.moc"
