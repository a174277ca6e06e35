#pragma once

#include <QDialog>

#include <cstdint>
#include <memory>

class QPushButton;
class TIntegerSpinEdit;
class TPrompter;

// The pattern shared by the dialogs that edit one number of the main window (the
// display time, the words per exercise): the dialog edits a copy, the setter clamps
// what it is handed, and OK checks the range and keeps the dialog open while the
// number is outside it. A subclass supplies its window description and its range.
class TNumericSettingForm : public QDialog
{
    Q_OBJECT

public:
    // What tells the dialogs apart besides their window descriptions.
    struct TRange
    {
        std::int32_t minimum;
        std::int32_t maximum;
        // The error box's text for a value outside the range.
        const char16_t *errorText;
    };

    ~TNumericSettingForm() override;

protected:
    // prompter: shows the error box; nullptr: a real message box.
    TNumericSettingForm(const TRange &range, TPrompter *prompter, QWidget *parent);

    // Called once the subclass has built its window description.
    void bindControls(TIntegerSpinEdit *edit, QPushButton *ok, QPushButton *cancel);

    std::uint32_t value() const { return FValue; }
    // Takes the main window's value as unsigned bits and clamps it unsigned, so a
    // negative value arrives as a large one and becomes the maximum.
    void setValue(std::uint32_t value);

private:
    void btnOkClick();
    void btnCancelClick();

    TRange FRange;
    std::unique_ptr<TPrompter> FOwnPrompter;
    TPrompter *FPrompter = nullptr;
    TIntegerSpinEdit *FEdit = nullptr;
    std::uint32_t FValue = 0;
};
