#include "frmMain/TMainForm.h"

#include "frmHistory/TReaderSession.h"
#include "ui_TMainForm.h"
#include "widgets/TStatusBar.h"

namespace {

// The main window as the reader's session sees it.
class TMainFormSessionWindow : public TReaderSessionWindow
{
public:
    explicit TMainFormSessionWindow(TMainForm &form) : FForm(form) {}

    QWidget &widget() override { return FForm; }
    bool isFlashing() const override { return FForm.isFlashing(); }
    void restartExercise() override { FForm.restartExercise(); }
    QString wordListFile() const override { return FForm.wordListFile(); }
    std::int32_t displayTimeMS() const override { return FForm.displayTimeMS(); }
    bool frameLocked() const override { return FForm.frameLocked(); }
    bool adaptDisplayTime() const override { return FForm.adaptDisplayTime(); }
    const TExercise &exercise() const override { return FForm.exercise(); }
    void setHistoryPanelText(const QString &text) override { FForm.setHistoryPanelText(text); }
    THistoryWorkingState workingState() const override { return FForm.workingState(); }
    QString restoreWorkingState(const THistoryWorkingState &state) override
    {
        return FForm.restoreWorkingState(state);
    }

private:
    TMainForm &FForm;
};

} // namespace

void TMainForm::createReaderSession()
{
    FReaderSession = new TReaderSession(std::make_unique<TMainFormSessionWindow>(*this), *FPrompter,
                                        FExecDialog);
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
