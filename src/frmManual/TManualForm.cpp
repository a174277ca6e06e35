/*
 * Shows a Markdown text in a browser widget with a search bar below it that stays hidden until it
 * is asked for. The constructor loads the text, names the headings so that links to them work, and
 * connects shortcuts, buttons and typing. Searches run through findNext, which starts at the
 * browser's text cursor. That cursor is the only record of where the search stands, so a click in
 * the text moves the starting point too.
 */
#include "frmManual/TManualForm.h"

#include <QAction>
#include <QFile>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

QString TManualForm::builtInManual()
{
    // The path lies in the program's Qt resources. If the entry cannot be opened, a short text is
    // returned so that the window is not blank.
    QFile file(QStringLiteral(":/docs/Handbuch.md"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("# Tarvenau – Handbuch\n\nDas Handbuch fehlt in diesem Programm.\n");
    return QString::fromUtf8(file.readAll());
}

QString TManualForm::caption()
{
    return QStringLiteral("Tarvenau – Handbuch");
}

// Works one character at a time, and neighbouring blanks are not merged: "A & B" loses the "&" but
// keeps both blanks, giving "a--b". Links in the manual must be written to match.
QString TManualForm::headingAnchor(const QString &heading)
{
    QString anchor;
    for (const QChar c : heading.trimmed().toLower()) {
        if (c.isLetterOrNumber() || c == u'-' || c == u'_')
            anchor += c;
        else if (c.isSpace())
            anchor += u'-';
    }
    return anchor;
}

TManualForm::TManualForm(QWidget *parent, const QString &markdown) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("TManualForm"));
    setWindowTitle(caption());
    resize(820, 720);

    FBrowser = new QTextBrowser(this);
    FBrowser->setObjectName(QStringLiteral("txtManual"));
    // Links out of the manual open in the user's browser; links into it scroll.
    FBrowser->setOpenExternalLinks(true);
    FBrowser->document()->setDocumentMargin(16);
    FBrowser->setMarkdown(markdown.isEmpty() ? builtInManual() : markdown);
    // Must follow setMarkdown, which replaces the document's content and would take the anchors
    // with it.
    nameHeadings();

    FSearchBar = new QWidget(this);
    auto *label = new QLabel(QStringLiteral("&Suchen:"), FSearchBar);
    FSearch = new QLineEdit(FSearchBar);
    FSearch->setObjectName(QStringLiteral("edtSearch"));
    FSearch->setClearButtonEnabled(true);
    // Lets the shortcut letter in the label's text move the focus to the search line.
    label->setBuddy(FSearch);
    auto *previous = new QPushButton(QStringLiteral("&Zurück"), FSearchBar);
    auto *next = new QPushButton(QStringLiteral("&Weiter"), FSearchBar);
    FSearchStatus = new QLabel(FSearchBar);
    auto *close = new QToolButton(FSearchBar);
    close->setText(QStringLiteral("✕"));
    close->setToolTip(QStringLiteral("Suche schließen (Esc)"));
    auto *searchLayout = new QHBoxLayout(FSearchBar);
    searchLayout->setContentsMargins(8, 4, 8, 4);
    searchLayout->addWidget(label);
    searchLayout->addWidget(FSearch, 1);
    searchLayout->addWidget(previous);
    searchLayout->addWidget(next);
    searchLayout->addWidget(FSearchStatus);
    searchLayout->addWidget(close);
    FSearchBar->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FBrowser, 1);
    layout->addWidget(FSearchBar);

    auto *find = new QAction(this);
    // A focused line edit claims printable keys before shortcuts see them, so "/" can still be
    // typed into the search line.
    find->setShortcuts({QKeySequence::Find, QKeySequence(Qt::Key_Slash)});
    connect(find, &QAction::triggered, this, &TManualForm::startSearch);
    addAction(find);
    auto *findNextAction = new QAction(this);
    findNextAction->setShortcut(QKeySequence::FindNext);
    connect(findNextAction, &QAction::triggered, this, [this] { findNext(); });
    addAction(findNextAction);
    auto *findPreviousAction = new QAction(this);
    findPreviousAction->setShortcut(QKeySequence::FindPrevious);
    connect(findPreviousAction, &QAction::triggered, this, [this] { findNext(true); });
    addAction(findPreviousAction);
    auto *closeSearch = new QAction(FSearchBar);
    closeSearch->setShortcut(Qt::Key_Escape);
    // With this context Esc closes the search only while the focus is in the bar or one of its
    // children.
    closeSearch->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    FSearchBar->addAction(closeSearch);
    // Shared by Esc and the close button. The focus goes back to the text so that the keys scroll
    // it again.
    const auto hideSearch = [this] {
        FSearchBar->hide();
        FBrowser->setFocus();
    };
    connect(closeSearch, &QAction::triggered, this, hideSearch);
    connect(close, &QToolButton::clicked, this, hideSearch);

    connect(FSearch, &QLineEdit::returnPressed, this, [this] { findNext(); });
    connect(FSearch, &QLineEdit::textEdited, this, [this] {
        // Searching as one types starts again where the selection begins.
        QTextCursor cursor = FBrowser->textCursor();
        // If "Ha" was found at 40, the selection runs from 40 to 42. Going back to 40 lets "Han"
        // match at the same place; a search from 42 on would skip it.
        cursor.setPosition(cursor.selectionStart());
        FBrowser->setTextCursor(cursor);
        // Handled here because findNext, given an empty text, would open the search anew and leave
        // the old status standing.
        if (FSearch->text().isEmpty())
            FSearchStatus->clear();
        else
            findNext();
    });
    // The lambdas keep the signal's checked argument from arriving as the direction.
    connect(next, &QPushButton::clicked, this, [this] { findNext(); });
    connect(previous, &QPushButton::clicked, this, [this] { findNext(true); });
}

