/*
 * Tests the colour dialog built around QColorDialog: translating 32-bit colour values to QColor
 * and back, what the chooser offers on opening, and what is stored after it is confirmed or
 * cancelled. Tests that open it set execHook, which receives the prepared chooser in place of a
 * user and returns the result code that execute() turns into true or false. The sixteen custom
 * colours are static state of QColorDialog, so hooks read and change them directly, and the tests
 * compare them with the object's customColors list. The application palette is replaced for the
 * whole run, which gives system colours known results.
 */
#include "widgets/TColorDialog.h"

#include <QApplication>
#include <QColorDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QtTest>

#include <array>

namespace {

// The built-in custom colours A to P as the chooser must show them.
const std::array<QColor, 16> kBuiltInSlots = {
    QColor(0, 0, 0),       QColor(128, 0, 0),   QColor(0, 128, 0),   QColor(128, 128, 0),
    QColor(0, 0, 128),     QColor(128, 0, 128), QColor(0, 128, 128), QColor(128, 128, 128),
    QColor(192, 192, 192), QColor(255, 0, 0),   QColor(0, 255, 0),   QColor(255, 255, 0),
    QColor(0, 0, 255),     QColor(255, 0, 255), QColor(0, 255, 255), QColor(255, 255, 255)};

// Returns a copy, so a snapshot taken before a run or inside a hook stays as it was when the
// shared slots change later.
std::array<QColor, 16> sharedCustomColors()
{
    std::array<QColor, 16> result;
    for (int slot = 0; slot < 16; ++slot)
        result[slot] = QColorDialog::customColor(slot);
    return result;
}

// Finds the button by its English label, so it depends on Qt's own texts being untranslated. A
// null result lets the caller fail its test instead of clicking nothing.
QPushButton *addCustomButton(QDialog &dialog)
{
    for (auto *button : dialog.findChildren<QPushButton *>()) {
        if (button->text().contains(QLatin1String("Custom")))
            return button;
    }
    return nullptr;
}

} // namespace

class TestColorDialog : public QObject
{
    Q_OBJECT

private:
    // Saved before the test palette is set, and put back by cleanupTestCase().
    QPalette FOriginalPalette;

    // Every role its own colour, so a wrong role cannot pass by accident.
    static QColor roleColor(QPalette::ColorRole role) { return QColor(10 * int(role), 77, 200); }

private slots:
    void initTestCase()
    {
        // Qt stores the shared custom colours for the user; keep that out of the home folder.
        QStandardPaths::setTestModeEnabled(true);
        FOriginalPalette = QGuiApplication::palette();
        QPalette palette;
        // setColor() without a colour group sets the active, inactive and disabled groups alike,
        // so the outcome does not depend on the group a lookup uses.
        for (int role = 0; role < QPalette::NColorRoles; ++role)
            palette.setColor(QPalette::ColorRole(role), roleColor(QPalette::ColorRole(role)));
        QGuiApplication::setPalette(palette);
    }
    void cleanupTestCase() { QGuiApplication::setPalette(FOriginalPalette); }

    // Red sits in the low byte, green in the second and blue in the third, the reverse of the
    // usual RRGGBB notation: 0x123456 is red 0x56, green 0x34 and blue 0x12.
    void plainValuesRoundTrip_data()
    {
        QTest::addColumn<uint>("value");
        QTest::addColumn<QColor>("color");
        QTest::newRow("black") << 0x000000u << QColor(0, 0, 0);
        QTest::newRow("red is the low byte") << 0x0000FFu << QColor(255, 0, 0);
        QTest::newRow("green") << 0x00FF00u << QColor(0, 255, 0);
        QTest::newRow("blue is the third byte") << 0xFF0000u << QColor(0, 0, 255);
        QTest::newRow("mixed") << 0x123456u << QColor(0x56, 0x34, 0x12);
        QTest::newRow("white") << 0xFFFFFFu << QColor(255, 255, 255);
    }
    void plainValuesRoundTrip()
    {
        QFETCH(uint, value);
        QFETCH(QColor, color);
        // Each direction is compared with a fixed expectation, because the round trip alone would
        // also succeed if both functions swapped red and blue.
        QCOMPARE(colorFromValue(value), color);
        QCOMPARE(colorValueFromQColor(color), std::uint32_t(value));
        QCOMPARE(colorValueFromQColor(colorFromValue(value)), std::uint32_t(value));
    }

    // Alpha has no place in the value: (1, 2, 3, 40) gives 0x030201 with a zero top byte. That
    // byte matters, since values with the top bit set stand for system colours.
    void qColorToValueIgnoresSpecAndAlpha()
    {
        QCOMPARE(colorValueFromQColor(QColor(255, 0, 0).toHsv()), 0x0000FFu);
        QCOMPARE(colorValueFromQColor(QColor(1, 2, 3, 40)), 0x030201u);
    }

