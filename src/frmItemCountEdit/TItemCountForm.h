/*
 * Declares a thin dialog over the numeric setting form, which holds the value that the accessors
 * pass on.
 */
#pragma once

#include "widgets/TNumericSettingForm.h"

#include <cstdint>
#include <memory>

namespace Ui {
class TItemCountForm;
}

// Edits the planned number of words per exercise, 5 to 100.
class TItemCountForm : public TNumericSettingForm
{
    Q_OBJECT
    Q_PROPERTY(quint32 ItemCount READ itemCount WRITE setItemCount)

public:
    explicit TItemCountForm(TPrompter *prompter = nullptr, QWidget *parent = nullptr);
    // Defined in the .cpp, where Ui::TItemCountForm is complete, as the unique_ptr needs for
    // deleting it.
    ~TItemCountForm() override;

    std::uint32_t itemCount() const { return value(); }
    void setItemCount(std::uint32_t itemCount) { setValue(itemCount); }

private:
    std::unique_ptr<Ui::TItemCountForm> ui;
};
