#pragma once

// The user's manual ("Hilfe → Handbuch", F1): the German manual shipped inside
// the program, shown as formatted text in a window of its own beside the main
// window. Its table of contents links to the sections; Strg+F searches the text.

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QTextBrowser;

class TManualForm : public QWidget
{
    Q_OBJECT

public:
    // The manual compiled into the program.
    static QString builtInManual();
    // The window title.
    static QString caption();
    // The anchor a link to a heading names: the heading's text in lower case,
    // blanks as "-", other punctuation left out ("Die Übung: bewerten" →
    // "die-übung-bewerten").
    static QString headingAnchor(const QString &heading);

    // markdown: the manual's text; empty: the built-in manual. The window is
    // its own top-level window; parent only owns it.
    explicit TManualForm(QWidget *parent = nullptr, const QString &markdown = QString());

    // Shows the search line with the text selected (Strg+F).
    void startSearch();
    // The next (or previous) place of the search text, from the cursor on and
    // then from the start (end); false when the text has none.
    bool findNext(bool backwards = false);

    QTextBrowser &browser() const { return *FBrowser; }
    QLineEdit &searchLine() const { return *FSearch; }
    // "Nicht gefunden." after a search that found nothing; empty otherwise.
    QString searchStatus() const;

private:
    // Every heading gets the anchor of its text, so that links to it work.
    void nameHeadings();

    QTextBrowser *FBrowser = nullptr;
    QWidget *FSearchBar = nullptr;
    QLineEdit *FSearch = nullptr;
    QLabel *FSearchStatus = nullptr;
};
