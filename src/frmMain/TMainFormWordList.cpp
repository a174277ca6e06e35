/*
 * Opens a word list chosen by the user and tells the user about the one in use. The menu handler
 * passes the chosen path to loadWordListFile, which replaces the list, its path, the position and
 * the status line together. The information command reads that same state and first makes sure
 * that there is a word to show.
 */
#include "frmMain/TMainForm.h"

#include "core/StatusTexts.h"
#include "core/WordListFile.h"
#include "core/WordText.h"
#include "ui_TMainForm.h"
#include "widgets/TPrompter.h"
#include "words/Syllables.h"

#include <QFileDialog>
#include <QFileInfo>

// A cancelled dialog yields no value, and the current list stays as it is.
void TMainForm::mnuOpenClick()
{
    dlgList->setWindowTitle(QStringLiteral("Vorhandene Wortliste öffnen..."));
    const std::optional<QString> chosen = FPrompter->chooseFile(*dlgList);
    if (!chosen)
        return;
    loadWordListFile(*chosen);
}

// A TCommandError from reading is not caught here but goes on to the caller, unlike in
// LoadSettings, which reports it and carries on.
void TMainForm::loadWordListFile(const QString &path)
{
    // Read first: a file that cannot be read ends the command before the loaded
    // list, its path or the status line have changed.
    QByteArray text = readWordListFile(path);
    FWordListFile = path;
    memFile.clear();
    memFile.setText(std::move(text));
    applyActiveOrdering();
    UpdateSortMenuCaptions();
    FLimitAnswer = -1;
    // The old position belongs to the old list: index 500 would lie past the end of a new list of
    // 100 words. It is reset before the status line below uses it.
    FCurrentIndex = 0;
    ui->stbMain->setPanelText(status::kPositionPanel,
                              status::positionText(FCurrentIndex, FExerciseMaxCount));
    ui->stbMain->setPanelText(status::kFileNamePanel, FWordListFile);
    ui->stbMain->setPanelText(status::kTotalPanel, status::totalText(memFile.count()));
}

void TMainForm::mnuListInformationClick()
{
    // The word at FCurrentIndex is fetched below, which needs a list with at least one word.
    if (memFile.count() < 1) {
        showNoListMessage();
        return;
    }
    const QString line = wordDisplayText(memFile.word(FCurrentIndex));
    const std::optional<TMarkedSyllables> marked = markedSyllables(line);
    // Where markedSyllables recognises the line, its text is shown; otherwise the line is shown as
    // it stands.
    const QString word = wordForMessage(marked ? marked->text : line);
    const QString text =
        QStringLiteral("Die aktuell geladene Wortliste befindet sich in der Datei: '") +
        QFileInfo(FWordListFile).fileName() + QStringLiteral("'\r\n") +
        QStringLiteral("Die Wortliste beinhaltet ingesamt ") + QString::number(memFile.count()) +
        QStringLiteral(" Wörter.\r\n") + QStringLiteral("Aktuell wird das Wort '") + word +
        QStringLiteral("' mit dem Index ") + QString::number(FCurrentIndex) +
        QStringLiteral(" angezeigt.");
    FPrompter->showMessage(this, TPrompter::Icon::Information,
                           QStringLiteral("Informationen zur geladenen Wortliste"), text);
}

void TMainForm::showNoListMessage()
{
    FPrompter->showMessage(this, TPrompter::Icon::Error, QStringLiteral("Keine Wortliste geladen"),
                           QStringLiteral("Keine Wortliste geladen"));
}
