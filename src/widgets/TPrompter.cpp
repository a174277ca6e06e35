/*
 * Builds each dialog on the stack, runs it modally and turns the outcome into a plain value: a
 * bool for two-button boxes, an optional for choices that can be cancelled. The file dialog is the
 * exception: the caller owns it, and it outlives the call. Nothing is kept between calls, and
 * acting on an answer is left to the caller.
 */
#include "widgets/TPrompter.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace {

QMessageBox::Icon messageBoxIcon(TPrompter::Icon icon)
{
    switch (icon) {
    case TPrompter::Icon::Error:
        return QMessageBox::Critical;
    case TPrompter::Icon::Information:
        return QMessageBox::Information;
    case TPrompter::Icon::Warning:
        return QMessageBox::Warning;
    case TPrompter::Icon::Confirmation:
        return QMessageBox::Question;
    }
    // The switch has no default, so a compiler that checks enum switches can report a missing
    // enumerator. Only a value outside the enum gets here.
    return QMessageBox::NoIcon;
}

} // namespace

void TWidgetPrompter::showMessage(QWidget *parent, Icon icon, const QString &caption,
                                  const QString &text)
{
    QMessageBox box(messageBoxIcon(icon), caption, text, QMessageBox::NoButton, parent);
    // Left to itself, Qt guesses the format, and text that looks like markup would be rendered
    // instead of shown literally.
    box.setTextFormat(Qt::PlainText);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
}

bool TWidgetPrompter::askYesNo(QWidget *parent, const QString &caption, const QString &text,
                               Answer defaultAnswer)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    QPushButton *yes = box.addButton(QStringLiteral("Ja"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("Nein"), QMessageBox::NoRole);
    box.setDefaultButton(defaultAnswer == Answer::Yes ? yes : no);
    // Escape and closing the box count as "Nein" even when "Ja" is the default, so only Return
    // follows defaultAnswer.
    box.setEscapeButton(no);
    box.exec();
    // For buttons added with a role, the result of exec() is no standard button code, so the
    // clicked button itself is compared.
    return box.clickedButton() == yes;
}

std::optional<QString> TWidgetPrompter::chooseFile(QFileDialog &dialog)
{
    const int result = dialog.exec();
    // The dialog is kept for the next use; a completion list still open when the
    // file name was confirmed would otherwise stay on the screen.
    for (const QCompleter *completer : dialog.findChildren<QCompleter *>())
        if (completer->popup())
            completer->popup()->hide();
    // Acceptance alone is not enough: constFirst() below needs a list that is not empty. If
    // several files are selected, only the first is returned.
    if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

bool TWidgetPrompter::reportError(QWidget *parent, const QString &message)
{
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), message,
                    QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(QStringLiteral("Mit „Weiterarbeiten“ bleibt das Programm geöffnet; "
                                          "„Programm beenden“ beendet es sofort."));
    QPushButton *goOn = box.addButton(QStringLiteral("Weiterarbeiten"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("Programm beenden"), QMessageBox::DestructiveRole);
    box.setDefaultButton(goOn);
    // Return and Escape both lead to carrying on, so ending the program takes a deliberate choice
    // of the other button. That choice only yields false here; nothing is shut down in this
    // method.
    box.setEscapeButton(goOn);
    box.exec();
    return box.clickedButton() == goOn;
}

std::optional<QString> TWidgetPrompter::askText(QWidget *parent, const QString &caption,
                                                const QString &label, const QString &text,
                                                Echo echo)
{
    QInputDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("dlgAskText"));
    dialog.setWindowTitle(caption);
    dialog.setLabelText(label);
    dialog.setTextValue(text);
    dialog.setTextEchoMode(echo == Echo::Secret ? QLineEdit::Password : QLineEdit::Normal);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Abbrechen"));
    // Room for a name of a few dozen letters.
    dialog.resize(std::max(dialog.sizeHint().width(), 380), dialog.sizeHint().height());
    // Cancelling gives no value, while confirming an empty line gives an empty string, so callers
    // can tell the two apart.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}
