#pragma once

#include <QSpinBox>

// A spin field for any signed 32-bit integer: it applies no range of its own (the
// dialog that owns it checks the range) and takes only ASCII digits and the plus
// and minus signs, in no regional format, so "1.5" or "1,5" can never be read as 15.
// An empty field or a lone sign reads as 0 once interpreted.
class TIntegerSpinEdit : public QSpinBox
{
    Q_OBJECT

public:
    explicit TIntegerSpinEdit(QWidget *parent = nullptr);

    QValidator::State validate(QString &input, int &position) const override;
};
