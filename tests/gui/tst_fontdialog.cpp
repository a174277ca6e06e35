/*
 * Checks how a TWordFont turns into a QFont and back, and how the font chooser shows, confirms or
 * cancels a choice. The table-driven tests call toQFont and fromChoice directly, without a window.
 * The dialog tests set fontDialog.font, install execHook and call execute. The hook gets the
 * dialog, plays the user and returns the dialog's result code, after which the font field shows
 * what was taken over. Sizes in a TWordFont are points, the style is a sum of bits, and colours
 * keep red in the lowest byte.
 */
#include "widgets/TColorDialog.h"
#include "widgets/TFontChooser.h"
#include "widgets/TFontDialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStandardPaths>
#include <QtTest>

// Makes the type known to Qt's meta-type system, so that whole fonts can be columns in the data
// tables and be read back with QFETCH.
Q_DECLARE_METATYPE(TWordFont)

namespace {

// The chooser embeds Qt's own font dialog as a child, found here by type at whatever depth it
// sits. The result is null when there is none.
QFontDialog *fontWidget(QDialog &dialog)
{
    return dialog.findChild<QFontDialog *>();
}

// Compares captions without their mnemonic marker, so "&OK" is found as "OK". The first match
// wins; null means that no button which is not hidden carries the text.
QAbstractButton *buttonWithText(QWidget &parent, const QString &text)
{
    for (auto *button : parent.findChildren<QAbstractButton *>()) {
        // The embedded font widget keeps its own, hidden buttons.
        if (button->isHidden())
            continue;
        if (button->text().remove(QLatin1Char('&')) == text)
            return button;
    }
    return nullptr;
}

// The colour has blue in the high and red in the low byte: 0x604020 is red 0x20, green 0x40, blue
// 0x60. The style adds 1 for bold, 2 for italic, 4 for underline and 8 for strike-out.
TWordFont makeFont(const QString &name, std::int32_t size, std::int32_t style,
                   std::uint32_t color = 0, std::int32_t charSet = 0)
{
    TWordFont font;
    font.name = name;
    font.size = size;
    font.style = style;
    font.color = color;
    font.charSet = charSet;
    return font;
}

bool hasFamily(const QString &family)
{
    return QFontDatabase::families().contains(family);
}

} // namespace

