/*
 * Builds the dialog for the word count: the base form gets the range, the message for values
 * outside it and the controls.
 */
#include "frmItemCountEdit/TItemCountForm.h"

#include "ui_TItemCountForm.h"

namespace {

const TNumericSettingForm::TRange kItemCountRange{
    5, 100,
    u"Der eingegebene Wert ist außerhalb des Gültigkeitsbereiches. Es können lediglich "
    u"Trainingsmengen zwischen 5 und 100 eingestellt werden."};

} // namespace

TItemCountForm::TItemCountForm(TPrompter *prompter, QWidget *parent)
    : TNumericSettingForm(kItemCountRange, prompter, parent),
      ui(std::make_unique<Ui::TItemCountForm>())
{
    ui->setupUi(this);
    // Has to follow setupUi(), which creates the three controls.
    bindControls(ui->edtItemCount, ui->btnOk, ui->btnCancel);
}

TItemCountForm::~TItemCountForm() = default;