    // The top bit marks a system colour and the low part is its index. Index 1 and the unknown
    // index 0xFF both end at the Window role, so a value without a role of its own still yields a
    // colour.
    void systemColorsFromPalette_data()
    {
        QTest::addColumn<uint>("value");
        QTest::addColumn<int>("role");
        QTest::newRow("clBtnFace") << uint(colors::clBtnFace) << int(QPalette::Button);
        QTest::newRow("window background") << 0x80000005u << int(QPalette::Base);
        QTest::newRow("window text") << 0x80000008u << int(QPalette::Text);
        QTest::newRow("highlight") << 0x8000000Du << int(QPalette::Highlight);
        QTest::newRow("highlighted text") << 0x8000000Eu << int(QPalette::HighlightedText);
        QTest::newRow("button shadow") << 0x80000010u << int(QPalette::Dark);
        QTest::newRow("button text") << 0x80000012u << int(QPalette::ButtonText);
        QTest::newRow("button highlight") << 0x80000014u << int(QPalette::Light);
        QTest::newRow("tool tip") << 0x80000018u << int(QPalette::ToolTipBase);
        QTest::newRow("desktop falls back to window") << 0x80000001u << int(QPalette::Window);
        QTest::newRow("unknown index falls back to window") << 0x800000FFu << int(QPalette::Window);
    }
    void systemColorsFromPalette()
    {
        QFETCH(uint, value);
        QFETCH(int, role);
        QCOMPARE(colorFromValue(value), roleColor(QPalette::ColorRole(role)));
    }

    // The list holds twenty entries, A to T, although the chooser has sixteen slots; Q to T have
    // no slot to appear in.
    void initialState()
    {
        const TColorDialog dialog;
        QCOMPARE(dialog.color, 0x8000000Fu);
        QCOMPARE(dialog.customColors.size(), 20);
        QCOMPARE(dialog.customColors.first(), QStringLiteral("ColorA=000000"));
        QCOMPARE(dialog.customColors.last(), QStringLiteral("ColorT=A4A0A0"));
    }

    void chooserShowsCurrentState_data()
    {
        QTest::addColumn<uint>("value");
        QTest::addColumn<QColor>("preselected");
        QTest::newRow("system colour resolved")
            << uint(colors::clBtnFace) << roleColor(QPalette::Button);
        QTest::newRow("plain colour") << 0x336699u << QColor(0x99, 0x66, 0x33);
    }
    void chooserShowsCurrentState()
    {
        QFETCH(uint, value);
        QFETCH(QColor, preselected);
        TColorDialog colorDialog;
        colorDialog.color = value;
        // The checks inside the hook would be skipped silently if execute() did not call it, so
        // the flag is verified afterwards.
        bool ran = false;
        colorDialog.execHook = [&](QDialog &dialog) {
            ran = true;
            auto &chooser = static_cast<QColorDialog &>(dialog);
            // QCOMPARE and QVERIFY leave the enclosing function with a plain return on failure,
            // which does not compile in a lambda returning int. The inner lambda returns nothing,
            // so a failed check ends there and the hook can still return its result.
            [&] {
                QCOMPARE(chooser.windowTitle(), QStringLiteral("Hintergrundfarbe auswählen"));
                QCOMPARE(chooser.currentColor(), preselected);
                // A native dialog would have no Qt child widgets, and addCustomButton() would find
                // nothing in it.
                QVERIFY(chooser.testOption(QColorDialog::DontUseNativeDialog));
                QCOMPARE(QColorDialog::customCount(), 16);
                for (int slot = 0; slot < 16; ++slot)
                    QCOMPARE(QColorDialog::customColor(slot), kBuiltInSlots[slot]);
            }();
            return int(QDialog::Rejected);
        };
        QVERIFY(!colorDialog.execute(nullptr));
        QVERIFY(ran);
    }

