/*
 * Checks the about texts against fixed expected values: decimal rounding, byte counts scaled to a
 * unit, size and date texts per locale, two fixed dates, and file times turned into local time. Qt
 * Test runs a slot ending in _data first to fill a table, then calls the slot of the same name
 * once per row. QFETCH reads the columns by name, so names and types must match in both slots. The
 * last test changes the TZ variable of the process and puts it back.
 */
#include "core/AboutTexts.h"

#include <QtTest>

#include <limits>

namespace {

const QLocale kGerman(QLocale::German, QLocale::Germany);
// A fixed offset, so that the expected local times hold on any machine.
const QTimeZone kUtcPlusTwo(2 * 3600);

// Gives a UTC wall-clock time as seconds since 1970. Without Qt::UTC the fields would be read in
// the machine's own zone and the inputs would shift.
qint64 utcSeconds(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC)
        .toSecsSinceEpoch();
}

} // namespace

class TestAboutTexts : public QObject
{
    Q_OBJECT

private slots:
    // 0.5, 0.125 and 0.0625 are exact in binary, so these rows test the rule for halves and not a
    // representation error: 0.125 is 12.5 hundredths and goes up to 0.13.
    void roundToDecimals_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("n");
        QTest::addColumn<double>("expected");
        QTest::newRow("0.5 goes up") << 0.5 << 0 << 1.0;
        QTest::newRow("1.5 goes up") << 1.5 << 0 << 2.0;
        QTest::newRow("2.5 goes up, not to even") << 2.5 << 0 << 3.0;
        QTest::newRow("just below a half goes down") << 2.4999 << 0 << 2.0;
        QTest::newRow("0.125 to two decimals") << 0.125 << 2 << 0.13;
        QTest::newRow("0.1249 to two decimals") << 0.1249 << 2 << 0.12;
        QTest::newRow("0.0625 to three decimals") << 0.0625 << 3 << 0.063;
        QTest::newRow("1023.999 carries") << 1023.999 << 2 << 1024.0;
        QTest::newRow("whole number stays") << 7.0 << 2 << 7.0;
        QTest::newRow("zero") << 0.0 << 2 << 0.0;
    }
    void roundToDecimals()
    {
        QFETCH(double, value);
        QFETCH(int, n);
        QFETCH(double, expected);
        QCOMPARE(about::RoundToDecimals(value, n), expected);
    }

    // A 64-bit count stays below 1024^7, so ZB and YB cannot occur.
    void byteUnits_data()
    {
        QTest::addColumn<quint64>("s");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<double>("scaled");
        // 1024^k as a shift by 10 bits per step. k may be 6 at most, because a shift by 70 is
        // undefined for a 64-bit type.
        const auto power = [](int k) {
            return quint64(1) << (10 * k);
        };
        QTest::newRow("0") << quint64(0) << "Byte" << 0.0;
        QTest::newRow("1023") << quint64(1023) << "Byte" << 1023.0;
        QTest::newRow("1024") << power(1) << "KB" << 1.0;
        QTest::newRow("1536") << quint64(1536) << "KB" << 1.5;
        QTest::newRow("1024^2 - 1") << power(2) - 1 << "KB" << 1023.9990234375;
        QTest::newRow("1024^2") << power(2) << "MB" << 1.0;
        QTest::newRow("1024^3 - 1") << power(3) - 1 << "MB" << double(power(3) - 1) / power(2);
        QTest::newRow("1024^3") << power(3) << "GB" << 1.0;
        QTest::newRow("1024^4 - 1") << power(4) - 1 << "GB" << double(power(4) - 1) / power(3);
        QTest::newRow("3 * 1024^4") << 3 * power(4) << "TB" << 3.0;
        QTest::newRow("1024^5 - 1") << power(5) - 1 << "TB" << double(power(5) - 1) / power(4);
        QTest::newRow("1024^5") << power(5) << "PB" << 1.0;
        // 2^60 - 1 needs 60 bits and a double holds 53, so the expected value is already 1024.0
        // here while the unit is still PB. The unit therefore has to come from the integer count,
        // not from the scaled double.
        QTest::newRow("1024^6 - 1") << power(6) - 1 << "PB" << double(power(6) - 1) / power(5);
        QTest::newRow("1024^6") << power(6) << "EB" << 1.0;
        // 2^64 - 1 becomes 2^64 as a double, and divided by 2^60 that is 16.
        QTest::newRow("largest count") << std::numeric_limits<quint64>::max() << "EB" << 16.0;
    }
    void byteUnits()
    {
        QFETCH(quint64, s);
        QFETCH(QString, unit);
        QFETCH(double, scaled);
        QCOMPARE(about::ByteUnitName(s), unit);
        QCOMPARE(about::ScaleByteCount(s), scaled);
    }

    void sizeText_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<quint64>("s");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0") << kGerman << quint64(0) << "0,00 Byte (0 Bytes)";
        QTest::newRow("500") << kGerman << quint64(500) << "500,00 Byte (500 Bytes)";
        QTest::newRow("1023") << kGerman << quint64(1023) << "1023,00 Byte (1.023 Bytes)";
        QTest::newRow("1024") << kGerman << quint64(1024) << "1,00 KB (1.024 Bytes)";
        QTest::newRow("1536") << kGerman << quint64(1536) << "1,50 KB (1.536 Bytes)";
        // 1.125 KB: an exact half that rounds up, where rounding to even would not.
        QTest::newRow("1152 rounds half up") << kGerman << quint64(1152) << "1,13 KB (1.152 Bytes)";
        // The unit is settled before rounding: 1048575 / 1024 is about 1023.999, which shows as
        // 1024,00 but stays KB instead of turning into 1,00 MB.
        QTest::newRow("1048575 carries to 1024")
            << kGerman << quint64(1048575) << "1024,00 KB (1.048.575 Bytes)";
        QTest::newRow("1048576") << kGerman << quint64(1048576) << "1,00 MB (1.048.576 Bytes)";
        // The cast on the first factor makes the whole product 64-bit; 5368709120 would overflow
        // an int.
        QTest::newRow("5 GB") << kGerman << quint64(5) * 1024 * 1024 * 1024
                              << "5,00 GB (5.368.709.120 Bytes)";
        QTest::newRow("largest count") << kGerman << std::numeric_limits<quint64>::max()
                                       << "16,00 EB (18.446.744.073.709.551.615 Bytes)";
        QTest::newRow("English separators") << QLocale(QLocale::English, QLocale::UnitedStates)
                                            << quint64(1048575) << "1024.00 KB (1,048,575 Bytes)";
    }
    void sizeText()
    {
        QFETCH(QLocale, locale);
        QFETCH(quint64, s);
        QFETCH(QString, expected);
        QCOMPARE(about::sizeText(s, locale), expected);
    }

    void dateText_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QDateTime>("dateTime");
        QTest::addColumn<QString>("expected");
        QTest::newRow("release date")
            << kGerman << about::releaseDate() << "Donnerstag, 08. April 2021, 00:00:00";
        QTest::newRow("zero date")
            << kGerman << about::zeroDateTime() << "Samstag, 30. Dezember 1899, 00:00:00";
        QTest::newRow("afternoon") << kGerman << QDateTime(QDate(2023, 3, 5), QTime(14, 7, 9))
                                   << "Sonntag, 05. März 2023, 14:07:09";
        // Differs from the German release date row in the day name alone: the two-digit day with
        // its dot and the 24-hour clock do not follow the locale.
        QTest::newRow("English names")
            << QLocale(QLocale::English, QLocale::UnitedStates) << about::releaseDate()
            << "Thursday, 08. April 2021, 00:00:00";
    }
    void dateText()
    {
        QFETCH(QLocale, locale);
        QFETCH(QDateTime, dateTime);
        QFETCH(QString, expected);
        QCOMPARE(about::dateText(dateTime, locale), expected);
    }

    // Date and time are compared apart, so the zone that the two values carry does not matter.
    void fixedDates()
    {
        QCOMPARE(about::releaseDate().date(), QDate(2021, 4, 8));
        QCOMPARE(about::releaseDate().time(), QTime(0, 0));
        QCOMPARE(about::zeroDateTime().date(), QDate(1899, 12, 30));
        QCOMPARE(about::zeroDateTime().time(), QTime(0, 0));
    }

    // Times whose local year is 1980 to 2107 are expected in packed form: the second drops to the
    // even one below and the fraction is lost. The rows outside those years keep the odd second
    // and the milliseconds.
    void fileTimeToLocalDateTime_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<int>("nanoseconds");
        QTest::addColumn<QDateTime>("expected");
        const auto local = [](int year, int month, int day, int hour, int minute, int second,
                              int ms = 0) {
            return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms));
        };
        QTest::newRow("even second kept")
            << utcSeconds(2021, 4, 8, 10, 20, 30) << 0 << local(2021, 4, 8, 12, 20, 30);
        // The fraction must not round 31 up to 32; it is dropped, and 31 then goes down to 30.
        QTest::newRow("odd second shown as the even one below")
            << utcSeconds(2021, 4, 8, 10, 20, 31) << 999'999'999 << local(2021, 4, 8, 12, 20, 30);
        QTest::newRow("1970 exact") << qint64(1) << 500'000'000 << local(1970, 1, 1, 2, 0, 1, 500);
        QTest::newRow("last local second of 1979 exact")
            << utcSeconds(1979, 12, 31, 21, 59, 59) << 0 << local(1979, 12, 31, 23, 59, 59);
        // In UTC this moment is still in 1979, but two hours later it is 00:00:01 on 1 January
        // 1980. The local year decides, so the odd second drops to 0.
        QTest::newRow("1980 in local time is packed")
            << utcSeconds(1979, 12, 31, 22, 0, 1) << 0 << local(1980, 1, 1, 0, 0, 0);
        QTest::newRow("last local second of 2107 packed")
            << utcSeconds(2107, 12, 31, 21, 59, 59) << 0 << local(2107, 12, 31, 23, 59, 58);
        // The same at the upper end: the UTC year is 2107 but the local one is 2108, so the odd
        // second stays.
        QTest::newRow("2108 exact")
            << utcSeconds(2107, 12, 31, 22, 0, 1) << 0 << local(2108, 1, 1, 0, 0, 1);
    }
    void fileTimeToLocalDateTime()
    {
        QFETCH(qint64, seconds);
        QFETCH(int, nanoseconds);
        QFETCH(QDateTime, expected);
        const QDateTime result =
            about::FileTimeToLocalDateTime(platform::FileTime{seconds, nanoseconds}, kUtcPlusTwo);
        QCOMPARE(result.date(), expected.date());
        QCOMPARE(result.time(), expected.time());
    }

    // The offset of the moment itself counts, not the one in force today.
    void fileTimeFollowsDaylightSaving()
    {
        const QByteArray berlin("Europe/Berlin");
        if (!QTimeZone::isTimeZoneIdAvailable(berlin))
            QSKIP("no time zone data for Europe/Berlin");
        const QTimeZone zone(berlin);
        // 10:00:01 UTC is 12:00:01 in July at UTC+2, and packing drops the odd second. In January
        // the offset is one hour, hence 11:00:00 below.
        const QDateTime summer = about::FileTimeToLocalDateTime(
            platform::FileTime{utcSeconds(2021, 7, 1, 10, 0, 1), 0}, zone);
        QCOMPARE(summer.time(), QTime(12, 0, 0));
        const QDateTime winter = about::FileTimeToLocalDateTime(
            platform::FileTime{utcSeconds(2021, 1, 15, 10, 0, 1), 0}, zone);
        QCOMPARE(winter.time(), QTime(11, 0, 0));
    }

    void fileTimeInSystemLocalTime()
    {
        // A POSIX zone three hours east of UTC without daylight saving.
        const QByteArray previous = qgetenv("TZ");
        // An unset TZ and an empty one both read as an empty byte array, so this flag is needed to
        // restore the right state.
        const bool hadPrevious = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", "XST-3");
        // With no zone argument the system's local time applies: 10:20:31 UTC is 13:20:31 there,
        // packed to 13:20:30.
        const QDateTime result = about::FileTimeToLocalDateTime(
            platform::FileTime{utcSeconds(2021, 4, 8, 10, 20, 31), 0});
        // Restored before the comparisons, because a failing QCOMPARE returns from the slot at
        // once and would leave the changed zone in place.
        if (hadPrevious)
            qputenv("TZ", previous);
        else
            qunsetenv("TZ");
        QCOMPARE(result.date(), QDate(2021, 4, 8));
        QCOMPARE(result.time(), QTime(13, 20, 30));
    }
};

// Runs the slots without an application object. The moc include that follows is needed because the
// Q_OBJECT class is defined in a source file, not in a header.
QTEST_APPLESS_MAIN(TestAboutTexts)
#include "tst_abouttexts.moc"
