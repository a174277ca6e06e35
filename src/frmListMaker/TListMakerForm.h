#pragma once

// "Liste zusammenstellen": a word list made from criteria out of the German
// word table (or pseudo-words), with a preview that follows every change. The
// list is saved as a UTF-8 text file where the user chooses; the main window
// then loads it as "Datei laden" would.

#include "words/WordTable.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class TPrompter;

class TListMakerForm : public QDialog
{
    Q_OBJECT

public:
    TListMakerForm(const TWordTable &table, const TListCriteria &criteria, TPrompter &prompter,
                   QWidget *parent = nullptr);
    ~TListMakerForm() override;

    // The criteria as the fields show them.
    TListCriteria criteria() const;
    // The list as the preview shows it.
    const TMadeList &madeList() const { return FList; }
    // Where "Speichern…" wrote the list; empty until it did.
    QString savedPath() const { return FSavedPath; }
    QFileDialog &saveDialog() { return *dlgSave; }

    // The list's text as the file gets it: one word a line, CR LF after each.
    static QByteArray listFileBytes(const TMadeList &list);

private:
    void buildFields();
    void showCriteria(const TListCriteria &criteria);
    // A "von" field raised above its "bis" takes the "bis" along, and the other way round.
    void keepInOrder(QSpinBox *from, QSpinBox *to, bool fromChanged);
    void updatePreview();
    void btnSaveClick();
    // A button with the pick list of graphemes that adds the chosen one to field.
    QPushButton *pickButton(QLineEdit *field, bool withClasses, const char *name);

    const TWordTable &FTable;
    TPrompter &FPrompter;
    // The random order and the pseudo-words stay the same while the dialog is open.
    std::uint32_t FSeed = 1;
    TMadeList FList;
    QString FSavedPath;

    QSpinBox *edtSyllablesFrom = nullptr;
    QSpinBox *edtSyllablesTo = nullptr;
    QSpinBox *edtLettersFrom = nullptr;
    QSpinBox *edtLettersTo = nullptr;
    QComboBox *cmbFrequency = nullptr;
    QComboBox *cmbWordClass = nullptr;
    QLineEdit *edtStartsWith = nullptr;
    QLineEdit *edtContains = nullptr;
    QLineEdit *edtContainsNot = nullptr;
    QComboBox *cmbUmlauts = nullptr;
    QSpinBox *edtCount = nullptr;
    QComboBox *cmbOrder = nullptr;
    QCheckBox *chkPseudoWords = nullptr;
    QLabel *lblMatching = nullptr;
    QListWidget *lstPreview = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;
    QFileDialog *dlgSave = nullptr;
};
