#include "frmHistory/TReaderSession.h"

#include "core/FlashRecord.h"
#include "frmHistory/THistoryDatabaseForm.h"
#include "frmHistory/THistoryForm.h"
#include "frmReaders/TReadersForm.h"
#include "history/HistoryPendingFile.h"
#include "history/HistorySettings.h"
#include "history/HistoryText.h"
#include "history/HistoryWriter.h"
#include "widgets/TPrompter.h"

#include <QAction>
#include <QDateTime>
#include <QDialog>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <utility>

namespace {

const QString kCaption = QStringLiteral("Verlauf");

// libpq's words when the server wants a password it was not given or refused.
bool needsPassword(const THistoryStatus &status)
{
    return status.message.contains(QStringLiteral("password"), Qt::CaseInsensitive) ||
           status.message.contains(QStringLiteral("Passwort"), Qt::CaseInsensitive);
}

QString entriesText(int count)
{
    return count == 1 ? QStringLiteral("1 Eintrag") : QStringLiteral("%1 Einträge").arg(count);
}

} // namespace

TReaderSession::TReaderSession(std::unique_ptr<TReaderSessionWindow> window, TPrompter &prompter,
                               std::function<int(QDialog &)> execDialog)
    : QObject(&window->widget()), FWindow(std::move(window)), FForm(FWindow->widget()),
      FPrompter(prompter), FExecDialog(std::move(execDialog))
{
    FContinuationTimer = new QTimer(this);
    FContinuationTimer->setSingleShot(true);
    FContinuationTimer->setInterval(kContinuationShownMS);
    connect(FContinuationTimer, &QTimer::timeout, this, [this] {
        FContinuation.clear();
        updatePanel();
    });
}

TReaderSession::~TReaderSession() = default;

void TReaderSession::addMenuItems(QMenu &exercise, QMenu &settings)
{
    const auto add = [this](QMenu &menu, const QString &text, const char *name,
                            void (TReaderSession::*command)()) {
        QAction *action = menu.addAction(text);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, [this, command] { whenNoFlash(command); });
        return action;
    };
    exercise.addSeparator();
    mnuChooseReader = add(exercise, QStringLiteral("Leser &wählen…"), "mnuChooseReader",
                          &TReaderSession::mnuChooseReaderClick);
    mnuChooseReader->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    mnuEndSession = add(exercise, QStringLiteral("&Sitzung beenden"), "mnuEndSession",
                        &TReaderSession::mnuEndSessionClick);
    mnuHistory =
        add(exercise, QStringLiteral("&Verlauf…"), "mnuHistory", &TReaderSession::mnuHistoryClick);
    mnuReport =
        add(exercise, QStringLiteral("&Bericht…"), "mnuReport", &TReaderSession::mnuReportClick);
    // Whether a reader is chosen changes in many places; the menu asks when it opens.
    connect(&exercise, &QMenu::aboutToShow, this, &TReaderSession::updateMenu);
    settings.addSeparator();
    mnuHistoryDatabase = add(settings, QStringLiteral("Verlaufsdatenbank…"), "mnuHistoryDatabase",
                             &TReaderSession::mnuHistoryDatabaseClick);
    updateMenu();
}

void TReaderSession::loadSettings(const TIniFile &ini, const QString &section)
{
    FConnection = readHistoryConnection(ini, section);
    // Entries an earlier run could not write are written now, reader or not.
    if (THistoryPendingFile::holdEntries(pendingPath(), earlierHistoryPendingPath(FConnection)))
        ensureWriter();
    updatePanel();
}

void TReaderSession::saveSettings(TIniFile &ini, const QString &section) const
{
    writeHistoryConnection(ini, section, FConnection);
}

void TReaderSession::whenNoFlash(void (TReaderSession::*command)())
{
    // Inside a flash the menu that opened has already taken the word away; the
    // flash returns at once, and the session must not change under it.
    if (FWindow->isFlashing()) {
        QTimer::singleShot(10, this, [this, command] { whenNoFlash(command); });
        return;
    }
    (this->*command)();
}

int TReaderSession::execDialog(QDialog &dialog)
{
    return FExecDialog ? FExecDialog(dialog) : dialog.exec();
}

void TReaderSession::showMessage(const QString &text)
{
    FPrompter.showMessage(&FForm, TPrompter::Icon::Warning, kCaption, text);
}

QString TReaderSession::pendingPath() const
{
    return historyPendingPath(FConnection);
}

