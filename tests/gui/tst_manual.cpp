/*
 * Checks the manual window: opening it from the main window, the anchors of its headings, the jump
 * from a contents link and the text search. The helper functions walk the QTextDocument block by
 * block, so the checks work on the rendered text instead of its source. The first test reaches the
 * window through TMainFormFixture; the others create a TManualForm directly or call its static
 * headingAnchor().
 */
#include "TMainFormFixture.h"
#include "frmManual/TManualForm.h"

#include <QAbstractTextDocumentLayout>
#include <QLineEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QtTest>

namespace {

// The headings of the document, in order.
QStringList headings(const QTextDocument &document)
{
    QStringList texts;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        if (block.blockFormat().headingLevel() > 0)
            texts << block.text();
    return texts;
}

// Asks for a heading level besides the text, so an ordinary paragraph with the same words is not
// taken. Without a match the returned block is invalid, which the caller must check.
QTextBlock headingBlock(const QTextDocument &document, const QString &text)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        if (block.blockFormat().headingLevel() > 0 && block.text() == text)
            return block;
    return {};
}

// Where the link to `href` is drawn in the browser's viewport; a null point when
// there is none.
QPoint linkPosition(QTextBrowser &browser, const QString &href)
{
    const QTextDocument &document = *browser.document();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            if (fragment.fragment().charFormat().anchorHref() != href)
                continue;
            // The cursor is set one character into the link, so the rectangle lies within its text
            // and not on the edge. The browser has to scroll before cursorRect() is read, because
            // that rectangle is relative to the viewport. The first matching link wins, and the
            // browser stays scrolled afterwards.
            QTextCursor cursor(browser.document());
            cursor.setPosition(fragment.fragment().position() + 1);
            browser.setTextCursor(cursor);
            browser.ensureCursorVisible();
            return browser.cursorRect(cursor).center();
        }
    return {};
}

// How far below the viewport's top the block is drawn.
int distanceFromTop(QTextBrowser &browser, const QTextBlock &block)
{
    // The layout gives the block's place in the whole document; subtracting the scroll value turns
    // it into a place in the view. A block at 900 with the bar at 880 yields 20, and one above the
    // view gives a negative number.
    const QRectF box = browser.document()->documentLayout()->blockBoundingRect(block);
    return int(box.top()) - browser.verticalScrollBar()->value();
}

} // namespace

class TestManual : public QObject
{
    Q_OBJECT

private slots:
    void f1OpensTheManualWithItsSections()
    {
        TMainFormFixture fixture;
        fixture.start();
        // Shortcuts need the window active.
        fixture.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(fixture.form.get()));
        QVERIFY(!fixture.form->manualForm());
        QTest::keyClick(fixture.form.get(), Qt::Key_F1);
        TManualForm *manual = fixture.form->manualForm();
        QVERIFY(manual);
        QVERIFY(QTest::qWaitForWindowExposed(manual));
        QCOMPARE(manual->windowTitle(), QStringLiteral("Tarvenau – Handbuch"));
        QVERIFY(manual->isWindow());

        const QStringList sections = headings(*manual->browser().document());
        for (const char *section :
             {"Tarvenau – Handbuch", "Inhalt", "Bedienung",
              "Die Übung: bewerten, anpassen, auswerten",
              "Die Leseanzeige: ein Bildschirm nur für den Leser",
              "Darbietung: wie das Wort gezeigt wird", "Zwei Arten, die Anzeigedauer einzuhalten",
              "Leser, Sitzungen und Verlauf"})
            QVERIFY2(sections.contains(QString::fromUtf8(section)), section);
        // The text, not the Markdown source.
        QVERIFY(!manual->browser().toPlainText().contains(QStringLiteral("](#")));

