/*
 * Turns byte counts, date-times and UTC file times into the values and texts that are shown. A
 * size text runs through one chain: the unit number picks both the divisor and the unit name, the
 * scaled value is rounded, and the exact count follows with grouped digits. A date text takes its
 * names and time separator from the locale but keeps a fixed order of day, month and year. Nothing
 * here holds state, so the functions can be called in any order.
 */
#include "core/AboutTexts.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace about {

namespace {

constexpr int kLargestUnit = 8;
constexpr int kFirstPackedYear = 1980;
constexpr int kLastPackedYear = 2107;

// Indexed by the result of byteUnitNumber, so the order is the power of 1024.
const char *const kUnitNames[kLargestUnit + 1] = {"Byte", "KB", "MB", "GB", "TB",
                                                  "PB",   "EB", "ZB", "YB"};

// The digits of n with the separator between groups of three.
QString groupedDigits(std::uint64_t n, const QString &separator)
{
    const QString digits = QString::number(n);
    QString result;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // Counts the digits still to come: in 1536, three are left at i = 1, so the separator goes
        // before the 5. The test i > 0 keeps 123456 from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            result += separator;
        result += digits.at(i);
    }
    return result;
}

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// The separator the locale writes between hours and minutes, a colon where its
// time format has no plain one.
QString timeSeparator(const QLocale &locale)
{
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    qsizetype position = format.indexOf(QLatin1Char('h'), 0, Qt::CaseInsensitive);
    if (position < 0)
        return QStringLiteral(":");
    // Skips "h" or "hh"; what stands between there and the first "m" is the separator, ":" for
    // "HH:mm".
    while (position < format.size() && format.at(position).toLower() == QLatin1Char('h'))
        ++position;
    QString separator;
    while (position < format.size() && format.at(position) != QLatin1Char('m'))
        separator += format.at(position++);
    // A letter, digit or quote means the format spells out text, as in "H 'h' mm", and the colon
    // is used instead.
    for (const QChar character : separator) {
        if (character.isLetterOrNumber() || character == QLatin1Char('\''))
            return QStringLiteral(":");
    }
    return separator.isEmpty() ? QStringLiteral(":") : separator;
}

} // namespace

double RoundToDecimals(double value, int n)
{
    const double power = std::pow(10.0, n);
    const double scaled = power * value;
    const double whole = std::floor(scaled);
    // At n = 2, 1.125 scales to 112.5; the fraction reaches 0.5, so the result is 1.13.
    return (scaled - whole >= 0.5 ? whole + 1.0 : whole) / power;
}

int byteUnitNumber(std::uint64_t s)
{
    if (s == 0)
        return 0;
    // Integer arithmetic keeps the limits exact: 1023 is 10 bits wide and gives 9 / 10 = 0, 1024
    // is 11 bits wide and gives 10 / 10 = 1.
    return std::min((static_cast<int>(std::bit_width(s)) - 1) / 10, kLargestUnit);
}

QString ByteUnitName(std::uint64_t s)
{
    return QLatin1String(kUnitNames[byteUnitNumber(s)]);
}

double ScaleByteCount(std::uint64_t s)
{
    return std::ldexp(static_cast<double>(s), -10 * byteUnitNumber(s));
}

QString sizeText(std::uint64_t s, const QLocale &locale)
{
    const double rounded = RoundToDecimals(ScaleByteCount(s), 2);
    QString value = QString::number(rounded, 'f', 2);
    // QString::number writes a point whatever the locale, so the locale's decimal sign is put in
    // afterwards.
    value.replace(QLatin1Char('.'), locale.decimalPoint());
    return value + QLatin1Char(' ') + ByteUnitName(s) + QStringLiteral(" (") +
           groupedDigits(s, locale.groupSeparator()) + QStringLiteral(" Bytes)");
}

QString dateText(const QDateTime &dateTime, const QLocale &locale)
{
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    const QString separator = timeSeparator(locale);
    return locale.standaloneDayName(date.dayOfWeek(), QLocale::LongFormat) + QStringLiteral(", ") +
           twoDigits(date.day()) + QStringLiteral(". ") +
           locale.standaloneMonthName(date.month(), QLocale::LongFormat) + QLatin1Char(' ') +
           QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0')) + QStringLiteral(", ") +
           twoDigits(time.hour()) + separator + twoDigits(time.minute()) + separator +
           twoDigits(time.second());
}

QDateTime zeroDateTime()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

QDateTime releaseDate()
{
    return QDateTime(QDate::fromString(QStringLiteral("2021/04/08"), QStringLiteral("yyyy/MM/dd")),
                     QTime(0, 0));
}

QDateTime FileTimeToLocalDateTime(const platform::FileTime &time,
                                  const std::optional<QTimeZone> &zone)
{
    const QDateTime utc =
        QDateTime::fromSecsSinceEpoch(time.seconds, Qt::UTC).addMSecs(time.nanoseconds / 1'000'000);
    // The offset that applied at that moment, so that a summer time read in
    // winter still shows the hour the clock showed.
    const QDateTime local = zone ? utc.toTimeZone(*zone) : utc.toLocalTime();
    const QDate date = local.date();
    // The year is tested in local time, so a moment late on 31 December 1979 UTC can already count
    // as 1980.
    if (date.year() < kFirstPackedYear || date.year() > kLastPackedYear)
        return local;
    const QTime clock = local.time();
    // 13:45:37.250 becomes 13:45:36; the milliseconds go too, since this constructor sets them to
    // zero.
    const QTime packed(clock.hour(), clock.minute(), clock.second() - clock.second() % 2);
    return zone ? QDateTime(date, packed, *zone) : QDateTime(date, packed);
}

} // namespace about
