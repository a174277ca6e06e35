/*
 * Records each request in shown and answers it at once from the front of the queue for its kind.
 * Answers are used up as they are taken, so a test queues them in order before the command that
 * asks.
 */
#include "TScriptedPrompter.h"

#include <QFileDialog>

void TScriptedPrompter::showMessage(QWidget *, Icon icon, const QString &caption,
                                    const QString &text)
{
    shown.append({QStringLiteral("message"), icon, caption, text});
    // Runs after the entry is recorded, so the callback already finds it in shown.
    if (onMessage)
        onMessage();
}

bool TScriptedPrompter::askYesNo(QWidget *, const QString &caption, const QString &text, Answer)
{
    shown.append({QStringLiteral("question"), Icon::Confirmation, caption, text});
    // The caller's default answer is ignored: an empty queue means no even where the default is
    // yes.
    return answers.isEmpty() ? false : answers.takeFirst();
}

std::optional<QString> TScriptedPrompter::chooseFile(QFileDialog &dialog)
{
    lastDialogTitle = dialog.windowTitle();
    shown.append({QStringLiteral("file"), Icon::Information, dialog.windowTitle(), QString()});
    // A queued nullopt cancels this one dialog and leaves the later entries for the next.
    return chosenFiles.isEmpty() ? std::nullopt : chosenFiles.takeFirst();
}

bool TScriptedPrompter::reportError(QWidget *, const QString &message)
{
    shown.append({QStringLiteral("error"), Icon::Error, QString(), message});
    return errorAnswers.isEmpty() ? true : errorAnswers.takeFirst();
}

std::optional<QString> TScriptedPrompter::askText(QWidget *, const QString &caption,
                                                  const QString &label, const QString &, Echo echo)
{
    lastEcho = echo;
    shown.append({QStringLiteral("text"), Icon::Confirmation, caption, label});
    return texts.isEmpty() ? std::nullopt : texts.takeFirst();
}

int TScriptedPrompter::count(const QString &kind) const
{
    int result = 0;
    for (const Shown &entry : shown)
        result += entry.kind == kind ? 1 : 0;
    return result;
}
