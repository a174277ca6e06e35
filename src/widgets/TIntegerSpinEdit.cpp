#include "widgets/TIntegerSpinEdit.h"

#include <limits>

TIntegerSpinEdit::TIntegerSpinEdit(QWidget *parent) : QSpinBox(parent)
{
    // The C locale shows no group separators, whatever the user's regional settings.
    setLocale(QLocale::c());
    setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    setSingleStep(1);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Text that is no number (empty, a lone sign) becomes 0 rather than silently
    // going back to the last value, so confirming it meets the range check.
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

QValidator::State TIntegerSpinEdit::validate(QString &input, int &position) const
{
    for (const QChar character : input) {
        const bool allowed = (character >= QLatin1Char('0') && character <= QLatin1Char('9')) ||
                             character == QLatin1Char('+') || character == QLatin1Char('-');
        if (!allowed)
            return QValidator::Invalid;
    }
    return QSpinBox::validate(input, position);
}
