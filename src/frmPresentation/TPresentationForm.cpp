/*
 * A dialog that edits a copy of the presentation settings and shows their effect on a sample word.
 * The constructor builds the controls, fills them and only then connects them. After that a change
 * to an option ends in optionsChanged, which reads the controls back through settings(), enables
 * or disables dependent controls and restyles the preview. The caller fetches settings() once the
 * dialog has been accepted; until then the surface outside keeps its style.
 */
#include "frmPresentation/TPresentationForm.h"

#include "flash/TDrawingSurface.h"
#include "frmPresentation/TPresentationPreview.h"
#include "words/Syllables.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TPresentationForm::TPresentationForm(const TPresentationSettings &settings,
                                     const TDrawingSurface &surface, QWidget *parent)
    : QDialog(parent), FSettings(presentation::clamped(settings))
{
    setObjectName(QStringLiteral("TPresentationForm"));
    setWindowTitle(QStringLiteral("Darbietung"));
    // Ready by the time the user turns the syllables on, mostly.
    startLoadingGermanSyllables();
    // The titles must be set before buildControls, which uses them as the colour buttons'
    // tooltips.
    dlgFirstSyllableColor.title = QStringLiteral("Farbe der ersten Silbe");
    dlgSecondSyllableColor.title = QStringLiteral("Farbe der zweiten Silbe");
    dlgFirstSyllableColor.color = FSettings.firstSyllableColor;
    dlgSecondSyllableColor.color = FSettings.secondSyllableColor;
    // Created before buildControls, which puts it into the layout.
    FPreview = new TPresentationPreview(surface, this);
    FPreview->setObjectName(QStringLiteral("imgPreview"));
    buildControls();

    chkFixationMark->setChecked(FSettings.fixationMark);
    edtFixationMarkMS->setValue(FSettings.fixationMarkMS);
    chkVaryFixationMark->setChecked(FSettings.varyFixationMark);
    chkMask->setChecked(FSettings.mask);
    edtMaskMS->setValue(FSettings.maskMS);
    chkSyllableColors->setChecked(FSettings.syllableColors);
    showColor(*btnFirstSyllableColor, FSettings.firstSyllableColor);
    showColor(*btnSecondSyllableColor, FSettings.secondSyllableColor);
    chkShrinkLongWords->setChecked(FSettings.shrinkLongWords);

    // Connected only after the controls have been filled. Otherwise the first setChecked or
    // setValue would run optionsChanged while the others still hold their initial values.
    for (QCheckBox *box :
         {chkFixationMark, chkVaryFixationMark, chkMask, chkSyllableColors, chkShrinkLongWords})
        connect(box, &QCheckBox::toggled, this, &TPresentationForm::optionsChanged);
    for (QSpinBox *edit : {edtFixationMarkMS, edtMaskMS})
        connect(edit, &QSpinBox::valueChanged, this, &TPresentationForm::optionsChanged);
    connect(btnFirstSyllableColor, &QPushButton::clicked, this,
            [this] { chooseColor(dlgFirstSyllableColor, *btnFirstSyllableColor); });
    connect(btnSecondSyllableColor, &QPushButton::clicked, this,
            [this] { chooseColor(dlgSecondSyllableColor, *btnSecondSyllableColor); });
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Nothing has triggered optionsChanged so far, so it is called once by hand to set the enabled
    // states and the preview's style.
    FPreview->setWord(previewWord());
    optionsChanged();
}

QString TPresentationForm::previewWord()
{
    // A long compound with many syllables, so that colouring and shrinking both have something to
    // show.
    return QStringLiteral("Donaudampfschifffahrt");
}

