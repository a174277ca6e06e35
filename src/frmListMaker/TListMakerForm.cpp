/*
 * Lets the user describe a word list by criteria, shows at once what they give and saves the
 * result as a text file. A change in a field leads to updatePreview(), which reads the whole form
 * through criteria(), makes the list anew and keeps it in FList. Saving writes that same FList and
 * makes no new one, so the file matches the last preview. showCriteria() is the way back, from
 * criteria to fields; it keeps the signals quiet, so a preview has to be asked for after it.
 */
#include "frmListMaker/TListMakerForm.h"

#include "widgets/SaveChosenFile.h"
#include "widgets/SaveFileDialog.h"
#include "widgets/TPrompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The choices of "Häufigkeit": the most frequent forms up to this rank, 0 for all.
constexpr int kFrequencyLimits[] = {1000, 5000, 20000, 50000, 0};
// Limits the preview only: of a list of 200 words the first 60 are shown, but the file gets all
// 200.
constexpr int kPreviewWords = 60;
// The upper ends of the range fields. QSpinBox cuts off what lies beyond: criteria with 2 to 12
// syllables are shown, and read back, as 2 to 8.
constexpr int kMostSyllables = 8;
constexpr int kMostLetters = 30;

QSpinBox *spinBox(QWidget *parent, const char *name, int minimum, int maximum)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(minimum, maximum);
    return box;
}

QComboBox *comboBox(QWidget *parent, const char *name, const QStringList &items)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(items);
    return box;
}

QLineEdit *lineEdit(QWidget *parent, const char *name, const QString &placeholder)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setPlaceholderText(placeholder);
    edit->setClearButtonEnabled(true);
    return edit;
}

// A row of the form: the label with its access key, the field (and what goes
// beside it).
void addRow(QFormLayout *form, const QString &label, QWidget *field, QWidget *beside = nullptr)
{
    auto *caption = new QLabel(label);
    caption->setBuddy(field);
    if (!beside) {
        form->addRow(caption, field);
        return;
    }
    // The stretch of 1 gives the field the spare width, while the widget beside it keeps its own.
    auto *row = new QHBoxLayout;
    row->addWidget(field, 1);
    row->addWidget(beside);
    form->addRow(caption, row);
}

// Writes alternatives the way the text fields hold them: "sch" and "st" become "sch, st".
// criteria() takes such a text apart again with criteriaAlternatives().
QString joined(const QStringList &alternatives)
{
    return alternatives.join(QStringLiteral(", "));
}

} // namespace

// The seed is drawn once for the life of the dialog, so going back to earlier criteria asks
// makeWordList() with the same seed again.
TListMakerForm::TListMakerForm(const TWordTable &table, const TListCriteria &criteria,
                               TPrompter &prompter, QWidget *parent)
    : QDialog(parent), FTable(table), FPrompter(prompter),
      FSeed(QRandomGenerator::global()->generate())
{
    setObjectName(QStringLiteral("TListMakerForm"));
    setWindowTitle(QStringLiteral("Liste zusammenstellen"));
    // Creates the fields that showCriteria() and updatePreview() use without a check, so it has to
    // come first.
    buildFields();
    showCriteria(criteria);
    dlgSave = makeSaveFileDialog(this, QStringLiteral("Wortliste speichern"),
                                 QStringLiteral("Textdateien (*.txt)"), QStringLiteral("txt"),
                                 QStringLiteral("Neue Wortliste.txt"));
    // The signals were blocked while the criteria were filled in, so the first list is made here;
    // without this call the preview would stay empty until a field changes.
    updatePreview();
}

TListMakerForm::~TListMakerForm() = default;