bool TReaderSession::openStore()
{
    if (FOff) {
        showMessage(QStringLiteral("Der Verlauf ist in diesem Programmlauf ausgeschaltet."));
        return false;
    }
    if (FStore && FStore->status().state == THistoryStatus::TState::Ready)
        return true;
    for (;;) {
        // The store that failed goes first, with its connection.
        FStore.reset();
        // While a session runs or entries wait, the local file they belong in
        // is not made anew if it is gone (its drive may be away).
        const THistoryFile file =
            FSession || waiting() > 0 ? THistoryFile::MustExist : THistoryFile::MakeIfMissing;
        FStore = openHistoryStore(
            FConnection, uniqueHistoryConnectionName(QStringLiteral("tarvenau-dialogs")), file);
        const THistoryStatus status =
            FStore ? FStore->status() : THistoryStatus{THistoryStatus::TState::Waiting, QString()};
        if (status.state == THistoryStatus::TState::Ready)
            return true;
        FStore.reset();
        if (status.state == THistoryStatus::TState::Off) {
            FOff = true;
            updatePanel();
            showMessage(QStringLiteral("Der Verlauf ist in diesem Programmlauf ausgeschaltet: "
                                       "%1\n\nDie Datenbank bleibt, wie sie ist; nichts an ihr "
                                       "wird überschrieben oder gelöscht.")
                            .arg(status.message));
            return false;
        }
        const bool server = FConnection.kind == THistoryConnection::TKind::Server;
        if (server && needsPassword(status)) {
            const std::optional<QString> password =
                FPrompter.askText(&FForm, QStringLiteral("Verlaufsdatenbank"),
                                  QStringLiteral("Passwort der Verlaufsdatenbank %1:")
                                      .arg(historyDatabaseText(FConnection)),
                                  QString(), TPrompter::Echo::Secret);
            if (password) {
                // Kept for this run only, never written anywhere.
                FConnection.password = *password;
                continue;
            }
        }
        showMessage(QStringLiteral("Die Verlaufsdatenbank kann nicht geöffnet werden. %1\n\n"
                                   "Leser lassen sich wählen, sobald sie erreichbar ist; die "
                                   "Verbindung ist unter „Einstellungen → Verlaufsdatenbank…“ "
                                   "einzustellen.")
                        .arg(status.message));
        return false;
    }
}

void TReaderSession::ensureWriter()
{
    if (FWriter && FWriterPassword == FConnection.password)
        return;
    // A writer made before the password was known hands what waits over to the
    // file of waiting entries as it goes.
    FWriter.reset();
    FWriterPassword = FConnection.password;
    FWriter = std::make_unique<THistoryWriter>(FConnection, pendingPath(),
                                               earlierHistoryPendingPath(FConnection));
    connect(FWriter.get(), &THistoryWriter::stateChanged, this, &TReaderSession::updatePanel);
    connect(FWriter.get(), &THistoryWriter::entriesRefused, this, &TReaderSession::entriesRefused);
}

int TReaderSession::closeDatabase()
{
    endSession();
    FReader.reset();
    FStore.reset();
    int left = 0;
    if (FWriter) {
        if (!FWriter->flush(kCloseFlushMS)) {
            FWriter->keepWhatWaits();
            left = FWriter->pending();
        }
        FWriter.reset();
    }
    FOff = false;
    updateMenu();
    updatePanel();
    return left;
}

void TReaderSession::entriesRefused(const QStringList &sessionIds, const QString &reason, int count,
                                    bool kept)
{
    // Each session's refusal is told once: the entries that follow it (its
    // later flashes and marks) go to the same file for the same reason. What
    // could not be kept is always told.
    bool told = kept;
    for (const QString &id : sessionIds)
        told = told && FRefusalsTold.contains(id);
    for (const QString &id : sessionIds)
        FRefusalsTold.insert(id);
    if (told)
        return;
    QString text = QStringLiteral("Die Verlaufsdatenbank %1 hat %2 endgültig abgelehnt: %3")
                       .arg(historyDatabaseText(FConnection), entriesText(count), reason);
    if (FSession && sessionIds.contains(FSession->id)) {
        // Its reader was deleted at another workstation: the session cannot go on.
        text = QStringLiteral("Die Sitzung von „%1“ ist beendet: %2")
                   .arg(FReader ? FReader->name : QString(), text);
        FSession.reset();
        FReader.reset();
        updateMenu();
        updatePanel();
    }
    text += kept ? QStringLiteral("\n\nDie abgelehnten Einträge sind in der Datei „%1“ aufbewahrt.")
                       .arg(FWriter ? FWriter->refusedPath() : QString())
                 : QStringLiteral("\n\nSie ließen sich auch nicht in der Datei „%1“ aufbewahren "
                                  "und sind verloren.")
                       .arg(FWriter ? FWriter->refusedPath() : QString());
    FRefusals << text;
    // Not over a word on the screen: once the flash has ended.
    whenNoFlash(&TReaderSession::showRefusals);
}

