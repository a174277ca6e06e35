/*
 * Moves through the word list and flashes the word arrived at. Display repeats the current word,
 * while Next and Prev change FCurrentIndex first and then flash. The index counts from 0, and -1
 * means that no word has been reached. An empty list resets it to -1 and brings a message instead
 * of a flash.
 */
#include "frmMain/TMainForm.h"

#include "core/StatusTexts.h"
#include "core/WordText.h"
#include "ui_TMainForm.h"
#include "widgets/TPrompter.h"
#include "words/Syllables.h"

void TMainForm::btnDisplayClick()
{
    if (memFile.count() <= 0) {
        FCurrentIndex = -1;
        showNoListMessage();
        return;
    }
    if (FCurrentIndex < 0)
        return;
    flashWordAt(FCurrentIndex);
    showPositionAfterFlash();
}

void TMainForm::btnNextClick()
{
    const std::int64_t count = memFile.count();
    if (count <= 0) {
        FCurrentIndex = -1;
        showNoListMessage();
        return;
    }
    if (FCurrentIndex >= count - 1) {
        FPrompter->showMessage(this, TPrompter::Icon::Information,
                               QStringLiteral("Wortliste beendet"),
                               QStringLiteral("Ende der Wortliste erreicht!"));
        return;
    }
    // With a maximum of 20, index 19 is the twentieth word, so the step after it asks. Either
    // answer is kept in FLimitAnswer and the question is not repeated until that is negative
    // again, as restoreWorkingState makes it.
    if (FCurrentIndex >= std::int64_t{FExerciseMaxCount} - 1 && FLimitAnswer < 0) {
        const bool goOn = FPrompter->askYesNo(
            this, QStringLiteral("Maximale Übungsanzahl erreicht"),
            QStringLiteral("Es wurden so viele Wörter trainiert, wie für die heutige Übung "
                           "geplant waren.\r\nWillst du trotzdem weitermachen?"));
        FLimitAnswer = goOn ? 1 : 0;
        if (!goOn)
            return;
    }
    ++FCurrentIndex;
    flashWordAt(FCurrentIndex);
    showPositionAfterFlash();
}

void TMainForm::btnPrevClick()
{
    if (FCurrentIndex > 0 && memFile.count() > 0) {
        --FCurrentIndex;
        flashWordAt(FCurrentIndex);
        showPositionAfterFlash();
        return;
    }
    // Reached with index 0 or -1; both end at 0, with a message and no flash.
    if (memFile.count() > 0) {
        FCurrentIndex = 0;
        FPrompter->showMessage(this, TPrompter::Icon::Information,
                               QStringLiteral("Anfang der Wortliste erreicht"),
                               QStringLiteral("Bereits am Anfang der Wortliste!"));
        return;
    }
    FCurrentIndex = -1;
    showNoListMessage();
}

void TMainForm::flashWordAt(std::int32_t index)
{
    const QString line = wordDisplayText(memFile.word(index));
    // A line may give the word's syllables with '|' ("Ra|di|o"): the word is
    // shown without the marks, in those syllables.
    if (const std::optional<TMarkedSyllables> marked = markedSyllables(line)) {
        FlashWord(marked->text, &marked->splits);
        return;
    }
    FlashWord(line);
}

// Reads FCurrentIndex after the flash, since a command handled during it may have moved the index.
// The panel counts from 1, so index 4 is shown as 5.
void TMainForm::showPositionAfterFlash()
{
    ui->stbMain->setPanelText(
        status::kPositionPanel,
        status::positionText(std::int64_t{FCurrentIndex} + 1, FExerciseMaxCount));
}
