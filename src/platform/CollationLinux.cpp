#include "platform/Collation.h"

namespace platform {

namespace {

int sign(int value)
{
    return (value > 0) - (value < 0);
}

// The C locale names no language, and Qt would compare its texts by code point
// (Äpfel after Zebra) and make case-sensitive keys. It stands for the
// language-neutral Unicode collation instead, which English uses unchanged.
QLocale collatingLocale(const QLocale &locale)
{
    if (locale.language() == QLocale::C)
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

} // namespace

TCollation::TCollation(const QLocale &locale) : FCollator(collatingLocale(locale))
{
    FCollator.setCaseSensitivity(Qt::CaseInsensitive);
}

int TCollation::compare(const QString &first, const QString &second) const
{
    return sign(FCollator.compare(first, second));
}

TCollation::Key TCollation::key(const QString &text) const
{
    return Key{FCollator.sortKey(text), text.isEmpty()};
}

int TCollation::compareKeys(const Key &first, const Key &second)
{
    // The collator puts an empty text before every other one, also before a text
    // of characters the collation ignores, whose key equals the empty text's.
    if (first.empty || second.empty)
        return int(second.empty) - int(first.empty);
    return sign(first.sortKey.compare(second.sortKey));
}

} // namespace platform
