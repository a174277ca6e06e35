/*
 * Hands the base form the range 35 to 20000 with its German message, then its own input field and
 * two buttons.
 */
#include "frmSpeedEdit/TSpeedSettingForm.h"

#include "ui_TSpeedSettingForm.h"

namespace {

const TNumericSettingForm::TRange kDisplayTimeRange{
    35, 20000,
    u"Der eingegebene Wert ist außerhalb des Gültigkeitsbereiches. Es können lediglich "
    u"Zeitintervalle zwischen 35 und 20.000ms dargestellt werden."};

} // namespace

TSpeedSettingForm::TSpeedSettingForm(TPrompter *prompter, QWidget *parent)
    : TNumericSettingForm(kDisplayTimeRange, prompter, parent),
      ui(std::make_unique<Ui::TSpeedSettingForm>())
{
    ui->setupUi(this);
    // The controls exist only once setupUi() has made them, so they are bound after it.
    bindControls(ui->edtInterval, ui->btnOk, ui->btnCancel);
}

TSpeedSettingForm::~TSpeedSettingForm() = default;
