#include "core/StatusTexts.h"

namespace status {

QString positionText(std::int64_t a, std::int32_t b)
{
    return QString::number(a) + QStringLiteral(" / ") + QString::number(b);
}

QString noListPositionText()
{
    return QStringLiteral("0 / 0");
}

QString totalText(std::int64_t wordCount)
{
    return QStringLiteral("Gesamtanzahl: ") + QString::number(wordCount) + QStringLiteral("      ");
}

} // namespace status
