/*
 * Gives the numeric base form a property Interval that reads and sets the base's own value, so the
 * number is not stored twice.
 */
#pragma once

#include "widgets/TNumericSettingForm.h"

#include <cstdint>
#include <memory>

namespace Ui {
class TSpeedSettingForm;
}

// Edits the display time of one word, 35 to 20000 milliseconds.
class TSpeedSettingForm : public TNumericSettingForm
{
    Q_OBJECT
    Q_PROPERTY(quint32 Interval READ interval WRITE setInterval)

public:
    explicit TSpeedSettingForm(TPrompter *prompter = nullptr, QWidget *parent = nullptr);
    // Defined in the source file, where the ui class is complete.
    ~TSpeedSettingForm() override;

    std::uint32_t interval() const { return value(); }
    void setInterval(std::uint32_t interval) { setValue(interval); }

private:
    std::unique_ptr<Ui::TSpeedSettingForm> ui;
};
