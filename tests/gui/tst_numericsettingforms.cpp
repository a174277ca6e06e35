/*
 * Checks the two small dialogs that edit one number, the display time and the exercise count,
 * mostly with the same test code for both. The kind, "speed" or "count", selects the dialog in
 * createDialog(), and a TDialog then gives access to its field, buttons and value. The shared
 * FPrompter takes the place of the message box and records what would be shown; showDialog()
 * replaces it, so each dialog shown that way starts with an empty record. Limits take effect in
 * two places: setting the value clamps it, while a typed value is refused only when Ok is used.
 */
#include "TModalWatcher.h"
#include "TScriptedPrompter.h"
#include "frmItemCountEdit/TItemCountForm.h"
#include "frmSpeedEdit/TSpeedSettingForm.h"
#include "widgets/TIntegerSpinEdit.h"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <limits>
#include <memory>

namespace {

// Caption and texts are compared word for word, so the limits named here must match those the
// dialogs enforce: 35 to 20000 and 5 to 100.
const QString kErrorCaption = QStringLiteral("Wert außerhalb des Gültigkeitsbereiches");
const QString kSpeedErrorText =
    QStringLiteral("Der eingegebene Wert ist außerhalb des Gültigkeitsbereiches. Es können "
                   "lediglich Zeitintervalle zwischen 35 und 20.000ms dargestellt werden.");
const QString kCountErrorText =
    QStringLiteral("Der eingegebene Wert ist außerhalb des Gültigkeitsbereiches. Es können "
                   "lediglich Trainingsmengen zwischen 5 und 100 eingestellt werden.");

// One of the two dialogs, reached through what both have in common.
struct TDialog
{
    // Owns the dialog; the widget pointers below are children found inside it and become invalid
    // with it. In realErrorBox() it is null because the form lives on the stack, and value() and
    // setValue() must not be called then.
    std::unique_ptr<TNumericSettingForm> form;
    TIntegerSpinEdit *edit = nullptr;
    QLineEdit *line = nullptr;
    QPushButton *ok = nullptr;
    QPushButton *cancel = nullptr;
    // Name of the Qt property holding the value, "Interval" or "ItemCount"; it lets value() and
    // setValue() serve both dialogs without knowing their classes.
    const char *property = nullptr;

    std::uint32_t value() const { return form->property(property).value<quint32>(); }
    void setValue(std::uint32_t value) const
    {
        // setProperty() returns false for a property the class does not declare, so a renamed one
        // is noticed. On failure QVERIFY leaves only this function; the calling test goes on.
        QVERIFY(form->setProperty(property, QVariant::fromValue<quint32>(value)));
    }
};

// Builds the dialog without showing it; any kind other than "speed" gives the count dialog. The
// prompter is used later, when Ok refuses an entry, and so has to outlive the dialog.
TDialog createDialog(const QString &kind, TPrompter *prompter)
{
    TDialog dialog;
    QString editName;
    if (kind == QLatin1String("speed")) {
        dialog.form = std::make_unique<TSpeedSettingForm>(prompter);
        dialog.property = "Interval";
        editName = QStringLiteral("edtInterval");
    } else {
        dialog.form = std::make_unique<TItemCountForm>(prompter);
        dialog.property = "ItemCount";
        editName = QStringLiteral("edtItemCount");
    }
    dialog.edit = dialog.form->findChild<TIntegerSpinEdit *>(editName);
    // The text line is a child of the spin field. If the field is not found, line stays null;
    // windowAsDesigned() checks both, together with the buttons.
    dialog.line = dialog.edit ? dialog.edit->findChild<QLineEdit *>() : nullptr;
    dialog.ok = dialog.form->findChild<QPushButton *>(QStringLiteral("btnOk"));
    dialog.cancel = dialog.form->findChild<QPushButton *>(QStringLiteral("btnCancel"));
    return dialog;
}

// Replaces the field's text as a user would: select everything, type.
void typeIntoField(const TDialog &dialog, const QString &text)
{
    dialog.edit->setFocus();
    dialog.line->selectAll();
    // Delete empties the field first, so that an empty text really leaves it empty. The characters
    // then arrive as single keys, and the field accepts or drops each one as it would for a user.
    QTest::keyClick(dialog.line, Qt::Key_Delete);
    QTest::keyClicks(dialog.line, text);
}

} // namespace

class TestNumericSettingForms : public QObject
{
    Q_OBJECT

private:
    TScriptedPrompter FPrompter;

