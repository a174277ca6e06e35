#pragma once

#include "core/Presentation.h"

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QDialog;
class QMenu;
class QWidget;
class TDrawingSurface;
class TIniFile;

// The presentation settings of the main window: the menu item
// "Darbietung…" with its dialog, the settings file's keys, and the style the
// surface draws words in (the reader's window takes it from there).
class TPresentationControl : public QObject
{
    Q_OBJECT

public:
    // execDialog runs the dialog and its colour choosers; empty: QDialog::exec().
    TPresentationControl(QMenu &settingsMenu, TDrawingSurface &surface, QWidget &window,
                         std::function<int(QDialog &)> execDialog);

    const TPresentationSettings &settings() const { return FSettings; }
    void setSettings(const TPresentationSettings &settings);
    QAction *action() const { return mnuPresentation; }

    void load(const TIniFile &ini, const QString &section);
    void save(TIniFile &ini, const QString &section) const;

private:
    void mnuPresentationClick();

    TDrawingSurface &FSurface;
    QWidget &FWindow;
    std::function<int(QDialog &)> FExecDialog;
    QAction *mnuPresentation = nullptr;
    TPresentationSettings FSettings;
};
