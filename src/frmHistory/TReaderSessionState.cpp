#include "frmHistory/TReaderSession.h"

#include "history/HistoryText.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTimer>

// The reader's working state: taken with the session, brought back when the
// reader is chosen again.

void TReaderSession::restoreWorkingState(const THistoryReader &reader)
{
    FContinuation.clear();
    FContinuationTimer->stop();
    std::optional<THistoryWorkingState> state;
    QString readError;
    if (FStore) {
        state = FStore->workingState(reader.id);
        if (!state)
            readError = FStore->status().message;
    }
    // What this run handed to the writer may not be in the database yet.
    const auto handed = FStatesHanded.constFind(reader.id);
    if (handed != FStatesHanded.cend() && (!state || handed->takenAt >= state->takenAt))
        state = *handed;
    // A reader without one (new, or only sessions of an earlier version) starts
    // with the settings as they are.
    if (!state) {
        if (!readError.isEmpty()) {
            showMessage(QStringLiteral("Womit „%1“ zuletzt geübt hat, ließ sich nicht aus der "
                                       "Verlaufsdatenbank lesen: %2\n\nEs bleibt bei den "
                                       "jetzigen Einstellungen.")
                            .arg(reader.name, readError));
        }
        return;
    }
    const QString problem = FWindow->restoreWorkingState(*state);
    const bool listRestored = problem.isEmpty() && !state->listPath.isEmpty();
    if (!problem.isEmpty()) {
        showMessage(QStringLiteral("Die Wortliste „%1“, mit der „%2“ zuletzt geübt hat, lässt sich "
                                   "nicht wieder laden: %3\n\nDie geladene Wortliste bleibt; "
                                   "alles andere ist wieder so eingestellt wie am %4.")
                        .arg(state->listPath, reader.name, problem,
                             state->takenAt.date().toString(QStringLiteral("dd.MM.yyyy"))));
    }
    FContinuation = continuationText(
        state->takenAt.date(), listRestored ? QFileInfo(state->listPath).fileName() : QString(),
        state->place + 1, state->displayTimeMS);
    FContinuationTimer->start();
}

void TReaderSession::takeWorkingState()
{
    if (!FSession)
        return;
    THistoryWorkingState state = FWindow->workingState();
    state.takenAt = QDateTime::currentDateTime();
    FSession->workingState = state;
    FStatesHanded.insert(FSession->readerId, state);
}