// Creates the widgets, lays them out and connects the fields last, so that no signal reaches
// updatePreview() while the preview list, its label or the save button is still missing.
void TListMakerForm::buildFields()
{
    edtSyllablesFrom = spinBox(this, "edtSyllablesFrom", 1, kMostSyllables);
    edtSyllablesTo = spinBox(this, "edtSyllablesTo", 1, kMostSyllables);
    edtLettersFrom = spinBox(this, "edtLettersFrom", 1, kMostLetters);
    edtLettersTo = spinBox(this, "edtLettersTo", 1, kMostLetters);
    // The items have to match kFrequencyLimits place by place, as the index looks up the limit:
    // the third item, index 2, gives 20000, and the last, index 4, gives 0 for all.
    cmbFrequency =
        comboBox(this, "cmbFrequency",
                 {QStringLiteral("die häufigsten 1.000"), QStringLiteral("die häufigsten 5.000"),
                  QStringLiteral("die häufigsten 20.000"), QStringLiteral("die häufigsten 50.000"),
                  QStringLiteral("alle")});
    // The index carries the meaning: criteria() and showCriteria() both count on 0 for all, 1 for
    // nouns and 2 for the others. A new or moved item needs a change in both.
    cmbWordClass =
        comboBox(this, "cmbWordClass",
                 {QStringLiteral("alle"), QStringLiteral("Nomen"), QStringLiteral("andere")});
    const QString alternatives = QStringLiteral("mehrere durch Kommas getrennt");
    edtStartsWith = lineEdit(this, "edtStartsWith", alternatives);
    edtContains = lineEdit(this, "edtContains", alternatives);
    edtContainsNot = lineEdit(this, "edtContainsNot", alternatives);
    // Here, too, the place counts: 0 is any, 1 required, 2 excluded.
    cmbUmlauts = comboBox(this, "cmbUmlauts",
                          {QStringLiteral("egal"), QStringLiteral("ja"), QStringLiteral("nein")});
    edtCount = spinBox(this, "edtCount", 5, 1000);
    cmbOrder = comboBox(this, "cmbOrder",
                        {QStringLiteral("zufällig"), QStringLiteral("häufigste zuerst"),
                         QStringLiteral("nach Länge"), QStringLiteral("alphabetisch")});
    chkPseudoWords = new QCheckBox(QStringLiteral("&Kunstwörter (Pseudowörter)"), this);
    chkPseudoWords->setObjectName(QStringLiteral("chkPseudoWords"));

    // Puts two spin boxes into one widget, so that addRow() can treat a range as a single field.
    // The stretch at the end keeps the boxes together on the left.
    const auto range = [this](QSpinBox *from, QSpinBox *to) {
        auto *row = new QWidget(this);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(from);
        auto *until = new QLabel(QStringLiteral("&bis"), row);
        until->setBuddy(to);
        layout->addWidget(until);
        layout->addWidget(to);
        layout->addStretch();
        return row;
    };
    auto *form = new QFormLayout;
    addRow(form, QStringLiteral("&Silben von"), range(edtSyllablesFrom, edtSyllablesTo));
    addRow(form, QStringLiteral("B&uchstaben von"), range(edtLettersFrom, edtLettersTo));
    addRow(form, QStringLiteral("&Häufigkeit"), cmbFrequency);
    addRow(form, QStringLiteral("&Wortart"), cmbWordClass);
    addRow(form, QStringLiteral("beginnt &mit"), edtStartsWith,
           pickButton(edtStartsWith, false, "btnPickStartsWith"));
    addRow(form, QStringLiteral("&enthält"), edtContains,
           pickButton(edtContains, true, "btnPickContains"));
    addRow(form, QStringLiteral("enthält &nicht"), edtContainsNot,
           pickButton(edtContainsNot, true, "btnPickContainsNot"));
    addRow(form, QStringLiteral("&Umlaute"), cmbUmlauts);
    addRow(form, QStringLiteral("&Anzahl"), edtCount);
    addRow(form, QStringLiteral("&Reihenfolge"), cmbOrder);
    form->addRow(chkPseudoWords);

    lblMatching = new QLabel(this);
    lblMatching->setObjectName(QStringLiteral("lblMatching"));
    lblMatching->setWordWrap(true);
    lstPreview = new QListWidget(this);
    lstPreview->setObjectName(QStringLiteral("lstPreview"));
    auto *previewCaption = new QLabel(QStringLiteral("&Vorschau (Silben durch · getrennt)"), this);
    previewCaption->setBuddy(lstPreview);
    auto *preview = new QVBoxLayout;
    preview->addWidget(previewCaption);
    preview->addWidget(lstPreview, 1);
    preview->addWidget(lblMatching);

    btnSave = new QPushButton(QStringLiteral("&Speichern…"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    // Enter in a field presses this button, as long as updatePreview() has left it enabled.
    btnSave->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(btnSave, QDialogButtonBox::AcceptRole);
    buttons->addButton(btnCancel, QDialogButtonBox::RejectRole);
    // The button box's accepted() is not connected: AcceptRole only decides where the button
    // stands. btnSaveClick() calls accept() itself, once there is a saved file.
    connect(btnSave, &QPushButton::clicked, this, &TListMakerForm::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *columns = new QHBoxLayout;
    columns->addLayout(form);
    columns->addLayout(preview, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addWidget(buttons);

    // The ends of a range do not go to updatePreview() directly but through keepInOrder(), which
    // puts the pair in order first. The flag tells it which end was changed.
    for (auto [from, to] :
         {std::pair{edtSyllablesFrom, edtSyllablesTo}, std::pair{edtLettersFrom, edtLettersTo}}) {
        connect(from, &QSpinBox::valueChanged, this,
                [this, from, to] { keepInOrder(from, to, true); });
        connect(to, &QSpinBox::valueChanged, this,
                [this, from, to] { keepInOrder(from, to, false); });
    }
    for (QSpinBox *box : {edtCount})
        connect(box, &QSpinBox::valueChanged, this, &TListMakerForm::updatePreview);
    for (QComboBox *box : {cmbFrequency, cmbWordClass, cmbUmlauts, cmbOrder})
        connect(box, &QComboBox::currentIndexChanged, this, &TListMakerForm::updatePreview);
    // textChanged, unlike textEdited, also comes after setText(), which is how a choice from the
    // "Auswahl" menu reaches the preview.
    for (QLineEdit *edit : {edtStartsWith, edtContains, edtContainsNot})
        connect(edit, &QLineEdit::textChanged, this, &TListMakerForm::updatePreview);
    connect(chkPseudoWords, &QCheckBox::toggled, this, &TListMakerForm::updatePreview);
    resize(760, 480);
}

// Makes the button that adds common letter groups to a field. Without withClasses the menu leaves
// out entries with a space or a hyphen, which here are the classes of letters.
QPushButton *TListMakerForm::pickButton(QLineEdit *field, bool withClasses, const char *name)
{
    auto *button = new QPushButton(QStringLiteral("Auswahl"), this);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(QStringLiteral("Häufig geübte Buchstabengruppen"));
    // A child of the button, because setMenu() does not take ownership.
    auto *menu = new QMenu(button);
    for (const QString &grapheme : trainingGraphemes()) {
        // A class of letters is something a word contains, not how it begins.
        if (!withClasses && (grapheme.contains(u' ') || grapheme.contains(u'-')))
            continue;
        // Works on the text as it is when the item is chosen, so typed alternatives stay: "st" in
        // the field and "sch" chosen gives "st, sch". A group already there is not added twice.
        // The grapheme is captured by value, since the action outlives the loop.
        menu->addAction(grapheme, this, [field, grapheme] {
            QStringList alternatives = criteriaAlternatives(field->text());
            if (!alternatives.contains(grapheme))
                alternatives.append(grapheme);
            field->setText(joined(alternatives));
        });
    }
    button->setMenu(menu);
    return button;
}

// Fills the fields from the criteria, the reverse of criteria(). Values the fields cannot show are
// brought to ones they can, so reading them back may give something else.
void TListMakerForm::showCriteria(const TListCriteria &criteria)
{
    // Blocked until the method returns. Otherwise each setter that changes a value would make a
    // list from a half-filled form, and keepInOrder() could move one end of a range before the
    // other is set.
    const QSignalBlocker blockers[] = {
        QSignalBlocker(edtSyllablesFrom), QSignalBlocker(edtSyllablesTo),
        QSignalBlocker(edtLettersFrom),   QSignalBlocker(edtLettersTo),
        QSignalBlocker(cmbFrequency),     QSignalBlocker(cmbWordClass),
        QSignalBlocker(edtStartsWith),    QSignalBlocker(edtContains),
        QSignalBlocker(edtContainsNot),   QSignalBlocker(cmbUmlauts),
        QSignalBlocker(edtCount),         QSignalBlocker(cmbOrder),
        QSignalBlocker(chkPseudoWords)};
    edtSyllablesFrom->setValue(criteria.minSyllables);
    // keepInOrder() does not run while the signals are blocked, so the order is kept here. The
    // lower end is read back from its box, already cut to the range: 4 to 2 becomes 4 to 4.
    edtSyllablesTo->setValue(std::max(criteria.maxSyllables, edtSyllablesFrom->value()));
    edtLettersFrom->setValue(criteria.minLetters);
    edtLettersTo->setValue(std::max(criteria.maxLetters, edtLettersFrom->value()));
    const auto limit = std::find(std::begin(kFrequencyLimits), std::end(kFrequencyLimits),
                                 criteria.frequencyLimit);
    // A limit that is not among the choices falls back to index 1, the 5000 most frequent: 10000
    // would be shown that way. 0 is found at index 4 and shows "alle".
    cmbFrequency->setCurrentIndex(
        limit == std::end(kFrequencyLimits) ? 1 : int(limit - std::begin(kFrequencyLimits)));
    cmbWordClass->setCurrentIndex(criteria.wordClass == TListCriteria::TWordClass::Nouns    ? 1
                                  : criteria.wordClass == TListCriteria::TWordClass::Others ? 2
                                                                                            : 0);
    edtStartsWith->setText(joined(criteria.startsWith));
    edtContains->setText(joined(criteria.contains));
    edtContainsNot->setText(joined(criteria.containsNot));
    cmbUmlauts->setCurrentIndex(criteria.umlauts == TListCriteria::TUmlauts::Required   ? 1
                                : criteria.umlauts == TListCriteria::TUmlauts::Excluded ? 2
                                                                                        : 0);
    edtCount->setValue(criteria.count);
    cmbOrder->setCurrentIndex(static_cast<int>(criteria.order));
    chkPseudoWords->setChecked(criteria.pseudoWords);
}

TListCriteria TListMakerForm::criteria() const
{
    TListCriteria criteria;
    criteria.minSyllables = edtSyllablesFrom->value();
    criteria.maxSyllables = edtSyllablesTo->value();
    criteria.minLetters = edtLettersFrom->value();
    criteria.maxLetters = edtLettersTo->value();
    // A combo box without a selection has index -1; the clamp makes that 0 and keeps the lookup
    // inside the five entries. The boxes below are read the same way.
    criteria.frequencyLimit = kFrequencyLimits[std::clamp(cmbFrequency->currentIndex(), 0, 4)];
    static constexpr TListCriteria::TWordClass classes[] = {TListCriteria::TWordClass::All,
                                                            TListCriteria::TWordClass::Nouns,
                                                            TListCriteria::TWordClass::Others};
    criteria.wordClass = classes[std::clamp(cmbWordClass->currentIndex(), 0, 2)];
    criteria.startsWith = criteriaAlternatives(edtStartsWith->text());
    criteria.contains = criteriaAlternatives(edtContains->text());
    criteria.containsNot = criteriaAlternatives(edtContainsNot->text());
    static constexpr TListCriteria::TUmlauts umlauts[] = {TListCriteria::TUmlauts::Any,
                                                          TListCriteria::TUmlauts::Required,
                                                          TListCriteria::TUmlauts::Excluded};
    criteria.umlauts = umlauts[std::clamp(cmbUmlauts->currentIndex(), 0, 2)];
    criteria.count = edtCount->value();
    // The index is the enum's value, without a table between them, so the items of cmbOrder have
    // to stand in the order of TOrder, from 0 to 3.
    criteria.order = static_cast<TListCriteria::TOrder>(std::clamp(cmbOrder->currentIndex(), 0, 3));
    criteria.pseudoWords = chkPseudoWords->isChecked();
    // The same seed for each call: a change in one field does not bring a new seed with it.
    criteria.seed = FSeed;
    return criteria;
}

// Keeps the lower end from passing the upper one by moving the end that was not changed: at 2 to
// 4, raising the lower end to 5 gives 5 to 5, and lowering the upper end to 1 gives 1 to 1.
void TListMakerForm::keepInOrder(QSpinBox *from, QSpinBox *to, bool fromChanged)
{
    if (from->value() > to->value()) {
        // Silences the end that is moved along; its signal would call keepInOrder() again and make
        // the list twice for one change.
        const QSignalBlocker blocker(fromChanged ? to : from);
        if (fromChanged)
            to->setValue(from->value());
        else
            from->setValue(to->value());
    }
    updatePreview();
}

// Makes the list from the fields as they stand and keeps it in FList for saving, then brings the
// preview, the text below it and the save button in line with it.
void TListMakerForm::updatePreview()
{
    const TListCriteria wanted = criteria();
    FList = makeWordList(FTable, wanted);
    // Fixed to German, so that 12345 reads "12.345" whatever the system's language.
    const QLocale german(QLocale::German, QLocale::Germany);
    lstPreview->clear();
    const auto shown = std::min<std::size_t>(FList.words.size(), kPreviewWords);
    // The bars in marked() become the middle dots that the caption above the list speaks of.
    for (std::size_t index = 0; index < shown; ++index)
        lstPreview->addItem(FList.words[index].marked().replace(u'|', u'·'));
    if (FList.words.empty()) {
        lblMatching->setText(wanted.pseudoWords
                                 ? QStringLiteral("Zu diesen Angaben lässt sich kein Kunstwort "
                                                  "bilden. Bitte die Angaben ändern.")
                                 : QStringLiteral("Kein Wort der Worttabelle passt zu diesen "
                                                  "Angaben. Bitte die Angaben ändern."));
    } else if (wanted.pseudoWords) {
        lblMatching->setText(QStringLiteral("%1 Kunstwörter gebildet.")
                                 .arg(german.toString(qlonglong(FList.words.size()))));
    } else {
        // Two numbers, as more words can match than the list takes: with 1234 matching and 50
        // taken it reads "1.234 Wörter passen; die Liste bekommt 50."
        lblMatching->setText(QStringLiteral("%1 %2; die Liste bekommt %3.")
                                 .arg(german.toString(qlonglong(FList.matching)),
                                      FList.matching == 1 ? QStringLiteral("Wort passt")
                                                          : QStringLiteral("Wörter passen"),
                                      german.toString(qlonglong(FList.words.size()))));
    }
    btnSave->setEnabled(!FList.words.empty());
}

// One word a line in UTF-8 without a byte order mark, each ended by CR LF, the last one too. The
// plain word is written, not the marked form of the preview.
QByteArray TListMakerForm::listFileBytes(const TMadeList &list)
{
    QByteArray bytes;
    for (const TWordEntry &entry : list.words)
        bytes += entry.word.toUtf8() + "\r\n";
    return bytes;
}

void TListMakerForm::btnSaveClick()
{
    if (FList.words.empty())
        return;
    // Without a path the dialog stays open with its fields and list, so the user can try again or
    // change the criteria.
    const std::optional<QString> path =
        saveChosenFile(FPrompter, this, *dlgSave, QStringLiteral("Wortliste speichern"),
                       QStringLiteral("Die Wortliste"),
                       [this] { return std::optional<QByteArray>(listFileBytes(FList)); });
    if (!path)
        return;
    // Set before accept(), so that the path is in place when the dialog reports its end.
    FSavedPath = *path;
    accept();
}
