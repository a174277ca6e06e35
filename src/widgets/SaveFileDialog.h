#pragma once

#include <QString>

class QFileDialog;
class QWidget;

// A dialog that asks where to save a file of one kind, starting in the user's
// documents folder (or the home folder where there is none, rather than the
// current folder) with a suggested name; shown through the prompter.
QFileDialog *makeSaveFileDialog(QWidget *parent, const QString &title, const QString &nameFilter,
                                const QString &suffix, const QString &suggestedName);