    void confirmOrCancel_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirmed") << true;
        QTest::newRow("cancelled") << false;
    }
    // Performs the same user actions with both endings. Cancelling must leave the colour and the
    // list as they were, even though the click has already changed a shared slot.
    void confirmOrCancel()
    {
        QFETCH(bool, confirm);
        TColorDialog colorDialog;
        const QStringList before = colorDialog.customColors;
        bool added = false;
        colorDialog.execHook = [&](QDialog &dialog) {
            auto &chooser = static_cast<QColorDialog &>(dialog);
            // The user picks a colour and adds it to the custom colours (first slot).
            chooser.setCurrentColor(QColor(0x12, 0x34, 0x56));
            QPushButton *add = addCustomButton(chooser);
            // A failed search cannot be reported with QVERIFY in a lambda returning int, so the
            // flag carries the outcome to the check after execute().
            if (add) {
                add->click();
                added = true;
            }
            if (confirm)
                chooser.accept();
            else
                chooser.reject();
            return chooser.result();
        };
        QCOMPARE(colorDialog.execute(nullptr), confirm);
        QVERIFY(added);
        if (!confirm) {
            QCOMPARE(colorDialog.color, colors::clBtnFace);
            QCOMPARE(colorDialog.customColors, before);
            return;
        }
        // Red 0x12 goes to the low byte, so (0x12, 0x34, 0x56) becomes 0x563412. List entries
        // write the same number as six hex digits.
        QCOMPARE(colorDialog.color, 0x563412u);
        QStringList expected = before;
        expected[0] = QStringLiteral("ColorA=563412");
        QCOMPARE(colorDialog.customColors, expected);
    }

    void customColorsOfferedAgainInSameObject()
    {
        TColorDialog colorDialog;
        std::array<QColor, 16> offered;
        colorDialog.execHook = [](QDialog &) {
            // What the chooser does when the user defines custom colours.
            QColorDialog::setCustomColor(3, QColor(1, 2, 3));
            QColorDialog::setCustomColor(15, QColor(200, 100, 50));
            return int(QDialog::Accepted);
        };
        QVERIFY(colorDialog.execute(nullptr));
        // Slot 3 is the fourth letter, D, and slot 15 is P. (200, 100, 50) is C8, 64, 32 in hex
        // and is written blue first, as 3264C8.
        QCOMPARE(colorDialog.customColors.at(3), QStringLiteral("ColorD=030201"));
        QCOMPARE(colorDialog.customColors.at(15), QStringLiteral("ColorP=3264C8"));

        colorDialog.execHook = [&](QDialog &) {
            offered = sharedCustomColors();
            return int(QDialog::Rejected);
        };
        QVERIFY(!colorDialog.execute(nullptr));
        std::array<QColor, 16> expected = kBuiltInSlots;
        expected[3] = QColor(1, 2, 3);
        expected[15] = QColor(200, 100, 50);
        QCOMPARE(offered, expected);

        // A new object, as at the next start, offers the built-in list again.
        TColorDialog fresh;
        // The copied hook still refers to the same array, so this run overwrites the snapshot of
        // the previous one.
        fresh.execHook = colorDialog.execHook;
        QVERIFY(!fresh.execute(nullptr));
        QCOMPARE(offered, kBuiltInSlots);
    }

    void entriesQToTKeptAndListOrderKept()
    {
        TColorDialog colorDialog;
        // A list in another order, with a lower-case name: the letter gives the slot.
        colorDialog.customColors = {QStringLiteral("ColorQ=010203"),
                                    QStringLiteral("colorb=0000FF"),
                                    QStringLiteral("ColorT=A4A0A0")};
        std::array<QColor, 16> offered;
        colorDialog.execHook = [&](QDialog &) {
            offered = sharedCustomColors();
            QColorDialog::setCustomColor(0, QColor(0, 0, 0x80));
            return int(QDialog::Accepted);
        };
        QVERIFY(colorDialog.execute(nullptr));
        QCOMPARE(offered[1], QColor(255, 0, 0));
        QCOMPARE(offered[0], QColor(Qt::white)); // no entry for A
        // Entries already in the list keep their places, and the name of B is written back with
        // capitals. The fifteen slot letters that had no entry are appended, starting with A and
        // ending with P, which gives 3 + 15 entries.
        QCOMPARE(colorDialog.customColors.at(0), QStringLiteral("ColorQ=010203"));
        QCOMPARE(colorDialog.customColors.at(1), QStringLiteral("ColorB=0000FF"));
        QCOMPARE(colorDialog.customColors.at(2), QStringLiteral("ColorT=A4A0A0"));
        QCOMPARE(colorDialog.customColors.at(3), QStringLiteral("ColorA=800000"));
        QCOMPARE(colorDialog.customColors.size(), 3 + 15);
        QCOMPARE(colorDialog.customColors.last(), QStringLiteral("ColorP=FFFFFF"));
    }

    void sharedCustomColorsGivenBack_data() { confirmOrCancel_data(); }
    // The slots belong to the whole process, so a run must leave them as it found them whichever
    // way it ends. Each slot has its own number as its red part, so colours restored to the wrong
    // slots are noticed too.
    void sharedCustomColorsGivenBack()
    {
        QFETCH(bool, confirm);
        for (int slot = 0; slot < 16; ++slot)
            QColorDialog::setCustomColor(slot, QColor(slot, 99, 99));
        const auto before = sharedCustomColors();
        TColorDialog colorDialog;
        colorDialog.execHook = [&](QDialog &) {
            QColorDialog::setCustomColor(7, QColor(7, 7, 7));
            return int(confirm ? QDialog::Accepted : QDialog::Rejected);
        };
        colorDialog.execute(nullptr);
        QCOMPARE(sharedCustomColors(), before);

        // The exception passes out through execute(), so the colours must also come back while the
        // stack unwinds. The return type is written out because a body that just throws would be
        // deduced as void.
        colorDialog.execHook = [](QDialog &) -> int {
            throw std::runtime_error("ended");
        };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, colorDialog.execute(nullptr));
        QCOMPARE(sharedCustomColors(), before);
    }
};

QTEST_MAIN(TestColorDialog)
#include "tst_colordialog.moc"
