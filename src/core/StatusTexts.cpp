/*
 * Builds the German status-line texts from plain numbers, without keeping any state.
 */
#include "core/StatusTexts.h"

namespace status {

QString positionText(std::int64_t a, std::int32_t b)
{
    // QString::number ignores the locale, so 1200 appears without a thousands separator.
    return QString::number(a) + QStringLiteral(" / ") + QString::number(b);
}

QString noListPositionText()
{
    // The same text that positionText(0, 0) would give.
    return QStringLiteral("0 / 0");
}

QString totalText(std::int64_t wordCount)
{
    return QStringLiteral("Gesamtanzahl: ") + QString::number(wordCount) + QStringLiteral("      ");
}

QString exerciseText(std::int32_t displayTimeMS, std::int64_t right, std::int64_t wrong)
{
    return QString::number(displayTimeMS) + QStringLiteral(" ms · ") + QString::number(right) +
           QStringLiteral(" richtig · ") + QString::number(wrong) + QStringLiteral(" falsch");
}

} // namespace status
