#pragma once

// The texts of the version window: the size of a file with its unit, and dates
// with the weekday and month written out, in the regional format the caller
// passes (the window passes the system's).

#include "platform/FileData.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <cstdint>
#include <optional>

namespace about {

// Round half up to n decimals, for value >= 0.
double RoundToDecimals(double value, int n);

// 0 "Byte", 1 "KB", ... 8 "YB": unit k applies from 1024^k bytes on. A 64-bit count
// stays below 1024^7, so "EB" is the largest unit it reaches.
int byteUnitNumber(std::uint64_t s);
QString ByteUnitName(std::uint64_t s);
// s in its unit: s / 1024^k in double precision.
double ScaleByteCount(std::uint64_t s);

// "1,50 KB (1.536 Bytes)" with German settings: two decimals, then the exact count
// with thousands separators.
QString sizeText(std::uint64_t s, const QLocale &locale);

// "Donnerstag, 08. April 2021, 00:00:00" with German settings; only the date and
// time fields of the value count, not its time zone.
QString dateText(const QDateTime &dateTime, const QLocale &locale);

// 30 December 1899, 00:00:00: the zero of the date-time scale, shown for a file
// time that could not be read.
QDateTime zeroDateTime();

// The program's release date, 8 April 2021, 00:00:00; it does not come from the
// file or the version information.
QDateTime releaseDate();

// A UTC file time as local time (zone: empty for the system's local time), with
// the seconds rounded down to an even number as in a packed file date and time.
// A time that a packed date cannot hold (years 1980 to 2107) is returned exactly.
QDateTime FileTimeToLocalDateTime(const platform::FileTime &time,
                                  const std::optional<QTimeZone> &zone = std::nullopt);

} // namespace about
