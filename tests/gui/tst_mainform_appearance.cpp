/*
 * Runs the count, font and colour commands of the main window with scripted dialogs and follows
 * each choice to where it takes effect. A test sets the fixture's dialog script, triggers a menu
 * item and then compares the window's stored values with those of the drawing surface. Two tests
 * go through the settings file, one writing it before the start, the other closing the window and
 * building a second one. Cancelled dialogs are covered too, since they must leave font and colours
 * alone.
 */
#include "TMainFormFixture.h"
#include "core/StatusTexts.h"
#include "flash/TDrawingSurface.h"
#include "widgets/TFontChooser.h"
#include "widgets/TStatusBar.h"

#include <QColorDialog>
#include <QFile>
#include <QLabel>
#include <QtTest>

// The settings dialogs as the main window runs them: what they change on the
// surface and in the status line, and what reaches the settings file.
class TestMainFormAppearance : public QObject
{
    Q_OBJECT

private:
    // Looked up anew at each use, because a test may replace the window and its surface with it.
    static TDrawingSurface *surface(TMainFormFixture &fixture)
    {
        return fixture.form->findChild<TDrawingSurface *>();
    }

private slots:
    // The count dialog writes the position itself, one less than the navigation shows.
    void countDialogRewritesThePosition_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        // After the first word and four steps the index is 4 and the navigation shows 5. The
        // dialog then writes the index itself, even when cancelled. The second number is the
        // exercise count, not the ten words of the list.
        QTest::newRow("cancelled") << int(QDialog::Rejected) << QString() << "4 / 40";
        QTest::newRow("confirmed 60") << int(QDialog::Accepted) << "60"
                                      << "4 / 60";
    }
    void countDialogRewritesThePosition()
    {
        QFETCH(int, result);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        TMainFormFixture fixture;
        fixture.start();
        fixture.load(fixture.writeNumberedList("liste.txt", 10));
        fixture.click("btnDisplay");
        for (int i = 0; i < 4; ++i)
            fixture.click("btnNext");
        QCOMPARE(fixture.position(), QStringLiteral("5 / 40"));
        // A cancelled run returns at once without touching the dialog, so its empty typed text is
        // never converted.
        fixture.dialogScript = [&](QDialog &dialog) {
            if (result != int(QDialog::Accepted))
                return result;
            return TMainFormFixture::confirmValue(dialog, typed.toInt());
        };
        fixture.trigger("mnuItemCount");
        QCOMPARE(fixture.position(), expected);
        QCOMPARE(fixture.form->currentIndex(), 4);
    }

    void countDialogAfterANavigationWithoutList()
    {
        TMainFormFixture fixture;
        fixture.start();
        fixture.click("btnNext");
        fixture.trigger("mnuItemCount");
        // The index is written as it stands, a negative one included.
        QCOMPARE(fixture.position(), QStringLiteral("-1 / 40"));
    }

    void fontChoiceReachesTheNextFlash_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("confirmed") << true;
        QTest::newRow("cancelled") << false;
    }
    void fontChoiceReachesTheNextFlash()
    {
        QFETCH(bool, confirmed);
        TMainFormFixture fixture;
        fixture.start();
        const QFont before = surface(fixture)->canvasFont();
        fixture.dialogScript = [&](QDialog &dialog) {
            auto *chooser = qobject_cast<TFontChooser *>(&dialog);
            // Any other dialog is rejected, so an unexpected one changes nothing and the
            // comparisons below fail.
            if (!chooser)
                return int(QDialog::Rejected);
            QFont font(QStringLiteral("Liberation Serif"));
            font.setPointSize(30);
            font.setItalic(true);
            chooser->setCurrentFont(font);
            chooser->setCurrentColor(QColor(0, 0, 255));
            // Font and colour are set in the dialog before a cancel as well, so that row proves a
            // choice is dropped and not merely missing.
            return confirmed ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
        fixture.trigger("mnuChangeFont");
        const QFont after = surface(fixture)->canvasFont();
        if (!confirmed) {
            QCOMPARE(after, before);
            // On cancel the stored font is still a default-constructed one, as at the start.
            QCOMPARE(fixture.form->fontDialog().font, TWordFont());
            return;
        }
        QCOMPARE(fixture.form->fontDialog().font.size, 30);
        QCOMPARE(fixture.form->fontDialog().font.style, int(TWordFont::Italic));
        // The stored number has blue in its highest byte and red in its lowest, the reverse of the
        // usual RGB notation, so pure blue is 0xFF0000.
        QCOMPARE(fixture.form->fontDialog().font.color, 0xFF0000u);
        // Points become pixels at 96 to the inch: 30 × 96 / 72 = 40.
        QCOMPARE(after.pixelSize(), 40);
        QVERIFY(after.italic());
        QCOMPARE(surface(fixture)->canvasTextColor(), QColor(0, 0, 255));
    }

    // The background colour is the surface's and the window's; the status line
    // keeps the system's colours, as the buttons and the menu bar do.
    void statusLineKeepsTheSystemColours_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QColor>("background");
        // Black and white read the same in either byte order, 16777215 being 0xFFFFFF, so these
        // rows test the colour's reach and not its encoding.
        QTest::newRow("black") << QByteArray("0") << QColor(Qt::black);
        QTest::newRow("white") << QByteArray("16777215") << QColor(Qt::white);
    }
    void statusLineKeepsTheSystemColours()
    {
        QFETCH(QByteArray, value);
        QFETCH(QColor, background);
        TMainFormFixture fixture;
        // The file has to be written and closed before start(), so that the window finds the
        // colour when it is built.
        QFile settings(fixture.folder.filePath(QStringLiteral("tarvenau.ini")));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("[LastSettings]\r\nBckGColor=" + value + "\r\n");
        settings.close();
        fixture.start();
        fixture.load(fixture.writeNumberedList("liste.txt", 3));
        fixture.click("btnDisplay");

        // Renders the window with its children into an image. Widget coordinates serve as pixel
        // positions below, which holds at a device pixel ratio of 1.
        const QImage image = fixture.form->grab().toImage();
        const auto *bar = fixture.form->findChild<TStatusBar *>(QStringLiteral("stbMain"));
        QVERIFY(bar);
        const QPalette system = QApplication::palette(bar);
        const QColor windowText = system.color(QPalette::WindowText);
        // The surface between the menu and the buttons.
        QCOMPARE(image.pixelColor(fixture.form->width() / 2, 100), background);
        for (int panel = 0; panel < TStatusBar::kPanelCount; ++panel) {
            // The panel's rectangle is relative to the bar and is moved into the window's
            // coordinates, which are those of the image.
            const QRect area(bar->mapTo(fixture.form.get(), bar->panelGeometry(panel).topLeft()),
                             bar->panelGeometry(panel).size());
            // Inside the panel's bevel, left of its text.
            QCOMPARE(image.pixelColor(area.left() + 3, area.center().y()),
                     system.color(QPalette::Window));
            // Relies on the bar's labels being found in the order of its panels.
            QCOMPARE(bar->findChildren<QLabel *>().at(panel)->palette().color(QPalette::WindowText),
                     windowText);
        }
        // The total panel's text shows, in the system's text colour: pixels nearer
        // to it than to the panel's background (the glyphs' edges are smoothed).
        const QRect total(bar->mapTo(fixture.form.get(), bar->panelGeometry(2).topLeft()),
                          bar->panelGeometry(2).size());
        // Half of this distance is the limit for a text pixel. With a background lightness of 240
        // and text at 0, pixels below 120 count.
        const int contrast =
            std::abs(system.color(QPalette::Window).lightness() - windowText.lightness());
        int textPixels = 0;
        // The margin of two pixels keeps the panel's bevel out of the count; its dark edge could
        // pass for text.
        for (int y = total.top() + 2; y < total.bottom() - 1; ++y)
            for (int x = total.left() + 2; x < total.right() - 1; ++x)
                textPixels += std::abs(image.pixelColor(x, y).lightness() -
                                       windowText.lightness()) < contrast / 2;
        // More than 20 pixels are asked for, so a few stray ones do not pass for text; a failure
        // prints the number found.
        QVERIFY2(textPixels > 20, qPrintable(QString::number(textPixels)));
    }

    void backgroundChoiceAndItsRestart()
    {
        TMainFormFixture fixture;
        fixture.start();
        const QColor windowColor = surface(fixture)->windowColor();
        fixture.dialogScript = [](QDialog &dialog) {
            auto *chooser = qobject_cast<QColorDialog *>(&dialog);
            if (!chooser)
                return int(QDialog::Rejected);
            chooser->setCurrentColor(QColor(255, 0, 0));
            return int(QDialog::Accepted);
        };
        fixture.trigger("mnuChangeBackgroundColor");
        // Red sits in the lowest byte, so the stored value is 255, the number looked for in the
        // settings file below.
        QCOMPARE(fixture.form->backgroundColorDialog().color, 0x0000FFu);
        QCOMPARE(surface(fixture)->brushColor(), QColor(255, 0, 0));
        // The window's own colour stays until the next start.
        QCOMPARE(surface(fixture)->windowColor(), windowColor);

        // Cancelled: nothing changes.
        fixture.dialogScript = [](QDialog &) {
            return int(QDialog::Rejected);
        };
        fixture.trigger("mnuChangeBackgroundColor");
        QCOMPARE(fixture.form->backgroundColorDialog().color, 0x0000FFu);

        // The settings are read after closing, and the next window is built from the same file.
        QVERIFY(fixture.form->close());
        QFile file(fixture.form->settingsPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("\r\nBckGColor=255\r\n"));

        // The second window is complete before the assignment destroys the first.
        fixture.form = fixture.createForm();
        QCOMPARE(surface(fixture)->brushColor(), QColor(255, 0, 0));
        // Now the window's own colour has caught up with the brush, which had changed at once.
        QCOMPARE(surface(fixture)->windowColor(), QColor(255, 0, 0));
    }
};

QTEST_MAIN(TestMainFormAppearance)
#include "tst_mainform_appearance.moc"
