/*
 * Runs the display-time and count dialogs from the menu and checks the value stored, the status
 * line and the dialog's own lifetime. Instead of a modal loop the window calls a script set by the
 * test, which shows the dialog, sends real key and mouse events and returns the result. Control
 * therefore passes from the menu trigger into the script and back before the trigger returns, and
 * the checks follow it. One test leaves the script out and lets a watcher operate the truly modal
 * dialog.
 */
#include "TModalWatcher.h"
#include "TScriptedPrompter.h"
#include "core/StatusTexts.h"
#include "frmMain/TMainForm.h"
#include "widgets/TIntegerSpinEdit.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The two menu commands that run the numeric setting dialogs, with the modal run
// scripted: the dialog is shown, the script types and clicks, and its result goes
// back to the main window as exec() would return it.
class TestMainFormNumericSettings : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FFolder;
    TScriptedPrompter FPrompter;
    // Read when a dialog is run, not when the window is built, so a test may set it after
    // createForm(). It has to be set before the trigger: calling an empty std::function throws.
    std::function<int(QDialog &)> FScript;

    // With scripted false, execDialog stays unset and the window runs its dialogs itself.
    std::unique_ptr<TMainForm> createForm(bool scripted = true)
    {
        FPrompter = TScriptedPrompter();
        TMainFormEnvironment environment;
        environment.settingsPath = FFolder.filePath(QStringLiteral("tarvenau.ini"));
        environment.prompter = &FPrompter;
        if (scripted)
            environment.execDialog = [this](QDialog &dialog) {
                return FScript(dialog);
            };
        return std::make_unique<TMainForm>(environment);
    }

    // Any kind other than "speed" means the count command, so a misspelt kind in a data row
    // silently tests the count dialog.
    static QAction *menuEntry(TMainForm &form, const QString &kind)
    {
        return form.findChild<QAction *>(kind == QLatin1String("speed")
                                             ? QStringLiteral("mnuChangeDisplayTime")
                                             : QStringLiteral("mnuItemCount"));
    }

    static TIntegerSpinEdit *field(QDialog &dialog)
    {
        return dialog.findChild<TIntegerSpinEdit *>();
    }

    // Clears the field with a key press and types the text key by key, so the input passes through
    // the field's own handling, as a call to set the value would not.
    static void typeIntoField(QDialog &dialog, const QString &text)
    {
        auto *line = field(dialog)->findChild<QLineEdit *>();
        field(dialog)->setFocus();
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Delete);
        QTest::keyClicks(line, text);
    }

    static void clickButton(QDialog &dialog, const char *name)
    {
        QTest::mouseClick(dialog.findChild<QPushButton *>(QLatin1String(name)), Qt::LeftButton);
    }