    // Shown and active, so that focus and selection are real.
    TDialog showDialog(const QString &kind, std::uint32_t value)
    {
        // A fresh prompter also drops the onMessage callback of an earlier row, which refers to
        // that row's local variables.
        FPrompter = TScriptedPrompter();
        TDialog dialog = createDialog(kind, &FPrompter);
        dialog.setValue(value);
        dialog.form->show();
        dialog.form->activateWindow();
        // This is only a warning, since QVERIFY returns without a value and cannot be used in a
        // function that returns a TDialog.
        if (!QTest::qWaitForWindowActive(dialog.form.get()))
            qWarning("dialog did not become active");
        return dialog;
    }

private slots:
    // Runs once before the first test, so all dialogs are created under this locale. Its point
    // groups thousands and its comma marks decimals, which is what rows in
    // fieldTakesOnlySignedIntegers_data() try.
    void initTestCase()
    {
        // German regional settings, whose separators the field must not let in.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

    void windowAsDesigned_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("windowName");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QRect>("editGeometry");
        QTest::addColumn<bool>("hasUnit");
        // Only the display time has a unit. Its field ends at 18 + 129 = 147 and leaves 7 pixels
        // before the unit at 154; the count field ends at 18 + 159 = 177, level with the right
        // edge of Abbrechen at 102 + 75.
        QTest::newRow("display time") << "speed"
                                      << "SpeedSettingForm"
                                      << "Anzeigedauer einstellen"
                                      << "Anzeigedauer" << QRect(18, 38, 129, 22) << true;
        QTest::newRow("count") << "count"
                               << "ItemCountForm"
                               << "Übungsanzahl einstellen"
                               << "Übungsanzahl" << QRect(18, 38, 159, 22) << false;
    }
    void windowAsDesigned()
    {
        QFETCH(QString, kind);
        QFETCH(QString, windowName);
        QFETCH(QString, caption);
        QFETCH(QString, label);
        QFETCH(QRect, editGeometry);
        QFETCH(bool, hasUnit);
        TDialog dialog = createDialog(kind, &FPrompter);
        QVERIFY(dialog.edit && dialog.line && dialog.ok && dialog.cancel);

        QCOMPARE(dialog.form->objectName(), windowName);
        QCOMPARE(dialog.form->windowTitle(), caption);
        QCOMPARE(dialog.form->size(), QSize(197, 113));
        // The frame stays resizable.
        QVERIFY(dialog.form->minimumSize() != dialog.form->maximumSize());

        auto *label1 = dialog.form->findChild<QLabel *>(QStringLiteral("Label1"));
        QVERIFY(label1);
        QCOMPARE(label1->text(), label);
        QCOMPARE(label1->pos(), QPoint(18, 22));
        auto *label2 = dialog.form->findChild<QLabel *>(QStringLiteral("Label2"));
        QCOMPARE(label2 != nullptr, hasUnit);
        if (label2) {
            QCOMPARE(label2->text(), QStringLiteral("ms"));
            QCOMPARE(label2->pos(), QPoint(154, 41));
            // The unit must not be cut off.
            QVERIFY(label2->width() >= label2->sizeHint().width());
        }

        QCOMPARE(dialog.edit->geometry(), editGeometry);
        QCOMPARE(dialog.edit->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        // The field itself takes the full int range. Were the narrower limits set here, the field
        // would correct or block a wrong entry on its own, and the range check behind Ok would not
        // get to see it.
        QCOMPARE(dialog.edit->minimum(), std::numeric_limits<int>::min());
        QCOMPARE(dialog.edit->maximum(), std::numeric_limits<int>::max());
        QCOMPARE(dialog.edit->singleStep(), 1);

        QCOMPARE(dialog.ok->text(), QStringLiteral("&Ok"));
        QCOMPARE(dialog.ok->geometry(), QRect(18, 76, 75, 25));
        // As the default button, Ok also reacts to Enter pressed in the field, which
        // okChecksRange() relies on.
        QVERIFY(dialog.ok->isDefault());
        QCOMPARE(dialog.cancel->text(), QStringLiteral("Abbrechen"));
        QCOMPARE(dialog.cancel->geometry(), QRect(102, 76, 75, 25));
        QVERIFY(!dialog.cancel->isDefault());
    }

    void tabMovesFromFieldToOkToCancel_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("display time") << "speed";
        QTest::newRow("count") << "count";
    }
    void tabMovesFromFieldToOkToCancel()
    {
        QFETCH(QString, kind);
        TDialog dialog = showDialog(kind, 50);
        QCOMPARE(QApplication::focusWidget(), dialog.edit);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dialog.ok);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dialog.cancel);
    }

    void setterClamps_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint32>("mainWindowValue");
        QTest::addColumn<quint32>("shown");
        QTest::newRow("time 10") << "speed" << 10 << 35u;
        QTest::newRow("time 0") << "speed" << 0 << 35u;
        QTest::newRow("time 35") << "speed" << 35 << 35u;
        QTest::newRow("time 36") << "speed" << 36 << 36u;
        QTest::newRow("time 250") << "speed" << 250 << 250u;
        QTest::newRow("time 19999") << "speed" << 19999 << 19999u;
        QTest::newRow("time 20000") << "speed" << 20000 << 20000u;
        QTest::newRow("time 30000") << "speed" << 30000 << 20000u;
        // A negative number ends at the upper limit, not the lower: -1 as 32 unsigned bits is
        // 4294967295, and the smallest int is 2147483648, both above 20000.
        QTest::newRow("time -1") << "speed" << -1 << 20000u;
        QTest::newRow("time min int") << "speed" << std::numeric_limits<qint32>::min() << 20000u;
        QTest::newRow("count 4") << "count" << 4 << 5u;
        QTest::newRow("count 0") << "count" << 0 << 5u;
        QTest::newRow("count 6") << "count" << 6 << 6u;
        QTest::newRow("count 99") << "count" << 99 << 99u;
        QTest::newRow("count 101") << "count" << 101 << 100u;
        QTest::newRow("count -1") << "count" << -1 << 100u;
    }
    void setterClamps()
    {
        QFETCH(QString, kind);
        QFETCH(qint32, mainWindowValue);
        QFETCH(quint32, shown);
        TDialog dialog = createDialog(kind, &FPrompter);
        // As the main window hands it over: the same 32 bits, unsigned.
        dialog.setValue(static_cast<std::uint32_t>(mainWindowValue));
        QCOMPARE(dialog.value(), shown);
        QCOMPARE(dialog.edit->value(), static_cast<int>(shown));
        QCOMPARE(dialog.line->text(), QString::number(shown));
    }

    void okChecksRange_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("accepted");
        struct Row
        {
            const char *tag, *kind, *typed, *how;
            bool accepted;
        };
        // The rows test each limit and its outside neighbour: 35 and 34, 20000 and 20001, 5 and 4,
        // 100 and 101. A value the setter would clamp, such as -250, has to be refused when typed.
        const Row rows[] = {
            {"time 35", "speed", "35", "click", true},
            {"time 20000", "speed", "20000", "click", true},
            {"time 20000 by Enter", "speed", "20000", "enter", true},
            {"time 20000 by Alt+O", "speed", "20000", "alt+o", true},
            {"time 34", "speed", "34", "click", false},
            {"time 20001", "speed", "20001", "click", false},
            {"time 20001 by Enter", "speed", "20001", "enter", false},
            {"time -250", "speed", "-250", "click", false},
            {"time min int", "speed", "-2147483648", "click", false},
            {"time max int", "speed", "2147483647", "click", false},
            {"count 5", "count", "5", "click", true},
            {"count +100", "count", "+100", "click", true},
            {"count 100 by Enter", "count", "100", "enter", true},
            {"count 4", "count", "4", "click", false},
            {"count 101", "count", "101", "click", false},
            {"count 101 by Alt+O", "count", "101", "alt+o", false},
            {"count -50", "count", "-50", "click", false},
            {"count -50 by Enter", "count", "-50", "enter", false},
            // Text that is no number reads as 0 and so never slips through unchecked.
            {"time empty", "speed", "", "click", false},
            {"count lone minus", "count", "-", "click", false},
            // Pressed without taking the focus (accessibility tools do that).
            {"count lone minus pressed", "count", "-", "press", false},
            {"time 500 pressed", "speed", "500", "press", true},
            {"count lone plus by Enter", "count", "+", "enter", false},
        };
        for (const Row &row : rows)
            QTest::newRow(row.tag) << row.kind << row.typed << row.how << row.accepted;
    }
    void okChecksRange()
    {
        QFETCH(QString, kind);
        QFETCH(QString, typed);
        QFETCH(QString, how);
        QFETCH(bool, accepted);
        const QString errorText =
            kind == QLatin1String("speed") ? kSpeedErrorText : kCountErrorText;
        // Both are valid starting values that no row types, so a changed value can be told from an
        // unchanged one.
        const std::uint32_t before = kind == QLatin1String("speed") ? 250 : 40;
        TDialog dialog = showDialog(kind, before);
        typeIntoField(dialog, typed);

        // What holds while the error box is open.
        QWidget *focusDuringBox = nullptr;
        QString textDuringBox;
        QString selectedDuringBox;
        // The prompter calls this while the message is up. The state is captured at that moment
        // because focus and selection must already be right when the message appears, not merely
        // after it.
        FPrompter.onMessage = [&] {
            focusDuringBox = QApplication::focusWidget();
            textDuringBox = dialog.line->text();
            selectedDuringBox = dialog.line->selectedText();
        };
        if (how == QLatin1String("enter")) {
            QTest::keyClick(dialog.line, Qt::Key_Return);
        } else if (how == QLatin1String("alt+o")) {
            // The mnemonic clicks with a short delay.
            QTest::keyClick(dialog.line, Qt::Key_O, Qt::AltModifier);
            QTRY_VERIFY(!FPrompter.shown.isEmpty() || !dialog.form->isVisible());
        } else if (how == QLatin1String("press")) {
            // click() leaves the focus in the field, so the dialog cannot count on a loss of focus
            // to have the typed text read.
            dialog.ok->click();
        } else {
            QTest::mouseClick(dialog.ok, Qt::LeftButton);
        }

        if (accepted) {
            QCOMPARE(FPrompter.shown.size(), 0);
            QCOMPARE(dialog.form->result(), int(QDialog::Accepted));
            QVERIFY(!dialog.form->isVisible());
            QCOMPARE(dialog.value(), static_cast<std::uint32_t>(typed.toInt()));
            return;
        }
        QCOMPARE(FPrompter.shown.size(), 1);
        QCOMPARE(FPrompter.shown[0].kind, QStringLiteral("message"));
        QCOMPARE(FPrompter.shown[0].icon, TPrompter::Icon::Error);
        QCOMPARE(FPrompter.shown[0].caption, kErrorCaption);
        QCOMPARE(FPrompter.shown[0].text, errorText);
        // 0 is also the value of Rejected; only together with the visible window does it show that
        // the dialog is still open.
        QCOMPARE(dialog.form->result(), 0);
        QVERIFY(dialog.form->isVisible());
        QCOMPARE(dialog.value(), before);
        // Even the rows with an empty entry or a lone sign need text here, as such an entry is
        // read as 0. Without this check an empty selection would equal an empty text, and the next
        // comparison would prove nothing.
        QVERIFY(!textDuringBox.isEmpty());
        QCOMPARE(selectedDuringBox, textDuringBox);
        for (QWidget *focus : {focusDuringBox, QApplication::focusWidget()})
            QCOMPARE(focus, dialog.edit);
        QCOMPARE(dialog.line->selectedText(), dialog.line->text());

        // The user corrects the entry and the same dialog accepts it.
        const QString valid = kind == QLatin1String("speed") ? "1000" : "60";
        typeIntoField(dialog, valid);
        QTest::mouseClick(dialog.ok, Qt::LeftButton);
        QCOMPARE(dialog.form->result(), int(QDialog::Accepted));
        QCOMPARE(dialog.value(), valid.toUInt());
        QCOMPARE(FPrompter.shown.size(), 1);
    }

    void cancelKeepsValue_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("way");
        for (const char *kind : {"speed", "count"}) {
            for (const char *way : {"button", "escape", "window close"}) {
                QTest::addRow("%s by %s", kind, way) << kind << way;
            }
        }
    }
    void cancelKeepsValue()
    {
        QFETCH(QString, kind);
        QFETCH(QString, way);
        // 50 and 70 are valid in both dialogs, so only the cancelling can explain that the value
        // stays 50.
        TDialog dialog = showDialog(kind, 50);
        // Even a valid new entry is dropped.
        typeIntoField(dialog, QStringLiteral("70"));
        if (way == QLatin1String("button"))
            QTest::mouseClick(dialog.cancel, Qt::LeftButton);
        else if (way == QLatin1String("escape"))
            QTest::keyClick(dialog.line, Qt::Key_Escape);
        else
            QVERIFY(dialog.form->close());
        QCOMPARE(dialog.form->result(), int(QDialog::Rejected));
        QVERIFY(!dialog.form->isVisible());
        QCOMPARE(dialog.value(), 50u);
        QCOMPARE(FPrompter.shown.size(), 0);
    }

    void fieldTakesOnlySignedIntegers_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("digits") << "1234"
                                << "1234" << 1234;
        QTest::newRow("minus") << "-17"
                               << "-17" << -17;
        QTest::newRow("plus") << "+17"
                              << "+17" << 17;
        // Characters that do not fit are dropped one by one while the rest goes in: 1.5 becomes
        // 15, and -+3 becomes -3.
        QTest::newRow("decimal point") << "1.5"
                                       << "15" << 15;
        QTest::newRow("decimal comma") << "1,5"
                                       << "15" << 15;
        QTest::newRow("German thousands") << "20.000"
                                          << "20000" << 20000;
        QTest::newRow("letters and blanks") << "1 2a"
                                            << "12" << 12;
        QTest::newRow("second sign") << "-+3"
                                     << "-3" << -3;
        QTest::newRow("largest") << "2147483647"
                                 << "2147483647" << std::numeric_limits<int>::max();
        // The last digit would take the number past 2147483647, so that key is refused and the
        // nine digits before it remain.
        QTest::newRow("beyond 32 bits") << "2147483648"
                                        << "214748364" << 214748364;
        QTest::newRow("smallest") << "-2147483648"
                                  << "-2147483648" << std::numeric_limits<int>::min();
    }
    void fieldTakesOnlySignedIntegers()
    {
        QFETCH(QString, typed);
        QFETCH(QString, text);
        QFETCH(int, value);
        TDialog dialog = createDialog(QStringLiteral("speed"), &FPrompter);
        typeIntoField(dialog, typed);
        QCOMPARE(dialog.line->text(), text);
        // interpretText() makes the field read its text as a number and write it back in plain
        // form: for the row "plus" the value is 17, and the text changes from +17 to 17.
        dialog.edit->interpretText();
        QCOMPARE(dialog.edit->value(), value);
        QCOMPARE(dialog.line->text(), QString::number(value));
    }

    // A paste is taken or refused as a whole, unlike typing: 1.000 over the selected 40 leaves 40
    // instead of losing just its point. -75 goes in although it is outside 5 to 100, because the
    // range is checked only with Ok. The test overwrites the clipboard.
    void pastingSeparatorsIsRefused()
    {
        TDialog dialog = createDialog(QStringLiteral("count"), &FPrompter);
        dialog.setValue(40);
        QApplication::clipboard()->setText(QStringLiteral("1.000"));
        dialog.line->selectAll();
        dialog.line->paste();
        QCOMPARE(dialog.line->text(), QStringLiteral("40"));
        QApplication::clipboard()->setText(QStringLiteral("-75"));
        dialog.line->selectAll();
        dialog.line->paste();
        QCOMPARE(dialog.line->text(), QStringLiteral("-75"));
    }

    // Without a prompter the dialog shows a real message box; once it is closed the
    // field still has the focus and its whole text selected.
    void realErrorBox()
    {
        TSpeedSettingForm form;
        form.setInterval(250);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto *edit = form.findChild<TIntegerSpinEdit *>(QStringLiteral("edtInterval"));
        auto *line = edit->findChild<QLineEdit *>();
        TDialog dialog{nullptr, edit, line, nullptr, nullptr, nullptr};
        typeIntoField(dialog, QStringLiteral("20001"));

        QString caption;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        int buttons = 0;
        // The watcher has to exist before the click, because the click returns only after the box
        // is closed. Its callback copies what the box shows and then closes it with Return; the
        // copies are compared once the box is gone.
        TModalWindowWatcher<QMessageBox> watcher([&](QMessageBox &box) {
            caption = box.windowTitle();
            text = box.text();
            icon = box.icon();
            buttons = box.buttons().size();
            QTest::keyClick(&box, Qt::Key_Return);
        });
        QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
        QVERIFY2(watcher.handled(), qPrintable(watcher.failure()));

        QCOMPARE(caption, kErrorCaption);
        QCOMPARE(text, kSpeedErrorText);
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(buttons, 1);
        QVERIFY(form.isVisible());
        QCOMPARE(form.result(), 0);
        // The focus goes back to the field when the dialog is active again.
        QCOMPARE(form.focusWidget(), edit);
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(QApplication::focusWidget(), edit);
        QCOMPARE(line->text(), QStringLiteral("20001"));
        QCOMPARE(line->selectedText(), line->text());
    }
};

QTEST_MAIN(TestNumericSettingForms)
#include "tst_numericsettingforms.moc"
