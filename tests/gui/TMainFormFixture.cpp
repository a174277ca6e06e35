/*
 * Drives a main window through its own buttons and actions, with its files in a temporary folder
 * and its dialogs answered by the test. start() has to run before the helpers that reach into
 * form, because they use it and the children they find by object name without a check.
 */
#include "TMainFormFixture.h"

#include "core/StatusTexts.h"
#include "widgets/TIntegerSpinEdit.h"

#include <QDialog>
#include <QFile>
#include <QtTest>

TMainFormFixture::TMainFormFixture() = default;

std::unique_ptr<TMainForm> TMainFormFixture::createForm()
{
    TMainFormEnvironment environment;
    environment.settingsPath = folder.filePath(QStringLiteral("tarvenau.ini"));
    environment.prompter = &prompter;
    environment.execDialog = [this](QDialog &dialog) {
        // Looked up at each call, so a test can set or change dialogScript after the form exists.
        return dialogScript ? dialogScript(dialog) : int(QDialog::Rejected);
    };
    return std::make_unique<TMainForm>(environment);
}

void TMainFormFixture::start()
{
    form = createForm();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    form->setDisplayTimeMS(1);
}

QString TMainFormFixture::writeList(const QString &name, const QByteArray &content)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    return path;
}

QString TMainFormFixture::writeNumberedList(const QString &name, int count)
{
    // Lines end in CR LF, the last one too; a count of 0 gives an empty file.
    QByteArray content;
    for (int i = 1; i <= count; ++i)
        content += "Wort" + QByteArray::number(i) + "\r\n";
    return writeList(name, content);
}

void TMainFormFixture::load(const QString &path)
{
    // Queued first, because the open dialog takes its answer while the action runs.
    prompter.chosenFiles.append(path);
    trigger("mnuOpen");
}

void TMainFormFixture::click(const char *buttonName)
{
    button(buttonName)->click();
}

void TMainFormFixture::trigger(const char *actionName)
{
    action(actionName)->trigger();
}

// The dialog needs a TIntegerSpinEdit and a button named btnOk.
int TMainFormFixture::confirmValue(QDialog &dialog, int value)
{
    dialog.findChild<TIntegerSpinEdit *>()->setValue(value);
    dialog.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
    return dialog.result();
}

QPushButton *TMainFormFixture::button(const char *name) const
{
    return form->findChild<QPushButton *>(QLatin1String(name));
}

QAction *TMainFormFixture::action(const char *name) const
{
    return form->findChild<QAction *>(QLatin1String(name));
}

QString TMainFormFixture::position() const
{
    return form->statusText(status::kPositionPanel);
}