void TReaderSession::showRefusals()
{
    const QStringList texts = std::exchange(FRefusals, {});
    for (const QString &text : texts)
        showMessage(text);
}

void TReaderSession::startSession(const THistoryReader &reader)
{
    endSession();
    ensureWriter();
    FReader = reader;
    // Before the session starts, so that it starts with what is restored.
    restoreWorkingState(reader);
    FWindow->restartExercise();
    THistorySession session;
    session.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    session.readerId = reader.id;
    session.start = QDateTime::currentDateTime();
    session.listFile = QFileInfo(FWindow->wordListFile()).fileName();
    session.displayTimeAtStartMS = FWindow->displayTimeMS();
    session.frameLocked = FWindow->frameLocked();
    session.adaptDisplayTime = FWindow->adaptDisplayTime();
    FSession = session;
    takeWorkingState();
    FLastFlashHanded = 0;
    FWriter->startSession(*FSession);
    updateMenu();
    updatePanel();
}

void TReaderSession::endSession()
{
    if (!FSession)
        return;
    THistorySession &session = *FSession;
    session.end = QDateTime::currentDateTime();
    session.displayTimeAtEndMS = FWindow->displayTimeMS();
    // Settings changed during the session: as they were at its end.
    session.frameLocked = FWindow->frameLocked();
    session.adaptDisplayTime = FWindow->adaptDisplayTime();
    countSession(session, FWindow->exercise());
    takeWorkingState();
    FWriter->endSession(session);
    FSession.reset();
    updateMenu();
}

void TReaderSession::flashRecorded(const TFlashRecordEntry &entry)
{
    if (FSession && FWriter) {
        // The session's list is the one its words came from; a list loaded
        // during the session names the flashes from then on.
        const QString listFile = QFileInfo(FWindow->wordListFile()).fileName();
        if (FSession->listFile.isEmpty())
            FSession->listFile = listFile;
        FWriter->addFlash(
            historyFlashOfEntry(entry, FSession->id, listFile, QDateTime::currentDateTime()));
        FLastFlashHanded = std::max(FLastFlashHanded, entry.exerciseFlash);
        // The place and time it shows with, kept as it runs: a program killed
        // later leaves the reader here. Unchanged (the same word again), nothing.
        THistoryWorkingState now = FWindow->workingState();
        now.takenAt = FSession->workingState ? FSession->workingState->takenAt : QDateTime();
        if (FSession->workingState != now) {
            takeWorkingState();
            FWriter->updateSession(*FSession);
        }
    }
    if (FPanelStale)
        updatePanel();
}

void TReaderSession::markGiven(std::uint64_t exerciseFlash, TReadingMark mark)
{
    // A mark given while its word is on the screen comes with the flash.
    if (FSession && FWriter && exerciseFlash <= FLastFlashHanded)
        FWriter->setMark(FSession->id, exerciseFlash, mark);
}

void TReaderSession::programCloses()
{
    endSession();
    if (!FWriter)
        return;
    if (!FWriter->flush(kCloseFlushMS)) {
        // One more try for what only memory holds (the disk may have room now).
        FWriter->keepWhatWaits();
        const int left = FWriter->pending();
        const int lost = FWriter->unkept();
        QString text =
            QStringLiteral("%1 noch nicht in die Verlaufsdatenbank geschrieben werden. %2")
                .arg(left == 1 ? QStringLiteral("Ein Eintrag konnte")
                               : QStringLiteral("%1 Einträge konnten").arg(left),
                     FWriter->status().message);
        if (lost < left)
            text += QStringLiteral("\n\n%1 auf diesem Rechner aufbewahrt (Datei „%2“) und "
                                   "werden beim nächsten Start geschrieben.")
                        .arg(left - lost == 1 ? QStringLiteral("Ein Eintrag ist")
                                              : QStringLiteral("%1 Einträge sind").arg(left - lost),
                             FWriter->pendingPath());
        if (lost > 0)
            text += QStringLiteral("\n\n%1 weder in die Datenbank noch in eine Datei auf diesem "
                                   "Rechner schreiben (Datenträger voll?): %2 mit dem Beenden "
                                   "verloren.")
                        .arg(lost == 1 ? QStringLiteral("Ein Eintrag ließ sich")
                                       : QStringLiteral("%1 Einträge ließen sich").arg(lost),
                             lost == 1 ? QStringLiteral("er geht") : QStringLiteral("sie gehen"));
        FPrompter.showMessage(&FForm,
                              lost > 0 ? TPrompter::Icon::Error : TPrompter::Icon::Information,
                              kCaption, text);
    }
    FWriter.reset();
}

