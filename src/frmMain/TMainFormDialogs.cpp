#include "frmMain/TMainForm.h"

#include "core/StatusTexts.h"
#include "frmAbout/TAboutForm.h"
#include "frmEvaluation/TEvaluationForm.h"
#include "frmFlashRecord/TFlashRecordForm.h"
#include "frmItemCountEdit/TItemCountForm.h"
#include "frmListMaker/TListMakerForm.h"
#include "frmManual/TManualForm.h"
#include "frmSpeedEdit/TSpeedSettingForm.h"
#include "platform/Platform.h"
#include "ui_TMainForm.h"
#include "widgets/TPrompter.h"

namespace {

// Settings dialogs run through the environment's hook when a test supplies one.
int execModal(const std::function<int(QDialog &)> &exec, QDialog &dialog)
{
    return exec ? exec(dialog) : dialog.exec();
}

} // namespace

void TMainForm::mnuChangeDisplayTimeClick()
{
    TSpeedSettingForm dialog(FPrompter, this);
    // The signed value goes over as the same 32 bits taken unsigned.
    dialog.setInterval(static_cast<std::uint32_t>(FDisplayTimeMS));
    if (execModal(FExecDialog, dialog) == QDialog::Accepted)
        FDisplayTimeMS = static_cast<std::int32_t>(dialog.interval());
    updateExercisePanel();
}

void TMainForm::mnuItemCountClick()
{
    TItemCountForm dialog(FPrompter, this);
    dialog.setItemCount(static_cast<std::uint32_t>(FExerciseMaxCount));
    if (execModal(FExecDialog, dialog) == QDialog::Accepted)
        FExerciseMaxCount = static_cast<std::int32_t>(dialog.itemCount());
    // Whatever the result; the position itself, not the one-based number that the
    // navigation shows.
    ui->stbMain->setPanelText(status::kPositionPanel,
                              status::positionText(FCurrentIndex, FExerciseMaxCount));
}

void TMainForm::mnuChangeFontClick()
{
    // The surface is not redrawn: the next word is drawn in the new font.
    if (dlgFont.execute(this))
        dlgFontApplyClicked();
}

void TMainForm::dlgFontApplyClicked()
{
    ui->surface->setCanvasFont(TFontDialog::toQFont(dlgFont.font));
    ui->surface->setCanvasTextColor(colorFromValue(dlgFont.font.color));
}

void TMainForm::mnuChangeBackgroundColorClick()
{
    // The window's own colour stays the one the settings gave it until the next start.
    if (dlgBackgroundColor.execute(this))
        ui->surface->setBrushColor(colorFromValue(dlgBackgroundColor.color));
    ClearCanvas();
}

void TMainForm::mnuHelpAboutClick()
{
    TAboutForm::execute(this);
}

void TMainForm::addManualMenuItem()
{
    mnuManual = new QAction(QStringLiteral("&Handbuch"), this);
    mnuManual->setObjectName(QStringLiteral("mnuManual"));
    mnuManual->setShortcut(Qt::Key_F1);
    const QList<QAction *> items = ui->mnuHelp->actions();
    ui->mnuHelp->insertAction(items.isEmpty() ? nullptr : items.front(), mnuManual);
}

void TMainForm::mnuManualClick()
{
    // One window, beside the main window: it stays open while the user works.
    if (!FManualForm)
        FManualForm = new TManualForm(this);
    FManualForm->show();
    FManualForm->raise();
    FManualForm->activateWindow();
}

void TMainForm::mnuFlashRecordClick()
{
    TFlashRecordForm dialog(FFlashRecord, *FPrompter, this);
    execModal(FExecDialog, dialog);
}

void TMainForm::mnuListMakerClick()
{
    if (!FWordTable) {
        const QString path = wordTablePath(platform::executablePath());
        QString error;
        FWordTable = TWordTable::load(path, &error);
        if (!FWordTable) {
            FPrompter->showMessage(this, TPrompter::Icon::Error,
                                   QStringLiteral("Liste zusammenstellen"),
                                   wordTableErrorText(path, error));
            return;
        }
    }
    TListMakerForm dialog(*FWordTable, FListCriteria, *FPrompter, this);
    const bool saved = execModal(FExecDialog, dialog) == QDialog::Accepted;
    if (!saved || dialog.savedPath().isEmpty())
        return;
    FListCriteria = dialog.criteria();
    FListCriteriaKept = true;
    loadWordListFile(dialog.savedPath());
}

void TMainForm::mnuEvaluationClick()
{
    // A mark's waiting "Nächstes Wort" must not flash a word behind the window.
    cancelAdvance();
    TEvaluationForm dialog(FExercise, *FPrompter, this);
    execModal(FExecDialog, dialog);
}
