/*
 * Saves generated bytes, here mostly a widget's picture, to a file the user picks.
 * saveWidgetImage() hands widgetPng() as the producer to saveChosenFile(), which asks for the
 * path, runs the producer, writes the result and reports a failure.
 */
#include "widgets/SaveChosenFile.h"

#include "core/FileSave.h"
#include "widgets/TPrompter.h"

#include <QBuffer>
#include <QPixmap>
#include <QWidget>

std::optional<QString> saveChosenFile(TPrompter &prompter, QWidget *parent, QFileDialog &dialog,
                                      const QString &caption, const QString &subject,
                                      const std::function<std::optional<QByteArray>()> &makeBytes,
                                      const QString &failedReason)
{
    const std::optional<QString> path = prompter.chooseFile(dialog);
    if (!path)
        return std::nullopt;
    // Made only after a path was chosen, so cancelling costs no work and shows no message.
    const std::optional<QByteArray> bytes = makeBytes();
    // An empty reason means the file was written.
    const std::optional<QString> reason =
        bytes ? saveFileAtomically(*path, *bytes) : std::optional<QString>(failedReason);
    if (!reason)
        return path;
    // The three texts go into one arg() call, so a "%1" inside a path is not taken for a
    // placeholder.
    prompter.showMessage(parent, TPrompter::Icon::Error, caption,
                         QStringLiteral("%1 kann nicht als %2 gespeichert werden. %3\n\n"
                                        "Bitte einen anderen Ordner oder Dateinamen wählen.")
                             .arg(subject, quotedPath(*path), *reason));
    return std::nullopt;
}

std::optional<QByteArray> widgetPng(QWidget &widget)
{
    // Encoded in memory first, so that a failure leaves no half-written file.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !widget.grab().save(&buffer, "PNG"))
        return std::nullopt;
    return bytes;
}

void saveWidgetImage(TPrompter &prompter, QWidget *parent, QFileDialog &dialog, QWidget &widget,
                     const QString &subject)
{
    saveChosenFile(
        prompter, parent, dialog, QStringLiteral("Bild speichern"), subject,
        [&widget] { return widgetPng(widget); },
        QStringLiteral("Das Bild konnte nicht erzeugt werden."));
}
