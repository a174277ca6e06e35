/*
 * Keeps one number as an unsigned copy, moves it into a spin field and takes it back only after a
 * range check. A subclass calls bindControls first, since setValue and the OK handler both use
 * FEdit. FValue changes in two places: the clamping setter and a successful OK.
 */
#include "widgets/TNumericSettingForm.h"

#include "widgets/TIntegerSpinEdit.h"
#include "widgets/TPrompter.h"

#include <QPushButton>

TNumericSettingForm::TNumericSettingForm(const TRange &range, TPrompter *prompter, QWidget *parent)
    : QDialog(parent), FRange(range), FPrompter(prompter)
{
    // A prompter passed in is only borrowed and must outlive the form; the fallback one is owned
    // through FOwnPrompter.
    if (!FPrompter) {
        FOwnPrompter = std::make_unique<TWidgetPrompter>();
        FPrompter = FOwnPrompter.get();
    }
}

TNumericSettingForm::~TNumericSettingForm() = default;

void TNumericSettingForm::bindControls(TIntegerSpinEdit *edit, QPushButton *ok, QPushButton *cancel)
{
    FEdit = edit;
    connect(ok, &QPushButton::clicked, this, &TNumericSettingForm::btnOkClick);
    connect(cancel, &QPushButton::clicked, this, &TNumericSettingForm::btnCancelClick);
}

void TNumericSettingForm::setValue(std::uint32_t value)
{
    // With a range of 1 to 99, 0 becomes 1 and the bits of -1, 4294967295, become 99. This needs a
    // minimum that is not negative.
    const auto minimum = static_cast<std::uint32_t>(FRange.minimum);
    const auto maximum = static_cast<std::uint32_t>(FRange.maximum);
    if (value <= minimum)
        FValue = minimum;
    else if (value >= maximum)
        FValue = maximum;
    else
        FValue = value;
    FEdit->setValue(static_cast<int>(FValue));
}

void TNumericSettingForm::btnOkClick()
{
    // A click that did not take the focus away from the field (a mnemonic, a
    // script) has not yet made the field read its text.
    FEdit->interpretText();
    const std::int32_t entered = FEdit->value();
    // Compared signed, unlike in setValue, so -5 is refused here instead of being turned into the
    // maximum.
    if (entered < FRange.minimum || entered > FRange.maximum) {
        FEdit->setFocus(Qt::OtherFocusReason);
        FEdit->selectAll();
        FPrompter->showMessage(this, TPrompter::Icon::Error,
                               QStringLiteral("Wert außerhalb des Gültigkeitsbereiches"),
                               QString::fromUtf16(FRange.errorText));
        return;
    }
    FValue = static_cast<std::uint32_t>(entered);
    accept();
}

void TNumericSettingForm::btnCancelClick()
{
    reject();
}
