#pragma once

// The main window: a blank drawing surface on which words are flashed, three
// navigation buttons, a status line and the menu. It owns the state of the whole
// run and delegates everything that needs no window to the core library; its
// message boxes and file choosers go through a TPrompter so tests can script them.
// Source files by concern: TMainForm.cpp (start-up, window events, closing),
// TMainFormFlash.cpp (the word flash and its record), TMainFormWordList.cpp (loading and
// reporting the list), TMainFormOrdering.cpp (its orderings),
// TMainFormNavigation.cpp (stepping through it),
// TMainFormSettings.cpp (the settings file), TMainFormDialogs.cpp (the settings
// dialogs, the appearance, the version window and the record of flashes),
// TMainFormExercise.cpp (marking the words, the display time that follows the
// reader, the evaluation), TMainFormHistory.cpp (the hooks of the reader's
// session, which TReaderSession keeps and hands to the history),
// TMainFormReaderState.cpp (a reader's working state taken and brought back).

#include "core/Exercise.h"
#include "core/FlashRecord.h"
#include "core/WordList.h"
#include "widgets/TColorDialog.h"
#include "widgets/TFontDialog.h"
#include "words/WordTable.h"

#include <QMainWindow>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QDialog;
class QFileDialog;
class QMenu;
class QTimer;
class TAnchorLayout;
class TPrompter;
class TReaderSession;

namespace Ui {
class TMainForm;
}
class TFlashPlace;
class TFrameLock;
struct THistoryWorkingState;
class TManualForm;
class TPresentationControl;
class TReaderView;

class TMainForm;

// The main window, set as soon as its construction begins.
extern TMainForm *MainForm;
// Counts per second of the high-resolution counter, read once at start-up.
extern std::int64_t CounterFrequency;

struct TMainFormEnvironment
{
    // The settings file; empty: beside the executable.
    QString settingsPath;
    // Message boxes and file choosers; nullptr: the real dialogs.
    TPrompter *prompter = nullptr;
    // The high-resolution counter; empty: the platform's.
    std::function<std::int64_t()> counter;
    // Runs a settings dialog modally and returns its result; empty: QDialog::exec().
    std::function<int(QDialog &)> execDialog;
};

class TMainForm : public QMainWindow
{
    Q_OBJECT

public:
    explicit TMainForm(TMainFormEnvironment environment = {}, QWidget *parent = nullptr);
    ~TMainForm() override;

    // Read access for tests and for the other windows.
    std::int32_t displayTimeMS() const { return FDisplayTimeMS; }
    void setDisplayTimeMS(std::int32_t value) { FDisplayTimeMS = value; }
    std::int32_t currentIndex() const { return FCurrentIndex; }
    std::int32_t limitAnswer() const { return FLimitAnswer; }
    std::int32_t exerciseMaxCount() const { return FExerciseMaxCount; }
    std::int32_t sortOrder() const { return FSortOrder; }
    bool sortAsc() const { return FSortAsc; }
    QString wordListFile() const { return FWordListFile; }
    QString statusText(int panel) const;
    QString shownWord() const;
    const TWordList &wordList() const { return memFile; }
    // The word table "Liste zusammenstellen…" works on, instead of the one it
    // would read at its first use (tests).
    void setWordTable(std::unique_ptr<TWordTable> table) { FWordTable = std::move(table); }
    // Every flash of this run as it was shown, the newest last.
    const TFlashRecord &flashRecord() const { return FFlashRecord; }
    bool isFlashing() const { return FFlashDepth > 0; }
    // How many flashes run inside one another now.
    int flashDepth() const { return FFlashDepth; }
    // Flashes running inside one another beyond which commands are ignored.
    static constexpr int kMaxNestedFlashes = 32;
    QString settingsPath() const { return FSettingsPath; }
    // True once the user chose to end the program after an error (also during start-up).
    bool endRequested() const { return FEndRequested; }

    QFileDialog &wordListDialog() { return *dlgList; }
    // The folder the word-list dialog starts in (the dialog shows its parent while
    // the folder does not exist).
    QString wordListFolder() const { return FWordListFolder; }
    const TFontDialog &fontDialog() const { return dlgFont; }
    const TColorDialog &backgroundColorDialog() const { return dlgBackgroundColor; }

    // Blanks the drawing surface with the background colour.
    void ClearCanvas();