private slots:
    void dialogRunFromMenu_data()
    {
        // "before" is the stored value, "shown" what the field displays on opening, "after" what
        // is stored at the end. An empty "typed" leaves the field as shown. The word in "way"
        // selects the steps of the script below.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint32>("before");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("shown");
        QTest::addColumn<qint32>("after");
        QTest::addColumn<QString>("positionPanel");

        // The display-time dialog leaves the status line alone.
        QTest::newRow("time ok") << "speed" << 250 << "ok"
                                 << "500" << 250 << 500 << "0 / 0";
        QTest::newRow("time ok by Enter") << "speed" << 250 << "enter"
                                          << "35" << 250 << 35 << "0 / 0";
        QTest::newRow("time cancel") << "speed" << 250 << "cancel"
                                     << "500" << 250 << 250 << "0 / 0";
        QTest::newRow("time escape") << "speed" << 250 << "escape"
                                     << "500" << 250 << 250 << "0 / 0";
        QTest::newRow("time window close") << "speed" << 250 << "close"
                                           << "500" << 250 << 250 << "0 / 0";
        // These rows first enter -1 and press OK, which has to bring one message and leave the
        // dialog open. Here 20000, the upper limit, is then typed and accepted.
        QTest::newRow("time ok after an error") << "speed" << 250 << "error, then ok"
                                                << "20000" << 250 << 20000 << "0 / 0";
        QTest::newRow("time error, then cancel") << "speed" << 250 << "error, then cancel"
                                                 << "" << 250 << 250 << "0 / 0";
        // A stored value outside the range is shown clamped; OK takes the shown value,
        // cancelling keeps the old one.
        QTest::newRow("time 10 ok") << "speed" << 10 << "ok"
                                    << "" << 35 << 35 << "0 / 0";
        QTest::newRow("time 10 cancel") << "speed" << 10 << "cancel"
                                        << "" << 35 << 10 << "0 / 0";
        QTest::newRow("time 30000 ok") << "speed" << 30000 << "ok"
                                       << "" << 20000 << 20000 << "0 / 0";
        // A stored -1 appears as the upper limit 20000, not as the lower one, although it is below
        // 35.
        QTest::newRow("time -1 ok") << "speed" << -1 << "ok"
                                    << "" << 20000 << 20000 << "0 / 0";
        QTest::newRow("time -1 escape") << "speed" << -1 << "escape"
                                        << "" << 20000 << -1 << "0 / 0";

        // The count dialog rewrites the position panel whatever its result.
        QTest::newRow("count ok") << "count" << 40 << "ok"
                                  << "60" << 40 << 60 << "0 / 60";
        QTest::newRow("count cancel") << "count" << 40 << "cancel"
                                      << "60" << 40 << 40 << "0 / 40";
        QTest::newRow("count escape") << "count" << 40 << "escape"
                                      << "60" << 40 << 40 << "0 / 40";
        QTest::newRow("count window close") << "count" << 40 << "close"
                                            << "60" << 40 << 40 << "0 / 40";
        QTest::newRow("count ok after an error") << "count" << 40 << "error, then ok"
                                                 << "100" << 40 << 100 << "0 / 100";
    }
    void dialogRunFromMenu()
    {
        QFETCH(QString, kind);
        QFETCH(qint32, before);
        QFETCH(QString, way);
        QFETCH(QString, typed);
        QFETCH(int, shown);
        QFETCH(qint32, after);
        QFETCH(QString, positionPanel);

        auto form = createForm();
        // Count rows have no such step: they rely on the window starting with 40, which the
        // comparison of the shown value confirms.
        if (kind == QLatin1String("speed"))
            form->setDisplayTimeMS(before);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(form->statusText(status::kPositionPanel), QStringLiteral("0 / 0"));

        int runs = 0;
        int shownInField = 0;
        // Turns null when the dialog is destroyed, which is how its end is checked after the
        // trigger.
        QPointer<QDialog> seen;
        FScript = [&](QDialog &dialog) {
            ++runs;
            seen = &dialog;
            dialog.show();
            dialog.activateWindow();
            // Key events need an active window. This warns instead of using QVERIFY, whose plain
            // return does not fit a lambda that returns a number.
            if (!QTest::qWaitForWindowActive(&dialog))
                qWarning("dialog did not become active");
            // Read before anything is typed, so it is the value the window handed to the dialog.
            shownInField = field(dialog)->value();
            if (way.startsWith(QLatin1String("error"))) {
                typeIntoField(dialog, QStringLiteral("-1"));
                clickButton(dialog, "btnOk");
                // OK must not have closed the dialog, so its visibility is tested before it is
                // cancelled. For "error, then ok" nothing is clicked here, and the steps below
                // finish the run.
                if (dialog.isVisible() && way.endsWith(QLatin1String("cancel")))
                    clickButton(dialog, "btnCancel");
            }
            if (!typed.isEmpty())
                typeIntoField(dialog, typed);
            // The test of the ending covers "ok" and "error, then ok". The other ways are compared
            // whole, so "error, then cancel" is not cancelled a second time.
            if (way.endsWith(QLatin1String("ok")))
                clickButton(dialog, "btnOk");
            else if (way == QLatin1String("enter"))
                QTest::keyClick(field(dialog)->findChild<QLineEdit *>(), Qt::Key_Return);
            else if (way == QLatin1String("escape"))
                QTest::keyClick(field(dialog)->findChild<QLineEdit *>(), Qt::Key_Escape);
            else if (way == QLatin1String("close"))
                dialog.close();
            else if (way == QLatin1String("cancel"))
                clickButton(dialog, "btnCancel");
            // Closing by the window's own button counts as rejected, like Cancel and Escape.
            return dialog.result();
        };
        menuEntry(*form, kind)->trigger();

        // Exactly one dialog per command; without this check, a command that opened none would
        // leave the other values at their starting state.
        QCOMPARE(runs, 1);
        QCOMPARE(shownInField, shown);
        const qint32 value =
            kind == QLatin1String("speed") ? form->displayTimeMS() : form->exerciseMaxCount();
        QCOMPARE(value, after);
        QCOMPARE(form->statusText(status::kPositionPanel), positionPanel);
        // An error row has to leave one recorded message, the others none.
        QCOMPARE(FPrompter.shown.size(), way.startsWith(QLatin1String("error")) ? 1 : 0);
        // The dialog does not outlive its menu command, and nothing else moved.
        QVERIFY(seen.isNull());
        QCOMPARE(form->currentIndex(), 0);
        QCOMPARE(form->limitAnswer(), -1);
    }

    void dialogCentredOnMainWindow_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("windowName");
        QTest::newRow("display time") << "speed"
                                      << "SpeedSettingForm";
        QTest::newRow("count") << "count"
                               << "ItemCountForm";
    }
    void dialogCentredOnMainWindow()
    {
        QFETCH(QString, kind);
        QFETCH(QString, windowName);
        auto form = createForm();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->move(40, 60);
        // The move may arrive late, and the dialog is centred on where the window is at the time,
        // so the test waits for the new position.
        QTRY_COMPARE(form->pos(), QPoint(40, 60));

        QString name;
        QPoint centre;
        QWidget *parent = nullptr;
        // Name, centre and parent are copied out here, because the dialog no longer exists once
        // the trigger has returned.
        FScript = [&](QDialog &dialog) {
            dialog.show();
            if (!QTest::qWaitForWindowExposed(&dialog))
                qWarning("dialog not exposed");
            name = dialog.objectName();
            centre = dialog.frameGeometry().center();
            parent = dialog.parentWidget();
            dialog.reject();
            return dialog.result();
        };
        menuEntry(*form, kind)->trigger();

        QCOMPARE(name, windowName);
        QCOMPARE(parent, form.get());
        // The frame is measured on both sides, title bar included, so the decoration does not
        // shift the comparison.
        const QPoint expected = form->frameGeometry().center();
        // The sum of both distances may be 2, which allows for one pixel of rounding across and
        // one down when sizes are odd.
        QVERIFY2((centre - expected).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("dialog centre %1,%2, main window centre %3,%4")
                                .arg(centre.x())
                                .arg(centre.y())
                                .arg(expected.x())
                                .arg(expected.y())));
    }

    // Without a script the dialog runs in its own modal loop.
    void unscriptedRunIsModal()
    {
        auto form = createForm(false);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        bool modal = false;
        // Set up before the trigger, which does not return until the dialog is closed; the watcher
        // acts from inside that nested loop.
        TModalWindowWatcher<QDialog> watcher([&](QDialog &dialog) {
            modal = dialog.isModal();
            typeIntoField(dialog, QStringLiteral("75"));
            clickButton(dialog, "btnOk");
        });
        menuEntry(*form, QStringLiteral("count"))->trigger();
        // Checked first, since without a dialog the values below would say little; the watcher
        // supplies the reason.
        QVERIFY2(watcher.handled(), qPrintable(watcher.failure()));
        QVERIFY(modal);
        QCOMPARE(form->exerciseMaxCount(), 75);
        QCOMPARE(form->statusText(status::kPositionPanel), QStringLiteral("0 / 75"));
        // No modal window may remain, or the main window would stay blocked.
        QVERIFY(!QApplication::activeModalWidget());
    }
};

QTEST_MAIN(TestMainFormNumericSettings)
#include "tst_mainform_numericsettings.moc"