void TManualForm::nameHeadings()
{
    QTextDocument *document = FBrowser->document();
    // Ordinary paragraphs have heading level 0. A heading without text is passed over, as it has
    // no characters to carry an anchor.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() <= 0 || block.text().isEmpty())
            continue;
        QTextCursor cursor(block);
        // Selects the whole heading, so that the format below applies to its characters.
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setAnchor(true);
        format.setAnchorNames({headingAnchor(block.text())});
        // Merging adds only the anchor properties and leaves the heading's size and weight alone.
        cursor.mergeCharFormat(format);
    }
    // Naming the headings is no change of the user's.
    document->setModified(false);
}

void TManualForm::startSearch()
{
    // Shown before the focus is set, because a hidden widget cannot receive it. Selecting the old
    // text lets typing replace it.
    FSearchBar->show();
    FSearch->setFocus(Qt::ShortcutFocusReason);
    FSearch->selectAll();
}

// A hit is selected by the browser and becomes its cursor, so the next call goes on from there.
// With no search text the bar is opened instead and the result is false.
bool TManualForm::findNext(bool backwards)
{
    const QString text = FSearch->text();
    if (text.isEmpty()) {
        startSearch();
        return false;
    }
    const QTextDocument::FindFlags flags =
        backwards ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    bool found = FBrowser->find(text, flags);
    if (!found) {
        // Once more from the other end.
        const QTextCursor kept = FBrowser->textCursor();
        // A new cursor on the document, moved to its end when searching backwards and to its start
        // otherwise, so that the second try covers the part the first one left out.
        QTextCursor cursor(FBrowser->document());
        cursor.movePosition(backwards ? QTextCursor::End : QTextCursor::Start);
        FBrowser->setTextCursor(cursor);
        found = FBrowser->find(text, flags);
        // Puts the old cursor and selection back, so a search without a hit does not move the
        // reader's place.
        if (!found)
            FBrowser->setTextCursor(kept);
    }
    // Also clears the message of an earlier failed search.
    FSearchStatus->setText(found ? QString() : QStringLiteral("Nicht gefunden."));
    return found;
}

QString TManualForm::searchStatus() const
{
    return FSearchStatus->text();
}
