#pragma once

#include "core/Presentation.h"
#include "flash/TDrawingSurface.h"
#include "widgets/TColorDialog.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class TPresentationPreview;

// "Darbietung": how a word is presented (fixation mark, mask, syllables in
// colour, long words shrunk), with a small preview of the surface. The dialog
// edits a copy; OK hands it back, Cancel leaves the settings as they were.
class TPresentationForm : public QDialog
{
    Q_OBJECT

public:
    // surface: the surface the words are flashed on, for the preview.
    TPresentationForm(const TPresentationSettings &settings, const TDrawingSurface &surface,
                      QWidget *parent = nullptr);

    TPresentationSettings settings() const;
    // Runs the colour choosers; empty: QDialog::exec(). Tests script them through it.
    void setColorExecHook(const std::function<int(QDialog &)> &hook);

    TPresentationPreview &preview() const { return *FPreview; }
    // The word the preview shows: long enough to need shrinking in the default
    // font and window, with several syllables.
    static QString previewWord();

    // The style of the drawing surface that the settings give.
    static TDrawingSurface::TWordStyle wordStyle(const TPresentationSettings &settings);

private:
    void buildControls();
    void chooseColor(TColorDialog &dialog, QPushButton &button);
    void showColor(QPushButton &button, std::uint32_t value);
    void optionsChanged();

    TPresentationSettings FSettings;
    TColorDialog dlgFirstSyllableColor;
    TColorDialog dlgSecondSyllableColor;

    QCheckBox *chkFixationMark = nullptr;
    QSpinBox *edtFixationMarkMS = nullptr;
    QCheckBox *chkVaryFixationMark = nullptr;
    QCheckBox *chkMask = nullptr;
    QSpinBox *edtMaskMS = nullptr;
    QCheckBox *chkSyllableColors = nullptr;
    QPushButton *btnFirstSyllableColor = nullptr;
    QPushButton *btnSecondSyllableColor = nullptr;
    QLabel *lblNoHyphenation = nullptr;
    QCheckBox *chkShrinkLongWords = nullptr;
    TPresentationPreview *FPreview = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
};
