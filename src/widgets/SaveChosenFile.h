#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class QFileDialog;
class QWidget;
class TPrompter;

// Asks through the prompter where to save, then makes the bytes and writes them
// there whole or not at all. A failure gets an error message with the caption:
// "<subject> kann nicht als „path“ gespeichert werden. <reason>"; bytes that
// could not be made (nothing) are reported with failedReason. The path, once the
// file is written there.
std::optional<QString> saveChosenFile(TPrompter &prompter, QWidget *parent, QFileDialog &dialog,
                                      const QString &caption, const QString &subject,
                                      const std::function<std::optional<QByteArray>()> &makeBytes,
                                      const QString &failedReason = {});

// The widget as it is drawn now, as PNG bytes; nothing when it cannot be encoded.
std::optional<QByteArray> widgetPng(QWidget &widget);

// "Bild speichern…": the widget as a PNG file, through the prompter's save
// dialog; subject names the picture in a message ("Das Bild der Auswertung").
void saveWidgetImage(TPrompter &prompter, QWidget *parent, QFileDialog &dialog, QWidget &widget,
                     const QString &subject);