int TReaderSession::waiting() const
{
    return FWriter ? FWriter->pending() : 0;
}

void TReaderSession::updateMenu()
{
    if (!mnuEndSession)
        return;
    mnuEndSession->setEnabled(FSession.has_value());
    mnuReport->setEnabled(FReader.has_value());
}

void TReaderSession::updatePanel()
{
    // The status line is not repainted while a word is timed.
    if (FWindow->isFlashing()) {
        FPanelStale = true;
        return;
    }
    FPanelStale = false;
    const THistoryStatus::TState state =
        FWriter ? FWriter->status().state : THistoryStatus::TState::Ready;
    const bool off = FOff || state == THistoryStatus::TState::Off;
    // Entries on their way to a database that takes them are not waiting.
    const int waiting = state == THistoryStatus::TState::Waiting ? this->waiting() : 0;
    FWindow->setHistoryPanelText(historyPanelText(FReader ? FReader->name : QString(), waiting, off,
                                                  FReader ? FContinuation : QString()));
}

void TReaderSession::writeWhatWaits()
{
    // The windows read the database: what the session handed over a moment ago
    // belongs in them.
    if (FWriter)
        FWriter->flush(kDialogFlushMS);
}

void TReaderSession::mnuChooseReaderClick()
{
    if (!openStore())
        return;
    writeWhatWaits();
    TReadersForm dialog(*FStore, FPrompter, FReader ? FReader->id : QString(), &FForm);
    if (!dialog.readersRead()) {
        showMessage(QStringLiteral("Die Leser ließen sich nicht aus der Verlaufsdatenbank lesen. "
                                   "%1")
                        .arg(FStore->status().message));
        return;
    }
    const int result = execDialog(dialog);
    // A deleted reader's session is gone with them.
    for (const QString &id : dialog.deletedReaderIds())
        FStatesHanded.remove(id);
    if (FReader && dialog.deletedReaderIds().contains(FReader->id)) {
        FSession.reset();
        FReader.reset();
        FWindow->restartExercise();
    }
    if (result == QDialog::Accepted && dialog.chosenReader())
        startSession(*dialog.chosenReader());
    else if (FReader && dialog.renamedReaders().contains(FReader->id))
        FReader->name = dialog.renamedReaders().value(FReader->id);
    updateMenu();
    updatePanel();
}

void TReaderSession::mnuEndSessionClick()
{
    endSession();
    FReader.reset();
    updateMenu();
    updatePanel();
}

void TReaderSession::mnuHistoryClick()
{
    if (!openStore())
        return;
    writeWhatWaits();
    THistoryForm dialog(*FStore, FReader ? FReader->id : QString(), FPrompter, FExecDialog, &FForm);
    dialog.setReportNames(FReportNames);
    if (!dialog.readError().isEmpty()) {
        showMessage(dialog.readError());
        return;
    }
    execDialog(dialog);
}

void TReaderSession::mnuHistoryDatabaseClick()
{
    THistoryDatabaseForm dialog(FConnection, FPrompter, &FForm);
    if (execDialog(dialog) != QDialog::Accepted)
        return;
    const THistoryConnection chosen = dialog.connection();
    if (sameHistoryDatabase(chosen, FConnection))
        return;
    // The readers of one database are not those of another.
    const THistoryConnection previous = FConnection;
    const int left = closeDatabase();
    FConnection = chosen;
    if (left > 0) {
        // They wait for their own database, never for the one chosen now.
        FPrompter.showMessage(
            &FForm, TPrompter::Icon::Information, kCaption,
            QStringLiteral("%1 noch auf die Verlaufsdatenbank %2. %3 auf diesem Rechner "
                           "aufbewahrt und %4 erst geschrieben, wenn wieder diese Datenbank "
                           "eingestellt ist; in die neu gewählte %5 nicht.")
                .arg(left == 1 ? QStringLiteral("Ein Eintrag wartet")
                               : QStringLiteral("%1 Einträge warten").arg(left),
                     historyDatabaseText(previous),
                     left == 1 ? QStringLiteral("Er bleibt") : QStringLiteral("Sie bleiben"),
                     left == 1 ? QStringLiteral("wird") : QStringLiteral("werden"),
                     left == 1 ? QStringLiteral("kommt er") : QStringLiteral("kommen sie")));
    }
    // Entries that wait for the database chosen now are written to it.
    if (THistoryPendingFile::holdEntries(pendingPath(), earlierHistoryPendingPath(FConnection)))
        ensureWriter();
    updatePanel();
}