        // F1 again brings the same window back.
        manual->hide();
        // This goes through the menu action, so key and action must lead to the same form object:
        // the hidden window is reused, not created anew.
        fixture.trigger("mnuManual");
        QCOMPARE(fixture.form->manualForm(), manual);
        QVERIFY(manual->isVisible());
    }

    void headingAnchors_data()
    {
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("anchor");
        QTest::newRow("plain") << "Bedienung"
                               << "bedienung";
        // Letters become lower case, each blank becomes a hyphen, and colon and comma vanish.
        // Umlauts, ß, digits and existing hyphens stay, as the other rows show.
        QTest::newRow("colon and comma") << "Die Übung: bewerten, anpassen, auswerten"
                                         << "die-übung-bewerten-anpassen-auswerten";
        QTest::newRow("umlaut and ß") << "Größe ändern"
                                      << "größe-ändern";
        QTest::newRow("hyphen and digits") << "Bild-Synchron 2"
                                           << "bild-synchron-2";
    }
    void headingAnchors()
    {
        QFETCH(QString, heading);
        QFETCH(QString, anchor);
        QCOMPARE(TManualForm::headingAnchor(heading), anchor);
    }

    void everyLinkOfTheContentsHasItsSection()
    {
        TManualForm manual;
        const QTextDocument &document = *manual.browser().document();
        QStringList anchors;
        for (const QString &heading : headings(document))
            anchors << TManualForm::headingAnchor(heading);
        int links = 0;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
                // Text outside a link has an empty target and is skipped, as are links that leave
                // the document. For #bedienung, mid(1) gives bedienung, the form in which
                // headingAnchor() returns it.
                const QString href = fragment.fragment().charFormat().anchorHref();
                if (!href.startsWith(u'#'))
                    continue;
                ++links;
                QVERIFY2(anchors.contains(href.mid(1)), qPrintable(href));
            }
        // The loop would also pass for a text without links, so a minimum number is required.
        QVERIFY(links >= 6);
    }

    void aLinkOfTheContentsJumpsToItsSection()
    {
        TManualForm manual;
        manual.resize(700, 500);
        manual.show();
        QVERIFY(QTest::qWaitForWindowExposed(&manual));
        QTextBrowser &browser = manual.browser();
        const QString section = QStringLiteral("Leser, Sitzungen und Verlauf");
        const QTextBlock target = headingBlock(*browser.document(), section);
        QVERIFY(target.isValid());
        // The heading must start out below the visible part, otherwise the click would prove
        // nothing.
        QVERIFY(distanceFromTop(browser, target) > browser.viewport()->height());

        const QPoint link = linkPosition(browser, u'#' + TManualForm::headingAnchor(section));
        QVERIFY(!link.isNull());
        // Reaching the top needs enough text below the heading to fill the view, or the scroll bar
        // stops earlier. The check retries while events are handled and allows nearly 30 pixels
        // either way.
        QTest::mouseClick(browser.viewport(), Qt::LeftButton, {}, link);
        // The section's heading is now at the top of the view.
        QTRY_VERIFY(std::abs(distanceFromTop(browser, target)) < 30);
    }

    void searchFindsTheTextAndSaysWhenItIsNotThere()
    {
        // A short text of its own makes the outcome exact: the word occurs twice, and the
        // lower-case input must still find it.
        TManualForm manual(nullptr, QStringLiteral("# Titel\n\nEins Anzeigedauer zwei.\n\n"
                                                   "## Teil\n\nDrei Anzeigedauer vier.\n"));
        manual.show();
        QVERIFY(QTest::qWaitForWindowExposed(&manual));
        QTest::keyClick(&manual, Qt::Key_F, Qt::ControlModifier);
        QLineEdit &search = manual.searchLine();
        QVERIFY(search.isVisible());
        QVERIFY(search.hasFocus());
        QTest::keyClicks(&search, QStringLiteral("anzeigedauer"));
        QTextBrowser &browser = manual.browser();
        QCOMPARE(browser.textCursor().selectedText(), QStringLiteral("Anzeigedauer"));
        // The search follows the typing. If each further letter moved on to the next place, this
        // would already be the second one, and Return would lead back instead of forward.
        const int first = browser.textCursor().selectionStart();
        QTest::keyClick(&search, Qt::Key_Return);
        const int second = browser.textCursor().selectionStart();
        QVERIFY(second > first);
        // Past the last place, the search starts again at the top.
        QTest::keyClick(&search, Qt::Key_Return);
        QCOMPARE(browser.textCursor().selectionStart(), first);
        QVERIFY(manual.searchStatus().isEmpty());

        search.clear();
        QTest::keyClicks(&search, QStringLiteral("Wortliste"));
        QCOMPARE(manual.searchStatus(), QStringLiteral("Nicht gefunden."));
        // Esc closes the search line.
        QTest::keyClick(&search, Qt::Key_Escape);
        QVERIFY(!search.isVisible());
    }
};

QTEST_MAIN(TestManual)
#include "tst_manual.moc"
