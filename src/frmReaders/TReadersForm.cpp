/*
 * Lists the readers of the history store and lets the user choose, add, rename or delete one.
 * fill() reads FReaders and builds the list from it in the same order, so a row number is also an
 * index into FReaders; the buttons' handlers write to the store and then call fill() again. Those
 * writes take effect at once, and Cancel does not undo them, which is why FRenamed and FDeleted
 * record them apart from the choice in FChosen.
 */
#include "frmReaders/TReadersForm.h"

#include "widgets/TPrompter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>

namespace {

// Built once at the first call and fixed to German, so numbers and dates match the German texts
// whatever the system's locale is.
const QLocale &german()
{
    static const QLocale locale(QLocale::German, QLocale::Germany);
    return locale;
}

QString countText(std::int64_t count, const QString &one, const QString &many)
{
    return count == 1 ? QStringLiteral("1 ") + one
                      : german().toString(qlonglong(count)) + u' ' + many;
}

// A reader without sessions has no last date to show, so that case gets its own text. The three
// values go into a single arg() call, so a "%2" inside a name is not taken for a placeholder.
QString readerLine(const THistoryReader &reader)
{
    if (reader.sessions == 0)
        return reader.name + QStringLiteral("  (noch keine Sitzung)");
    return QStringLiteral("%1  (%2, zuletzt am %3)")
        .arg(reader.name,
             countText(reader.sessions, QStringLiteral("Sitzung"), QStringLiteral("Sitzungen")),
             german().toString(reader.lastSessionStart.date(), QStringLiteral("dd.MM.yyyy")));
}

} // namespace

