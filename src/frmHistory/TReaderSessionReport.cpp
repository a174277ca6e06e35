/*
 * Opens the report dialog for the chosen reader and carries the practice's and therapist's names
 * from the settings file to the dialog and back to the file.
 */
#include "frmHistory/TReaderSession.h"

#include "core/IniFile.h"
#include "frmHistory/THistoryReportForm.h"

#include <QDialog>

void TReaderSession::mnuReportClick()
{
    if (!FReader || !openStore())
        return;
    // Comes before the sessions are read, so that entries still waiting can be counted among them.
    writeWhatWaits();
    std::vector<THistorySession> sessions = countedReaderSessions(*FStore, FReader->id);
    // The returned list alone cannot tell a failed read from a reader without sessions; the
    // store's status can.
    if (FStore->status().state != THistoryStatus::TState::Ready) {
        showMessage(
            QStringLiteral("Die Sitzungen ließen sich nicht aus der Verlaufsdatenbank lesen. %1")
                .arg(FStore->status().message));
        return;
    }
    THistoryReportForm dialog(*FStore, *FReader, std::move(sessions), FReportNames, FPrompter,
                              FExecDialog, &FForm);
    execDialog(dialog);
}

void TReaderSession::loadReportSettings(const TIniFile &ini, const QString &section)
{
    const std::optional<THistoryReportNames> names = readHistoryReportNames(ini, section);
    // Remembers that the file had the names: if both are emptied later, saving still overwrites
    // the old ones.
    FReportNamesKept = names.has_value();
    FReportNames = names.value_or(THistoryReportNames());
}

void TReaderSession::saveReportSettings(TIniFile &ini, const QString &section) const
{
    // A file that never had the names does not get them until one is typed.
    if (FReportNamesKept || !FReportNames.practice.isEmpty() || !FReportNames.therapist.isEmpty())
        writeHistoryReportNames(ini, section, FReportNames);
}
