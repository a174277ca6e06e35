#include "platform/Collation.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <climits>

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

// The same collator as QCollator's with ICU: the locale's collation, normalised,
// secondary strength for case insensitivity, digits one by one, punctuation not
// ignored.
struct TSortKeyMaker::TCollator
{
    UCollator *collator = nullptr;
    ~TCollator()
    {
        if (collator)
            ucol_close(collator);
    }
};

TSortKeyMaker::TSortKeyMaker(const QLocale &locale) : FCollator(std::make_unique<TCollator>())
{
    const QByteArray name = collatingLocale(locale).bcp47Name().replace('-', '_').toLatin1();
    UErrorCode status = U_ZERO_ERROR;
    UCollator *collator = ucol_open(name.constData(), &status);
    if (U_FAILURE(status))
        return;
    ucol_setAttribute(collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    ucol_setAttribute(collator, UCOL_STRENGTH, UCOL_SECONDARY, &status);
    ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
    ucol_setAttribute(collator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    if (U_FAILURE(status)) {
        ucol_close(collator);
        return;
    }
    FCollator->collator = collator;
}

TSortKeyMaker::~TSortKeyMaker() = default;

bool TSortKeyMaker::isValid() const
{
    return FCollator->collator != nullptr;
}

std::size_t TSortKeyMaker::appendKey(QStringView text, std::vector<std::uint8_t> &keys) const
{
    if (text.isEmpty())
        return 0;
    const auto *characters = reinterpret_cast<const UChar *>(text.utf16());
    const auto length = static_cast<std::int32_t>(text.size());
    const std::size_t start = keys.size();
    // Enough for most texts; a longer key is made once more with the room it needs.
    auto room = static_cast<std::int32_t>(std::min<qsizetype>(16 + 4 * text.size(), INT32_MAX));
    keys.resize(start + static_cast<std::size_t>(room));
    std::int32_t size =
        ucol_getSortKey(FCollator->collator, characters, length, keys.data() + start, room);
    if (size > room) {
        room = size;
        keys.resize(start + static_cast<std::size_t>(room));
        size = ucol_getSortKey(FCollator->collator, characters, length, keys.data() + start, room);
    }
    keys.resize(start + static_cast<std::size_t>(size));
    return static_cast<std::size_t>(size);
}

} // namespace platform