TReadersForm::TReadersForm(THistoryStore &store, TPrompter &prompter,
                           const QString &currentReaderId, QWidget *parent)
    : QDialog(parent), FStore(store), FPrompter(prompter)
{
    setObjectName(QStringLiteral("TReadersForm"));
    setWindowTitle(QStringLiteral("Leser wählen"));
    setSizeGripEnabled(true);
    resize(480, 360);

    auto *caption = new QLabel(QStringLiteral("Leser (wer zuletzt geübt hat, steht oben):"), this);
    lbxReaders = new QListWidget(this);
    lbxReaders->setObjectName(QStringLiteral("lbxReaders"));
    btnNew = new QPushButton(QStringLiteral("&Neu…"), this);
    btnNew->setObjectName(QStringLiteral("btnNew"));
    btnRename = new QPushButton(QStringLiteral("&Umbenennen…"), this);
    btnRename->setObjectName(QStringLiteral("btnRename"));
    btnDelete = new QPushButton(QStringLiteral("&Löschen…"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    connect(btnNew, &QPushButton::clicked, this, &TReadersForm::btnNewClick);
    connect(btnRename, &QPushButton::clicked, this, &TReadersForm::btnRenameClick);
    connect(btnDelete, &QPushButton::clicked, this, &TReadersForm::btnDeleteClick);
    connect(btnOk, &QPushButton::clicked, this, &TReadersForm::accept);
    connect(btnCancel, &QPushButton::clicked, this, &TReadersForm::reject);
    connect(lbxReaders, &QListWidget::currentRowChanged, this, &TReadersForm::updateButtons);
    // Return goes to the default button, OK; a double click chooses too.
    connect(lbxReaders, &QListWidget::itemDoubleClicked, this, &TReadersForm::accept);

    auto *side = new QVBoxLayout;
    side->addWidget(btnNew);
    side->addWidget(btnRename);
    side->addWidget(btnDelete);
    side->addStretch();
    auto *middle = new QHBoxLayout;
    middle->addWidget(lbxReaders, 1);
    middle->addLayout(side);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addLayout(middle, 1);
    layout->addLayout(buttons);

    // Comes after the buttons and connections exist, because fill() enables or disables the
    // buttons. A failed read is kept in FReadersRead here instead of raising a message from the
    // constructor.
    FReadersRead = fill(currentReaderId, true);
    lbxReaders->setFocus();
}

TReadersForm::~TReadersForm() = default;

// Rereads the store and rebuilds the list; returns whether the read succeeded. The reader with
// selectId becomes current, else the first row, or no row (-1) when there are no readers. The
// vector is replaced here, so pointers obtained earlier from selected() must not be used
// afterwards.
bool TReadersForm::fill(const QString &selectId, bool first)
{
    FReaders = FStore.readers();
    // The status has to be taken right after readers(), as it tells how that read went.
    const bool read = FStore.status().state == THistoryStatus::TState::Ready;
    if (!read && !first)
        showStoreError(QStringLiteral("Die Leser ließen sich nicht lesen."));
    lbxReaders->clear();
    int select = FReaders.empty() ? -1 : 0;
    for (int row = 0; row < int(FReaders.size()); ++row) {
        const THistoryReader &reader = FReaders[std::size_t(row)];
        lbxReaders->addItem(readerLine(reader));
        if (reader.id == selectId)
            select = row;
    }
    lbxReaders->setCurrentRow(select);
    // Called directly as well, since currentRowChanged is not emitted when the row stays the same,
    // as with -1 in an empty list.
    updateButtons();
    return read;
}

// The pointer leads into FReaders and holds until the next fill(). A row outside the vector, such
// as -1 for no selection, gives nullptr.
const THistoryReader *TReadersForm::selected() const
{
    const int row = lbxReaders->currentRow();
    return row >= 0 && row < int(FReaders.size()) ? &FReaders[std::size_t(row)] : nullptr;
}

void TReadersForm::updateButtons()
{
    const bool any = selected() != nullptr;
    btnRename->setEnabled(any);
    btnDelete->setEnabled(any);
    btnOk->setEnabled(any);
}

// OK and a double click both end here. The reader is copied, so the choice does not depend on the
// list; with nothing selected the dialog stays open.
void TReadersForm::accept()
{
    if (const THistoryReader *reader = selected()) {
        FChosen = *reader;
        QDialog::accept();
    }
}

// Asks until the name is usable or the user cancels, which gives nullopt. The rejected text is
// offered again for correction. exceptId is the reader being renamed, whose own present name must
// not count as taken.
std::optional<QString> TReadersForm::askName(const QString &caption, const QString &name,
                                             const QString &exceptId)
{
    QString text = name;
    for (;;) {
        const std::optional<QString> answer =
            FPrompter.askText(this, caption, QStringLiteral("Name oder Kürzel des Lesers:"), text);
        if (!answer)
            return std::nullopt;
        // Trimmed before the checks, so " Anna " collides with "Anna" and a name of blanks counts
        // as empty. The comparison is case-sensitive: "anna" beside "Anna" is accepted.
        text = answer->trimmed();
        QString problem;
        if (text.isEmpty())
            problem = QStringLiteral("Bitte einen Namen oder ein Kürzel für den Leser eingeben; "
                                     "ein leerer Name ist nicht möglich.");
        for (const THistoryReader &reader : FReaders)
            if (reader.id != exceptId && reader.name == text)
                problem = QStringLiteral("Es gibt schon einen Leser „%1“. Bitte einen anderen "
                                         "Namen oder ein Kürzel wählen, das ihn unterscheidet.")
                              .arg(text);
        if (problem.isEmpty())
            return text;
        FPrompter.showMessage(this, TPrompter::Icon::Warning, caption, problem);
    }
}

// Takes the message from the store's current status, so call it straight after the failed
// operation, before another store call can change that status.
void TReadersForm::showStoreError(const QString &what)
{
    FPrompter.showMessage(
        this, TPrompter::Icon::Error, windowTitle(),
        QStringLiteral("%1 Die Datenbank meldet: %2").arg(what, FStore.status().message));
}

void TReadersForm::btnNewClick()
{
    const std::optional<QString> name =
        askName(QStringLiteral("Neuer Leser"), QString(), QString());
    if (!name)
        return;
    THistoryReader reader;
    // The id is made here and not by the store, so fill() can find and select the new row
    // afterwards.
    reader.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    reader.name = *name;
    if (!FStore.addReader(reader)) {
        showStoreError(QStringLiteral("Der Leser „%1“ konnte nicht angelegt werden.").arg(*name));
        return;
    }
    fill(reader.id);
    // From the keyboard: the new reader is chosen with Return.
    lbxReaders->setFocus();
}

void TReadersForm::btnRenameClick()
{
    const THistoryReader *reader = selected();
    if (!reader)
        return;
    // Copied because fill(id) below replaces the vector that reader points into.
    const QString id = reader->id;
    const std::optional<QString> name =
        askName(QStringLiteral("Leser umbenennen"), reader->name, id);
    // An unchanged name causes no write and no entry in FRenamed.
    if (!name || *name == reader->name)
        return;
    if (!FStore.renameReader(id, *name)) {
        showStoreError(QStringLiteral("Der Leser konnte nicht umbenannt werden."));
        return;
    }
    // Recorded only once the store has accepted the new name, so a failed rename leaves no trace
    // here.
    FRenamed.insert(id, *name);
    fill(id);
}

void TReadersForm::btnDeleteClick()
{
    const THistoryReader *reader = selected();
    if (!reader)
        return;
    // A full copy, since the name and id are still needed after the question and the deletion.
    const THistoryReader doomed = *reader;
    // The nouns are in the dative to suit "mit": 3 sessions and 1 word read "mit 3 Sitzungen und 1
    // angezeigten Wort".
    const QString question =
        QStringLiteral("Den Leser „%1“ mit %2 und %3 endgültig löschen?\n\n"
                       "Alle Sitzungen und Wörter des Lesers werden aus der Datenbank entfernt "
                       "und lassen sich nicht wiederherstellen.")
            .arg(doomed.name,
                 countText(doomed.sessions, QStringLiteral("Sitzung"), QStringLiteral("Sitzungen")),
                 countText(doomed.flashes, QStringLiteral("angezeigten Wort"),
                           QStringLiteral("angezeigten Wörtern")));
    // Return alone must not erase a history: "Ja" has to be chosen.
    if (!FPrompter.askYesNo(this, QStringLiteral("Leser löschen"), question, TPrompter::Answer::No))
        return;
    if (!FStore.deleteReader(doomed.id)) {
        showStoreError(
            QStringLiteral("Der Leser „%1“ konnte nicht gelöscht werden.").arg(doomed.name));
        return;
    }
    FDeleted << doomed.id;
    // The deleted reader cannot be selected again, so the top row becomes current, or none if the
    // list is now empty, which disables OK.
    fill(QString());
}
