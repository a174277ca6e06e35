#pragma once

// The reader in front of the screen and their session, for the main window: the
// menu items "Leser wählen…", "Sitzung beenden", "Verlauf…" and
// "Verlaufsdatenbank…", the history panel of the status line, and the hand-over
// of each flash and mark to the history's writer once the flash has ended. With
// no reader chosen it opens no database and writes nothing (it only writes what
// an earlier run left waiting).

#include "core/ReadingMark.h"
#include "history/HistoryReport.h"
#include "history/HistoryStore.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QDialog;
class QMenu;
class QTimer;
struct TFlashRecordEntry;
class THistoryWriter;
class TExercise;
class TIniFile;
class TPrompter;
class QWidget;

// What the session needs of the window it serves: the main window hands it one.
class TReaderSessionWindow
{
public:
    virtual ~TReaderSessionWindow() = default;
    // The window itself: the parent of the session and of its dialogs.
    virtual QWidget &widget() = 0;
    virtual bool isFlashing() const = 0;
    virtual void restartExercise() = 0;
    virtual QString wordListFile() const = 0;
    virtual std::int32_t displayTimeMS() const = 0;
    virtual bool frameLocked() const = 0;
    virtual bool adaptDisplayTime() const = 0;
    virtual const TExercise &exercise() const = 0;
    virtual void setHistoryPanelText(const QString &text) = 0;
    // What the reader works with now (without the time it is taken at).
    virtual THistoryWorkingState workingState() const = 0;
    // Brings the reader's working state back. When its list cannot be (a file
    // that is gone or unreadable, a place beyond its end) the loaded list and
    // its place stay and everything else is restored: the reason, else empty.
    virtual QString restoreWorkingState(const THistoryWorkingState &state) = 0;
};

class TReaderSession : public QObject
{
    Q_OBJECT

public:
    // execDialog runs the dialogs modally (empty: QDialog::exec()).
    TReaderSession(std::unique_ptr<TReaderSessionWindow> window, TPrompter &prompter,
                   std::function<int(QDialog &)> execDialog);
    ~TReaderSession() override;

    // Adds the items at the end of the two menus.
    void addMenuItems(QMenu &exercise, QMenu &settings);
    void loadSettings(const TIniFile &ini, const QString &section);
    void saveSettings(TIniFile &ini, const QString &section) const;
    // The names the report remembers; their keys come after every other key.
    void loadReportSettings(const TIniFile &ini, const QString &section);
    void saveReportSettings(TIniFile &ini, const QString &section) const;

    // Hook points of the main window: a flash has ended and its entry is in the
    // record; the flash with that number got a mark; the program closes.
    void flashRecorded(const TFlashRecordEntry &entry);
    void markGiven(std::uint64_t exerciseFlash, TReadingMark mark);
    void programCloses();

    THistoryConnection connection() const { return FConnection; }
    std::optional<THistoryReader> reader() const { return FReader; }
    std::optional<THistorySession> session() const { return FSession; }
    // Entries not yet in the database.
    int waiting() const;
    // How long closing waits for the entries to be written.
    static constexpr int kCloseFlushMS = 2000;
    // How long a window that reads the history waits for them first.
    static constexpr int kDialogFlushMS = 1000;
    // How long the status line says what a chosen reader continues with.
    static constexpr int kContinuationShownMS = 6000;

private:
    void mnuChooseReaderClick();
    void mnuEndSessionClick();
    void mnuHistoryClick();
    void mnuReportClick();
    void mnuHistoryDatabaseClick();
    // Runs a command once no flash runs (a menu's command can come inside one).
    void whenNoFlash(void (TReaderSession::*command)());

    // The database for the dialogs and the history window, opened on first use;
    // false (after a message) when it cannot be used now.
    bool openStore();
    // Ends the session and lets go of the database; how many entries still
    // wait for it (kept on this computer).
    int closeDatabase();
    void entriesRefused(const QStringList &sessionIds, const QString &reason, int count, bool kept);
    void showRefusals();
    void ensureWriter();
    void writeWhatWaits();
    QString pendingPath() const;
    void startSession(const THistoryReader &reader);
    // Brings back what the reader worked with last, if anything; the status
    // line says so.
    void restoreWorkingState(const THistoryReader &reader);
    // The session's working state as it stands now, kept with it.
    void takeWorkingState();
    void endSession();
    void updateMenu();
    void updatePanel();
    void showMessage(const QString &text);
    int execDialog(QDialog &dialog);

    std::unique_ptr<TReaderSessionWindow> FWindow;
    QWidget &FForm;
    TPrompter &FPrompter;
    std::function<int(QDialog &)> FExecDialog;
    THistoryConnection FConnection;
    std::unique_ptr<THistoryStore> FStore;
    std::unique_ptr<THistoryWriter> FWriter;
    // The password the writer connects with (given for this run only).
    QString FWriterPassword;
    // The database was found damaged or from a later version: off for this run.
    bool FOff = false;
    std::optional<THistoryReader> FReader;
    std::optional<THistorySession> FSession;
    // The newest flash handed to the writer: a mark for a later one rides with
    // its flash instead.
    std::uint64_t FLastFlashHanded = 0;
    bool FPanelStale = false;
    // The working states handed to the writer in this run, by reader: newer
    // than the database's while they wait for it.
    QHash<QString, THistoryWorkingState> FStatesHanded;
    // What the chosen reader continues with, shown until the timer runs out.
    QString FContinuation;
    QTimer *FContinuationTimer = nullptr;
    // Refusals of the database not yet shown (they come during a flash, too).
    QStringList FRefusals;
    // The sessions whose refused entries were told.
    QSet<QString> FRefusalsTold;
    QAction *mnuChooseReader = nullptr;
    QAction *mnuEndSession = nullptr;
    QAction *mnuHistory = nullptr;
    QAction *mnuReport = nullptr;
    QAction *mnuHistoryDatabase = nullptr;
    // The practice and the therapist as the report dialog was last given them;
    // kept in the settings file once the file has them or a name was typed.
    THistoryReportNames FReportNames;
    bool FReportNamesKept = false;
};
