/*
 * Takes a snapshot of the reader's working state and puts one back. Restoring applies the settings
 * first and then turns to the word list, so the settings stay in force even when the list cannot
 * be restored. An empty result means success; otherwise it is a message for the reader, and the
 * list loaded before stays with its position.
 */
#include "frmMain/TMainForm.h"

#include "core/CommandError.h"
#include "core/Staircase.h"
#include "core/StatusTexts.h"
#include "core/WordListFile.h"
#include "flash/TFrameLock.h"
#include "frmPresentation/TPresentationControl.h"
#include "history/HistoryStore.h"
#include "platform/Platform.h"
#include "ui_TMainForm.h"

#include <QAction>

#include <algorithm>

THistoryWorkingState TMainForm::workingState() const
{
    THistoryWorkingState state;
    state.listPath = FWordListFile;
    state.sortOrder = FSortOrder;
    state.sortAscending = FSortAsc;
    // Before the first word the index is -1, which is stored as the first place.
    state.place = std::max(FCurrentIndex, 0);
    state.displayTimeMS = FDisplayTimeMS;
    state.frameLocked = FFrameLock->isOn();
    state.adaptDisplayTime = FExercise.adapting();
    state.advanceAfterMark = FAdvanceAfterMark;
    state.wordsPerExercise = FExerciseMaxCount;
    state.presentation = FPresentation->settings();
    return state;
}

QString TMainForm::restoreWorkingState(const THistoryWorkingState &state)
{
    // Numbers in a stored state are brought into range before use, here and for the words per
    // exercise and the presentation.
    FDisplayTimeMS =
        std::clamp(state.displayTimeMS, staircase::kMinDisplayTimeMS, staircase::kMaxDisplayTimeMS);
    FFrameLock->setOn(state.frameLocked);
    FExercise.setAdapting(state.adaptDisplayTime);
    mnuAdaptDisplayTime->setChecked(state.adaptDisplayTime);
    FAdvanceAfterMark = state.advanceAfterMark;
    mnuAdvanceAfterMark->setChecked(state.advanceAfterMark);
    // A next word already waiting from an earlier mark must not appear once the setting is off.
    if (!FAdvanceAfterMark)
        cancelAdvance();
    FExerciseMaxCount = std::max(state.wordsPerExercise, 1);
    FPresentation->setSettings(presentation::clamped(state.presentation));
    updateExercisePanel();

    // No list then: the one loaded now stays.
    if (state.listPath.isEmpty())
        return QString();
    const std::int32_t place = std::max(state.place, 0);
    // With 12 words and place 14 the message speaks of 12 words and of word 15.
    const auto placeLost = [&](std::int32_t count) {
        return QStringLiteral("Sie hat %1, die Stelle war Wort %2 (wurde die Datei geändert?).")
            .arg(count == 1 ? QStringLiteral("nur ein Wort")
                            : QStringLiteral("nur %1 Wörter").arg(count))
            .arg(std::int64_t{place} + 1);
    };
    // The list loaded now in the same order: not read again (a shuffled list
    // keeps its order).
    const bool sameList = state.listPath == FWordListFile && state.sortOrder == FSortOrder &&
                          state.sortAscending == FSortAsc && memFile.count() > 0;
    if (!sameList) {
        if (!platform::isExistingFile(state.listPath))
            return QStringLiteral("Die Datei ist nicht mehr da.");
        // Read into a local list, so that a failed read or a lost place leaves memFile untouched.
        TWordList list;
        try {
            list.setText(readWordListFile(state.listPath));
        } catch (const TCommandError &error) {
            return error.message();
        }
        // Place 11 is the last valid one of 12 words. An empty file fails even for place 0.
        if (place >= list.count())
            return placeLost(list.count());
        FWordListFile = state.listPath;
        memFile = std::move(list);
        // Order and direction are set first because applyActiveOrdering and the captions read
        // them.
        FSortOrder = state.sortOrder;
        FSortAsc = state.sortAscending;
        applyActiveOrdering();
        UpdateSortMenuCaptions();
        ui->stbMain->setPanelText(status::kFileNamePanel, FWordListFile);
        ui->stbMain->setPanelText(status::kTotalPanel, status::totalText(memFile.count()));
    } else if (place >= memFile.count()) {
        return placeLost(memFile.count());
    }
    FCurrentIndex = place;
    // Makes the question about the exercise's maximum possible again.
    FLimitAnswer = -1;
    ui->stbMain->setPanelText(status::kPositionPanel,
                              status::positionText(std::int64_t{place} + 1, FExerciseMaxCount));
    return QString();
}
