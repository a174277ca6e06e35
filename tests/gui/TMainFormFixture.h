#pragma once

#include "TScriptedPrompter.h"
#include "frmMain/TMainForm.h"

#include <QAction>
#include <QDialog>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// A main window on the offscreen platform with a scripted prompter, its settings
// file in a temporary folder, and helpers to write word lists and press buttons.
class TMainFormFixture
{
public:
    TMainFormFixture();

    QTemporaryDir folder;
    TScriptedPrompter prompter;
    std::unique_ptr<TMainForm> form;
    // Runs the settings dialogs instead of their modal loop; empty: rejected.
    std::function<int(QDialog &)> dialogScript;

    std::unique_ptr<TMainForm> createForm();
    // Creates the form, shows it and sets a short display time.
    void start();
    QString writeList(const QString &name, const QByteArray &content);
    // n words "Wort1" .. "Wortn", one per line.
    QString writeNumberedList(const QString &name, int count);
    // Chooses the file in the scripted open dialog.
    void load(const QString &path);
    void click(const char *buttonName);
    void trigger(const char *actionName);
    // Triggers the menu command and runs `use` on the window of that kind it
    // opens, while it is open; false when no such window opened.
    template <typename TForm>
    bool openWindow(const char *actionName, const std::function<void(TForm &)> &use)
    {
        bool opened = false;
        dialogScript = [&](QDialog &dialog) {
            auto *form = qobject_cast<TForm *>(&dialog);
            if (!form)
                return int(QDialog::Rejected);
            opened = true;
            dialog.show();
            use(*form);
            return int(QDialog::Accepted);
        };
        trigger(actionName);
        return opened;
    }
    // Sets a numeric setting dialog to the value and presses its OK; the dialog's result.
    static int confirmValue(QDialog &dialog, int value);
    QPushButton *button(const char *name) const;
    QAction *action(const char *name) const;
    QString position() const;
};