    // The refresh-locked timing ("Bildsynchron anzeigen"): the setting, the menu
    // item, why it cannot be used here (empty when it can), and the refresh period
    // in ms (0 while unknown).
    bool frameLocked() const;
    QAction *frameLockedAction() const;
    QString frameLockUnavailableReason() const;
    double refreshPeriodMS() const;
    // What the flash that ended last showed.
    TFlashShown lastFlash() const { return FLastFlash; }
    // The manual's window ("Hilfe → Handbuch"), once it was opened; nullptr before.
    TManualForm *manualForm() const { return FManualForm; }

    // The exercise as marked ("Übung"): its flashes, whether the display time
    // follows the marks, and whether a mark shows the next word after a second.
    const TExercise &exercise() const { return FExercise; }
    bool adaptDisplayTime() const { return FExercise.adapting(); }
    bool advanceAfterMark() const { return FAdvanceAfterMark; }
    // A mark's "Nächstes Wort" is waiting for its second, or for the word on the
    // screen to go first.
    bool advancePending() const;
    // How long after the marked word went a mark shows the next word.
    static constexpr int kAdvanceDelayMS = 1000;

    // The reader's full-screen view ("Leseanzeige").
    TReaderView &readerView() const { return *FReaderView; }
    // How words are presented ("Darbietung…").
    TPresentationControl &presentation() const { return *FPresentation; }

    // The reader chosen and their session, kept in the history.
    const TReaderSession &readerSession() const { return *FReaderSession; }
    // A new session: the exercise starts afresh (counts, staircase, evaluation).
    void restartExercise();
    // The status line's history panel (the reader, entries waiting); empty hides it.
    void setHistoryPanelText(const QString &text);
    // What a reader works with (list, ordering, place, display time, timing,
    // the exercise's switches, words per exercise, presentation), kept with
    // their session; and bringing it back when the reader is chosen again: the
    // reason the list could not be (the loaded list then stays), else empty.
    THistoryWorkingState workingState() const;
    QString restoreWorkingState(const THistoryWorkingState &state);

signals:
    // The user chose to end the program after an error.
    void endProgramRequested();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void FormActivate();
    void FormResize();
    void FormWindowStateChange();
    // Returns false when the close has to be abandoned.
    bool FormClose();

    void btnPrevClick();
    void btnDisplayClick();
    void btnNextClick();
    void mnuOpenClick();
    // Loads the list of the file as "Datei laden" does once the file is chosen.
    void loadWordListFile(const QString &path);
    // "Liste zusammenstellen…": a list made from criteria, saved and loaded.
    void mnuListMakerClick();
    void mnuCloseClick();
    void mnuChangeFontClick();
    void mnuChangeBackgroundColorClick();
    void mnuChangeDisplayTimeClick();
    void mnuItemCountClick();
    void mnuSortedClick();
    void mnuLengthClick();
    void mnuRandomizeClick();
    void mnuListInformationClick();
    void mnuFlashRecordClick();
    void mnuHelpAboutClick();
    void mnuManualClick();
    void dlgFontApplyClicked();
    void mnuMarkRightClick();
    void mnuMarkWrongClick();
    void mnuShorterClick();
    void mnuLongerClick();
    void mnuAdaptDisplayTimeClick();
    void mnuAdvanceAfterMarkClick();
    void mnuEvaluationClick();

    void createExerciseMenu();
    void createReaderSession();
    void markLastFlash(TReadingMark mark);
    void stepDisplayTime(staircase::TDirection direction);
    // The refresh period that steps follow now; 0: the counter timing's steps.
    double stepRefreshPeriodMS();
    // A flash starts: the exercise takes it in (and its step, when adapting,
    // with the lock's steps where the lock is on and refreshPeriodMS known);
    // its number in the exercise.
    std::uint64_t exerciseFlashStarts(double refreshPeriodMS);
    // A flash has ended and the exercise knows what it showed: a mark's advance
    // that waited for the word to go starts its second.
    void exerciseFlashEnded();
    void cancelAdvance();
    // Shows the exercise panel of the status line once there is something to show.
    void updateExercisePanel();

    // Where the next flash is shown: the reader's view while it is open, else
    // this window's surface.
    TFlashPlace &flashPlace();
    // Blanks every surface on which a flash's word is shown now.
    void blankShownWords();
    void noteShownFlash(const QString &word, std::int32_t requestedMS, const TFlashShown &shown);

