#include "frmMain/TMainForm.h"

#include "frmMain/TReaderSession.h"
#include "frmMain/TStatusBar.h"
#include "ui_TMainForm.h"

void TMainForm::createReaderSession()
{
    FReaderSession = new TReaderSession(*this, *FPrompter, FExecDialog);
    // At the ends of the two menus, after the items of the exercise and the display.
    FReaderSession->addMenuItems(*mnuExercise, *ui->mnuDisplaySettings);
}

void TMainForm::restartExercise()
{
    // A mark's waiting "Nächstes Wort" belongs to the exercise that ends.
    cancelAdvance();
    const bool adapting = FExercise.adapting();
    FExercise = TExercise(FExercise.maxFlashes());
    FExercise.setAdapting(adapting);
    updateExercisePanel();
}

void TMainForm::setHistoryPanelText(const QString &text)
{
    ui->stbMain->setHistoryPanelText(text);
}
