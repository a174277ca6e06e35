/*
 * Builds a configured save dialog but does not show it; a given parent owns it.
 */
#include "widgets/SaveFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

QFileDialog *makeSaveFileDialog(QWidget *parent, const QString &title, const QString &nameFilter,
                                const QString &suffix, const QString &suggestedName)
{
    auto *dialog = new QFileDialog(parent);
    dialog->setObjectName(QStringLiteral("dlgSave"));
    dialog->setWindowTitle(title);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(nameFilter);
    // Added to a name typed without a suffix: "bild" with "png" becomes "bild.png".
    dialog->setDefaultSuffix(suffix);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    dialog->setDirectory(QFileInfo(documents).isDir() ? documents : QDir::homePath());
    // Comes after setDirectory(), so that a plain name is suggested in that folder.
    dialog->selectFile(suggestedName);
    return dialog;
}
