#pragma once

// The window "Leser wählen": the readers of the history, newest session first,
// with "Neu…", "Umbenennen…" and "Löschen…". A reader is a name or a code the
// therapist types; OK chooses the selected one. New names, renames and deletions
// go to the database at once; the questions and messages through the prompter.

#include "history/HistoryStore.h"

#include <QDialog>
#include <QHash>
#include <QStringList>

#include <optional>
#include <vector>

class QListWidget;
class QPushButton;
class TPrompter;

class TReadersForm : public QDialog
{
    Q_OBJECT

public:
    // currentReaderId: the reader chosen now, selected at first.
    TReadersForm(THistoryStore &store, TPrompter &prompter, const QString &currentReaderId,
                 QWidget *parent = nullptr);
    ~TReadersForm() override;

    // The reader chosen with OK.
    std::optional<THistoryReader> chosenReader() const { return FChosen; }
    // What the window changed, for the reader chosen before it opened.
    QStringList deletedReaderIds() const { return FDeleted; }
    QHash<QString, QString> renamedReaders() const { return FRenamed; }

    QListWidget *list() const { return lbxReaders; }
    const std::vector<THistoryReader> &readers() const { return FReaders; }
    // False when the readers could not be read when the window was made (the
    // database went away): the empty list says nothing then.
    bool readersRead() const { return FReadersRead; }

    void accept() override;

private:
    void btnNewClick();
    void btnRenameClick();
    void btnDeleteClick();
    // False (after a message, unless first) when the database could not be read.
    bool fill(const QString &selectId, bool first = false);
    void updateButtons();
    // The selected reader, or nothing.
    const THistoryReader *selected() const;
    // Asks for a name until one is given that can be taken, or the user cancels.
    std::optional<QString> askName(const QString &caption, const QString &name,
                                   const QString &exceptId);
    void showStoreError(const QString &what);

    THistoryStore &FStore;
    TPrompter &FPrompter;
    std::vector<THistoryReader> FReaders;
    std::optional<THistoryReader> FChosen;
    QStringList FDeleted;
    bool FReadersRead = false;
    QHash<QString, QString> FRenamed;
    QListWidget *lbxReaders = nullptr;
    QPushButton *btnNew = nullptr;
    QPushButton *btnRename = nullptr;
    QPushButton *btnDelete = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
};