class TestFontDialog : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this once before the first test, so the redirection is in place before a test
    // creates a colour chooser.
    void initTestCase()
    {
        // The colour chooser's custom colours are stored for the user by Qt.
        QStandardPaths::setTestModeEnabled(true);
    }

    void initialWordFont()
    {
        const TWordFont font;
        QCOMPARE(font.name, QStringLiteral("Arial"));
        QCOMPARE(font.charSet, 0);
        QCOMPARE(font.color, 0u);
        QCOMPARE(font.size, 90);
        QCOMPARE(font.style, 0);
    }

    void initialWordFontDrawnInLiberationSans()
    {
        // The family expected below is a substitute for Arial, so the result depends on the
        // installed fonts; without them the test is skipped instead of failing.
        if (!QDir(QStringLiteral("/usr/share/fonts/truetype/liberation")).exists())
            QSKIP("fonts-liberation is not installed");
        const QFontInfo drawn(TFontDialog::toQFont(TWordFont()));
        QCOMPARE(drawn.family(), QStringLiteral("Liberation Sans"));
        QCOMPARE(drawn.pixelSize(), 120);
        QVERIFY(!drawn.bold());
        QVERIFY(!drawn.italic());
    }

    // The pixel sizes follow from 96 pixels to 72 points, rounded to the nearest whole number: 10
    // points give 13.33 and so 13, 11 points give 14.67 and so 15. The sign of the size is
    // dropped, so -90 gives 120 just as 90 does.
    void toQFont_data()
    {
        QTest::addColumn<std::int32_t>("size");
        QTest::addColumn<std::int32_t>("style");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<bool>("underline");
        QTest::addColumn<bool>("strikeOut");
        QTest::newRow("90 pt plain") << 90 << 0 << 120 << false << false << false << false;
        QTest::newRow("10 pt rounds down") << 10 << 0 << 13 << false << false << false << false;
        QTest::newRow("11 pt rounds up") << 11 << 0 << 15 << false << false << false << false;
        QTest::newRow("negative size") << -90 << 0 << 120 << false << false << false << false;
        // QFont accepts only pixel sizes above zero, so a size of 0 has to end up as 1.
        QTest::newRow("size 0") << 0 << 0 << 1 << false << false << false << false;
        QTest::newRow("bold") << 12 << 1 << 16 << true << false << false << false;
        QTest::newRow("italic") << 12 << 2 << 16 << false << true << false << false;
        QTest::newRow("underline") << 12 << 4 << 16 << false << false << true << false;
        QTest::newRow("strike-out") << 12 << 8 << 16 << false << false << false << true;
        QTest::newRow("all, other bits ignored")
            << 12 << (15 | 16 | 256) << 16 << true << true << true << true;
    }
    void toQFont()
    {
        QFETCH(std::int32_t, size);
        QFETCH(std::int32_t, style);
        QFETCH(int, pixelSize);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFETCH(bool, underline);
        QFETCH(bool, strikeOut);
        const QFont font =
            TFontDialog::toQFont(makeFont(QStringLiteral("DejaVu Serif"), size, style));
        // QFont returns the family that was asked for, not the one drawn, so this row set passes
        // even where DejaVu Serif is not installed.
        QCOMPARE(font.family(), QStringLiteral("DejaVu Serif"));
        QCOMPARE(font.pixelSize(), pixelSize);
        QCOMPARE(font.bold(), bold);
        QCOMPARE(font.italic(), italic);
        QCOMPARE(font.underline(), underline);
        QCOMPARE(font.strikeOut(), strikeOut);
    }

    void fromChoice_data()
    {
        QTest::addColumn<TWordFont>("current");
        QTest::addColumn<QFont>("chosen");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<TWordFont>("expected");

        // The family this computer really draws for Arial. When the choice comes back with that
        // family, the user has not picked another face, and the stored name "Arial" must survive
        // instead of being replaced by the substitute's name.
        const QString substitute = QFontInfo(QFont(QStringLiteral("Arial"))).family();
        QFont plain(substitute, 90);
        QTest::newRow("substitute face keeps the stored name")
            << TWordFont() << plain << QColor(Qt::black) << TWordFont();

        QFont serif(QStringLiteral("DejaVu Serif"), 24);
        serif.setBold(true);
        serif.setUnderline(true);
        // The old italic bit 2 goes, and bold plus underline give 5. The colour's bytes change
        // order, from red 0x20, green 0x40, blue 0x60 to 0x604020. Only the character set 238
        // comes from the current font.
        QTest::newRow("other face, style and colour taken, character set kept")
            << makeFont(QStringLiteral("Arial"), 90, 2, 0, 238) << serif << QColor(0x20, 0x40, 0x60)
            << makeFont(QStringLiteral("DejaVu Serif"), 24, 1 | 4, 0x604020, 238);

        QFont fractional(QStringLiteral("DejaVu Sans"));
        fractional.setPointSizeF(10.5);
        fractional.setItalic(true);
        fractional.setStrikeOut(true);
        QTest::newRow("fractional size rounded, italic and strike-out")
            << TWordFont() << fractional << QColor(255, 0, 0)
            << makeFont(QStringLiteral("DejaVu Sans"), 11, 2 | 8, 0x0000FF);

        // A face without bold and italic styles draws them synthesized; the chooser
        // shows its plain style, and leaving that unchanged keeps the bits.
        const TWordFont synthesized =
            makeFont(QStringLiteral("Droid Sans Fallback"), 30, 1 | 2 | 4, 0x00FF00);
        // As the chooser gives it back: the face's plain style, underline untouched.
        QFont unchanged = TFontDialog::toChooserFont(synthesized);
        // Bold and italic are cleared on the chosen font, yet the result keeps bits 1 and 2,
        // because this face has no such styles to choose. Underline is taken from the choice even
        // here, so a style of 7 becomes 3.
        unchanged.setBold(false);
        unchanged.setItalic(false);
        unchanged.setUnderline(false);
        QTest::newRow("style left unchanged keeps synthesized bold and italic")
            << synthesized << unchanged << QColor(0, 255, 0)
            << makeFont(QStringLiteral("Droid Sans Fallback"), 30, 1 | 2, 0x00FF00);

        QFont regular(QStringLiteral("DejaVu Sans"), 12);
        // Here a regular choice does clear the bold bit, unlike in the row before: 1 | 16 becomes
        // 0. The system colour value is replaced by the plain colour passed in, so red 1, green 2,
        // blue 3 are stored as 0x030201.
        QTest::newRow("style bits beyond the four are dropped, system colour becomes RGB")
            << makeFont(QStringLiteral("DejaVu Sans"), 12, 1 | 16, 0x80000008) << regular
            << QColor(1, 2, 3) << makeFont(QStringLiteral("DejaVu Sans"), 12, 0, 0x030201);
    }
    void fromChoice()
    {
        QFETCH(TWordFont, current);
        QFETCH(QFont, chosen);
        QFETCH(QColor, color);
        QFETCH(TWordFont, expected);
        const TWordFont result = TFontDialog::fromChoice(current, chosen, color);
        QCOMPARE(result.name, expected.name);
        QCOMPARE(result.size, expected.size);
        QCOMPARE(result.style, expected.style);
        QCOMPARE(result.color, expected.color);
        QCOMPARE(result.charSet, expected.charSet);
    }

    void chooserStartsWithCurrentFont_data()
    {
        QTest::addColumn<TWordFont>("current");
        QTest::addColumn<QString>("family");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<TWordFont>("afterConfirm");

        QTest::newRow("initial font")
            << TWordFont() << QFontInfo(QFont(QStringLiteral("Arial"))).family()
            << QColor(Qt::black) << TWordFont();
        const TWordFont serif = makeFont(QStringLiteral("DejaVu Serif"), 14, 1 | 2, 0xFF0000, 2);
        QTest::newRow("bold italic serif, blue")
            << serif << QStringLiteral("DejaVu Serif") << QColor(0, 0, 255) << serif;
        const TWordFont effects = makeFont(QStringLiteral("DejaVu Sans"), 37, 4 | 8, 0x0000FF);
        QTest::newRow("size outside the list, underline, strike-out, red")
            << effects << QStringLiteral("DejaVu Sans") << QColor(255, 0, 0) << effects;
        // Confirming writes the colour as it was shown, so the system colour value does not come
        // back even though the user changed nothing. The expected values are computed with the
        // conversion functions instead of being fixed numbers.
        TWordFont resolved = makeFont(QStringLiteral("DejaVu Sans"), 20, 0, 0x80000008);
        const QColor text = colorFromValue(0x80000008);
        QTest::newRow("system colour shown resolved")
            << resolved << QStringLiteral("DejaVu Sans") << text
            << makeFont(QStringLiteral("DejaVu Sans"), 20, 0, colorValueFromQColor(text));
    }
    void chooserStartsWithCurrentFont()
    {
        QFETCH(TWordFont, current);
        QFETCH(QString, family);
        QFETCH(QColor, color);
        QFETCH(TWordFont, afterConfirm);
        if (!hasFamily(family))
            QSKIP("font family not installed");

        TFontDialog fontDialog;
        fontDialog.font = current;
        bool ran = false;
        fontDialog.execHook = [&](QDialog &dialog) {
            ran = true;
            // A failing QCOMPARE or QVERIFY executes a plain return, which does not fit a hook
            // that returns an int. The checks therefore sit in a lambda of their own without a
            // result; after a failure only that lambda is left, and the dialog is still closed
            // with OK.
            [&] {
                QCOMPARE(dialog.windowTitle(), QStringLiteral("Schriftart"));
                auto *chooser = qobject_cast<TFontChooser *>(&dialog);
                QVERIFY(chooser);
                QCOMPARE(chooser->currentColor(), color);
                QFontDialog *widget = fontWidget(dialog);
                QVERIFY(widget);
                const QFont shown = widget->currentFont();
                QCOMPARE(shown.family(), family);
                // The chooser works in points, so 90 is expected here as 90, whereas toQFont turns
                // the same size into 120 pixels.
                QCOMPARE(shown.pointSize(), current.size);
                QCOMPARE(shown.bold(), (current.style & TWordFont::Bold) != 0);
                QCOMPARE(shown.italic(), (current.style & TWordFont::Italic) != 0);
                auto *underline = qobject_cast<QCheckBox *>(buttonWithText(*widget, "Underline"));
                auto *strikeOut = qobject_cast<QCheckBox *>(buttonWithText(*widget, "Strikeout"));
                QVERIFY(underline && strikeOut);
                QCOMPARE(underline->isChecked(), (current.style & TWordFont::Underline) != 0);
                QCOMPARE(strikeOut->isChecked(), (current.style & TWordFont::StrikeOut) != 0);
            }();
            // Confirming without a change keeps the font.
            buttonWithText(dialog, QStringLiteral("OK"))->click();
            return dialog.result();
        };
        QVERIFY(fontDialog.execute(nullptr));
        // Without this, an execute that returned true without calling the hook would pass with
        // none of the checks above having run.
        QVERIFY(ran);
        QCOMPARE(fontDialog.font.name, afterConfirm.name);
        QCOMPARE(fontDialog.font.size, afterConfirm.size);
        QCOMPARE(fontDialog.font.style, afterConfirm.style);
        QCOMPARE(fontDialog.font.color, afterConfirm.color);
        QCOMPARE(fontDialog.font.charSet, afterConfirm.charSet);
    }

    void chooserTexts()
    {
        TFontChooser chooser({});
        QCOMPARE(chooser.windowTitle(), QStringLiteral("Schriftart"));
        auto *label = chooser.findChild<QLabel *>(QStringLiteral("lblColor"));
        QVERIFY(label);
        QCOMPARE(label->text().remove(QLatin1Char('&')), QStringLiteral("Farbe:"));
        // The buddy is the widget that gets the focus when the label's mnemonic key is pressed.
        QCOMPARE(label->buddy(), chooser.findChild<QPushButton *>(QStringLiteral("btnColor")));
        auto *box = chooser.findChild<QDialogButtonBox *>();
        QVERIFY(box);
        QStringList texts;
        for (auto *button : box->buttons())
            texts << button->text();
        texts.sort();
        QCOMPARE(texts, QStringList({QStringLiteral("Abbrechen"), QStringLiteral("OK")}));
    }

    void keysInFontListEndChooser_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        QTest::newRow("Return") << int(Qt::Key_Return) << int(QDialog::Accepted);
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(QDialog::Rejected);
    }
    void keysInFontListEndChooser()
    {
        QFETCH(int, key);
        QFETCH(int, result);
        TFontChooser chooser({});
        chooser.setCurrentFont(TFontDialog::toChooserFont(TWordFont()));
        chooser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chooser));
        QVERIFY(fontWidget(chooser)->isVisible());
        const auto lists = fontWidget(chooser)->findChildren<QListView *>();
        QVERIFY(!lists.isEmpty());
        // Neither Accepted (1) nor Rejected (0), so a chooser that never finishes cannot be taken
        // for a rejected one.
        int finished = -1;
        connect(&chooser, &QDialog::finished, this, [&finished](int code) { finished = code; });
        QTest::keyClick(lists.first(), Qt::Key(key));
        QCOMPARE(finished, result);
        QVERIFY(!chooser.isVisible());
    }

    void selectionConfirmedOrCancelled_data()
    {
        QTest::addColumn<QString>("closeWith");
        QTest::addColumn<bool>("colorConfirmed");
        QTest::addColumn<TWordFont>("expected");
        // Must equal the font the test function puts into the dialog, since the cancelled row
        // expects exactly this font back.
        const TWordFont before = makeFont(QStringLiteral("Arial"), 90, 2, 0x0000FF, 238);
        QTest::newRow("OK") << "OK" << true
                            << makeFont(QStringLiteral("DejaVu Serif"), 24, 1 | 4, 0x604020, 238);
        QTest::newRow("OK, colour chooser cancelled")
            << "OK" << false << makeFont(QStringLiteral("DejaVu Serif"), 24, 1 | 4, 0x0000FF, 238);
        // The colour chooser was confirmed here, but cancelling the font chooser discards its
        // colour together with the face, size and style.
        QTest::newRow("Abbrechen") << "Abbrechen" << true << before;
    }
    void selectionConfirmedOrCancelled()
    {
        QFETCH(QString, closeWith);
        QFETCH(bool, colorConfirmed);
        QFETCH(TWordFont, expected);
        if (!hasFamily(QStringLiteral("DejaVu Serif")))
            QSKIP("DejaVu Serif not installed");

        TFontDialog fontDialog;
        fontDialog.font = makeFont(QStringLiteral("Arial"), 90, 2, 0x0000FF, 238);
        int colorChooserRuns = 0;
        QColor swatchAfterColorChooser;
        fontDialog.execHook = [&](QDialog &dialog) {
            // The same hook serves both dialogs: clicking btnColor below calls it again, nested,
            // with the colour chooser. That one sets a colour in either case, and only the
            // returned code decides whether the font chooser takes it.
            if (auto *colorChooser = qobject_cast<QColorDialog *>(&dialog)) {
                ++colorChooserRuns;
                colorChooser->setCurrentColor(QColor(0x20, 0x40, 0x60));
                return int(colorConfirmed ? QDialog::Accepted : QDialog::Rejected);
            }
            // The user selects DejaVu Serif bold 24, ticks underline, picks a colour.
            QFont serif(QStringLiteral("DejaVu Serif"), 24);
            serif.setBold(true);
            fontWidget(dialog)->setCurrentFont(serif);
            // The font set just before has no underline, so one click turns it on. With bold this
            // makes the expected style 1 | 4.
            buttonWithText(*fontWidget(dialog), QStringLiteral("Underline"))->click();
            dialog.findChild<QPushButton *>(QStringLiteral("btnColor"))->click();
            swatchAfterColorChooser = qobject_cast<TFontChooser *>(&dialog)->currentColor();
            buttonWithText(dialog, closeWith)->click();
            return dialog.result();
        };
        QCOMPARE(fontDialog.execute(nullptr), closeWith == QLatin1String("OK"));
        QCOMPARE(colorChooserRuns, 1);
        // After a cancelled colour chooser the swatch still shows the starting colour: 0x0000FF is
        // pure red.
        QCOMPARE(swatchAfterColorChooser,
                 colorConfirmed ? QColor(0x20, 0x40, 0x60) : QColor(255, 0, 0));
        QCOMPARE(fontDialog.font.name, expected.name);
        QCOMPARE(fontDialog.font.size, expected.size);
        QCOMPARE(fontDialog.font.style, expected.style);
        QCOMPARE(fontDialog.font.color, expected.color);
        QCOMPARE(fontDialog.font.charSet, expected.charSet);
    }
};

QTEST_MAIN(TestFontDialog)
#include "tst_fontdialog.moc"