// Creates and arranges the controls but leaves their values to the constructor. The object names
// are the same as the member names.
void TPresentationForm::buildControls()
{
    const auto milliseconds = [this](const char *name, int maximum) {
        auto *edit = new QSpinBox(this);
        edit->setObjectName(QString::fromLatin1(name));
        // Has to be set before a value is: a new spin box ends at 99 and would cut a setting of
        // 500 ms down to that.
        edit->setRange(0, maximum);
        edit->setSingleStep(10);
        edit->setSuffix(QStringLiteral(" ms"));
        edit->setAccelerated(true);
        return edit;
    };
    const auto checkBox = [this](const char *name, const QString &text) {
        auto *box = new QCheckBox(text, this);
        box->setObjectName(QString::fromLatin1(name));
        return box;
    };

    chkFixationMark = checkBox("chkFixationMark", QStringLiteral("Fixierpunkt"));
    edtFixationMarkMS = milliseconds("edtFixationMarkMS", presentation::kMaxFixationMarkMS);
    chkVaryFixationMark =
        checkBox("chkVaryFixationMark", QStringLiteral("zufällig verändern (bis ±50 %)"));
    chkMask = checkBox("chkMask", QStringLiteral("Maske nach dem Wort"));
    edtMaskMS = milliseconds("edtMaskMS", presentation::kMaxMaskMS);
    chkSyllableColors = checkBox("chkSyllableColors", QStringLiteral("Silben farbig"));
    btnFirstSyllableColor = new QPushButton(this);
    btnFirstSyllableColor->setObjectName(QStringLiteral("btnFirstSyllableColor"));
    btnFirstSyllableColor->setToolTip(dlgFirstSyllableColor.title);
    btnSecondSyllableColor = new QPushButton(this);
    btnSecondSyllableColor->setObjectName(QStringLiteral("btnSecondSyllableColor"));
    btnSecondSyllableColor->setToolTip(dlgSecondSyllableColor.title);
    lblNoHyphenation = new QLabel(missingHyphenationText(), this);
    lblNoHyphenation->setObjectName(QStringLiteral("lblNoHyphenation"));
    lblNoHyphenation->setWordWrap(true);
    // The note appears only if no hyphenation file was found. While hidden it takes up no room in
    // the grid.
    lblNoHyphenation->setVisible(germanHyphenationPath().isEmpty());
    chkShrinkLongWords =
        checkBox("chkShrinkLongWords", QStringLiteral("Zu lange Wörter verkleinern"));

    // Three columns: the check box, its field, and a third that only fills up the width.
    auto *grid = new QGridLayout;
    grid->addWidget(chkFixationMark, 0, 0);
    grid->addWidget(edtFixationMarkMS, 0, 1);
    // The varied mark time is indented under the mark it belongs to.
    auto *vary = new QHBoxLayout;
    vary->addSpacing(20);
    vary->addWidget(chkVaryFixationMark);
    // Spans all three columns, so the long text does not widen the first one and push the fields
    // to the right.
    grid->addLayout(vary, 1, 0, 1, 3);
    grid->addWidget(chkMask, 2, 0);
    grid->addWidget(edtMaskMS, 2, 1);
    grid->addWidget(chkSyllableColors, 3, 0);
    auto *colors = new QHBoxLayout;
    colors->addWidget(btnFirstSyllableColor);
    colors->addWidget(btnSecondSyllableColor);
    colors->addStretch();
    // Covers the second and third columns, so that two buttons fit where other rows have one
    // field.
    grid->addLayout(colors, 3, 1, 1, 2);
    grid->addWidget(lblNoHyphenation, 4, 0, 1, 3);
    grid->addWidget(chkShrinkLongWords, 5, 0, 1, 3);
    // Spare width goes to the third column, which keeps the fields close to their check boxes.
    grid->setColumnStretch(2, 1);

    auto *buttons = new QDialogButtonBox(this);
    // The buttons get their own texts, while the roles let Qt order them as the platform does. The
    // constructor connects them to accept and reject.
    btnOk = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    // The stretch gives the preview the extra height when the dialog is enlarged.
    layout->addWidget(FPreview, 1);
    layout->addWidget(buttons);
}

TPresentationSettings TPresentationForm::settings() const
{
    // Starts from the settings passed in, so a field without a control here would keep its value.
    // FSettings itself is not changed.
    TPresentationSettings result = FSettings;
    result.fixationMark = chkFixationMark->isChecked();
    // Read even while the field is disabled, so switching an option off and on again does not lose
    // its time.
    result.fixationMarkMS = edtFixationMarkMS->value();
    result.varyFixationMark = chkVaryFixationMark->isChecked();
    result.mask = chkMask->isChecked();
    result.maskMS = edtMaskMS->value();
    result.syllableColors = chkSyllableColors->isChecked();
    // The colours come from the colour dialogs, since the buttons show only a picture of them.
    result.firstSyllableColor = dlgFirstSyllableColor.color;
    result.secondSyllableColor = dlgSecondSyllableColor.color;
    result.shrinkLongWords = chkShrinkLongWords->isChecked();
    return result;
}

// One function serves both colour dialogs. It has to be set before a colour button is clicked to
// have an effect on that choice.
void TPresentationForm::setColorExecHook(const std::function<int(QDialog &)> &hook)
{
    dlgFirstSyllableColor.execHook = hook;
    dlgSecondSyllableColor.execHook = hook;
}

// Carries over only what concerns the drawing of the word itself; the times of the fixation mark
// and the mask are not part of the style. The preview and TPresentationControl both use it, so the
// same settings give the same style in both.
TDrawingSurface::TWordStyle TPresentationForm::wordStyle(const TPresentationSettings &settings)
{
    TDrawingSurface::TWordStyle style;
    style.shrinkToFit = settings.shrinkLongWords;
    style.syllableColors = settings.syllableColors;
    style.firstSyllableColor = colorFromValue(settings.firstSyllableColor);
    style.secondSyllableColor = colorFromValue(settings.secondSyllableColor);
    return style;
}

void TPresentationForm::chooseColor(TColorDialog &dialog, QPushButton &button)
{
    // When the choice is cancelled, the button keeps its swatch; the call below then passes on the
    // settings as they were.
    if (dialog.execute(this))
        showColor(button, dialog.color);
    optionsChanged();
}

void TPresentationForm::showColor(QPushButton &button, std::uint32_t value)
{
    QPixmap swatch(32, 16);
    swatch.fill(colorFromValue(value));
    button.setIcon(swatch);
    // Without this the button would use its default icon size and could scale the swatch down.
    button.setIconSize(swatch.size());
}

// One slot serves the check boxes, the times and the colours, so it works out the whole state anew
// and need not know what changed. Dependent controls are disabled, not cleared: with the mask off,
// a time of 100 ms stays in its greyed field.
void TPresentationForm::optionsChanged()
{
    const TPresentationSettings current = settings();
    edtFixationMarkMS->setEnabled(current.fixationMark);
    // Varying the time makes sense only with a fixation mark, so this box follows the mark as its
    // time field does.
    chkVaryFixationMark->setEnabled(current.fixationMark);
    edtMaskMS->setEnabled(current.mask);
    btnFirstSyllableColor->setEnabled(current.syllableColors);
    btnSecondSyllableColor->setEnabled(current.syllableColors);
    // Uses the values just read from the controls, so the preview shows choices that have not been
    // accepted yet.
    FPreview->setWordStyle(wordStyle(current));
}