    // givenSyllables: where the word's syllables begin, as its list line gives
    // them ("Ra|di|o"); nullptr when the line gives none.
    void FlashWord(const QString &word, const QList<qsizetype> *givenSyllables = nullptr);
    void recordFlash(const QString &word, std::int32_t requestedMS, const TFlashShown &shown,
                     std::uint64_t exerciseFlash);
    void flashWordAt(std::int32_t index);
    void showPositionAfterFlash();
    void showNoListMessage();
    void UpdateSortMenuCaptions();
    // Puts a newly loaded list into the active ordering.
    void applyActiveOrdering();
    void SortAlphabetical(TWordList &list, bool ascending);
    void SortByLength(TWordList &list, bool ascending);
    void ShuffleWords(TWordList &list);
    void runSortCommand(std::int32_t order, void (TMainForm::*sort)(TWordList &, bool));
    // The common end of the three ordering commands.
    void showOrderingApplied();
    void LoadSettings();
    void SaveSettings();

    void placeButtons();
    void placeOnDesktop();
    void placeHelpMenuRight();
    void addFlashRecordMenuItem();
    // "Handbuch" (F1) at the top of the menu "Hilfe".
    void addManualMenuItem();
    void connectHandlers();
    void bindClick(QObject *sender, void (TMainForm::*handler)());
    // Return and Enter press the focused navigation button, as Space does.
    void pressButtonsWithReturn();
    // Runs a handler; an error it does not handle ends it and is reported centrally.
    void runGuarded(void (TMainForm::*handler)());
    // Reports an error that ended a command. True: go on; false: the user ends the program.
    bool reportError(const QString &message);

    class TFlashAdapter;
    friend class TFlashAdapter;
    class TFlashRun;
    friend class TFlashRun;

    std::unique_ptr<Ui::TMainForm> ui;
    std::unique_ptr<TPrompter> FOwnPrompter;
    TPrompter *FPrompter = nullptr;
    TAnchorLayout *FAnchors = nullptr;
    std::function<std::int64_t()> FCounter;
    std::function<int(QDialog &)> FExecDialog;
    QString FSettingsPath;
    QString FWordListFolder;

    // The word list (named after the hidden text control that holds it elsewhere).
    TWordList memFile;
    QFileDialog *dlgList = nullptr;
    QAction *mnuFlashRecord = nullptr;
    QAction *mnuListMaker = nullptr;
    // The German word table, read when "Liste zusammenstellen…" first needs it.
    std::unique_ptr<TWordTable> FWordTable;
    // Its last criteria; kept in the settings file once the dialog was used.
    TListCriteria FListCriteria;
    bool FListCriteriaKept = false;
    QAction *mnuManual = nullptr;
    TManualForm *FManualForm = nullptr;
    TFontDialog dlgFont;
    TColorDialog dlgBackgroundColor;

    QString FWordListFile;
    std::int32_t FDisplayTimeMS = 250;
    std::int32_t FCurrentIndex = 0;
    std::int32_t FLimitAnswer = -1;
    std::int32_t FExerciseMaxCount = 40;
    std::int32_t FSortOrder = 0;
    bool FSortAsc = true;

    TFrameLock *FFrameLock = nullptr;
    TExercise FExercise;
    QMenu *mnuExercise = nullptr;
    QAction *mnuAdaptDisplayTime = nullptr;
    QAction *mnuAdvanceAfterMark = nullptr;
    bool FAdvanceAfterMark = false;
    // Set once the user marked a word or stepped the display time.
    bool FExerciseUsed = false;
    QTimer *FAdvanceTimer = nullptr;
    // A mark came while its word was on the screen: the second starts when it goes.
    bool FAdvanceAfterFlash = false;
    // Any key cancels a waiting advance; installed on the application meanwhile.
    QObject *FAdvanceKeyWatch = nullptr;

    TFlashShown FLastFlash;
    TReaderSession *FReaderSession = nullptr;

    // Flashes running now (a handler inside a flash can start another).
    int FFlashDepth = 0;
    // Installed on the application while flashes run: a window that opens then
    // ends the flash whose word is on the screen.
    QObject *FWindowOpenWatch = nullptr;
    // This window's surface as a place for flashes.
    TFlashPlace *FMainPlace = nullptr;
    TReaderView *FReaderView = nullptr;
    TPresentationControl *FPresentation = nullptr;
    TFlashRecord FFlashRecord;
    // Set when the window is closed during a flash: every running flash ends at once.
    bool FCloseDuringFlash = false;
    bool FClosed = false;
    bool FShownBefore = false;
    bool FEndRequested = false;
};
