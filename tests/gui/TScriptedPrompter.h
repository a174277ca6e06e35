#pragma once

#include "widgets/TPrompter.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Records every message, question and file choice of the main window and answers
// them from a script instead of showing dialogs.
class TScriptedPrompter : public TPrompter
{
public:
    struct Shown
    {
        QString kind; // "message", "question", "file", "error", "text"
        Icon icon = Icon::Information;
        QString caption;
        QString text;
    };

    QList<Shown> shown;
    QList<bool> answers;                       // for askYesNo, in order; empty: "Nein"
    QList<std::optional<QString>> chosenFiles; // for chooseFile, in order; empty: cancel
    QList<bool> errorAnswers;                  // for reportError; empty: go on
    QList<std::optional<QString>> texts;       // for askText, in order; empty: cancel
    std::function<void()> onMessage;           // runs while a message is "open"

    void showMessage(QWidget *parent, Icon icon, const QString &caption,
                     const QString &text) override;
    bool askYesNo(QWidget *parent, const QString &caption, const QString &text,
                  Answer defaultAnswer = Answer::Yes) override;
    std::optional<QString> chooseFile(QFileDialog &dialog) override;
    bool reportError(QWidget *parent, const QString &message) override;
    std::optional<QString> askText(QWidget *parent, const QString &caption, const QString &label,
                                   const QString &text, Echo echo = Echo::Normal) override;
    // The echo of the last text asked for.
    Echo lastEcho = Echo::Normal;

    // The file dialog's title when it was shown last.
    QString lastDialogTitle;

    int count(const QString &kind) const;
    void clear() { shown.clear(); }
};
