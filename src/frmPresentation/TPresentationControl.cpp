/*
 * Holds the presentation settings and passes them to the drawing surface as a word style. Values
 * from the file and from the dialog both go through setSettings, so limiting them and restyling
 * the surface happen in one place.
 */
#include "frmPresentation/TPresentationControl.h"

#include "core/PresentationIni.h"
#include "flash/TDrawingSurface.h"
#include "frmPresentation/TPresentationForm.h"

#include <QAction>
#include <QMenu>

// The window becomes the QObject parent and deletes this object. The surface is kept by reference
// and must exist as long as settings can change.
TPresentationControl::TPresentationControl(QMenu &settingsMenu, TDrawingSurface &surface,
                                           QWidget &window,
                                           std::function<int(QDialog &)> execDialog)
    : QObject(&window), FSurface(surface), FWindow(window), FExecDialog(std::move(execDialog))
{
    mnuPresentation = settingsMenu.addAction(QStringLiteral("Darbietung…"));
    mnuPresentation->setObjectName(QStringLiteral("mnuPresentation"));
    connect(mnuPresentation, &QAction::triggered, this,
            &TPresentationControl::mnuPresentationClick);
    // Gives the surface a style from the default settings, even before load() is called.
    setSettings(FSettings);
}

void TPresentationControl::setSettings(const TPresentationSettings &settings)
{
    FSettings = presentation::clamped(settings);
    FSurface.setWordStyle(TPresentationForm::wordStyle(FSettings));
}

void TPresentationControl::load(const TIniFile &ini, const QString &section)
{
    setSettings(presentation::readSettings(ini, section));
}

void TPresentationControl::save(TIniFile &ini, const QString &section) const
{
    presentation::writeSettings(ini, section, FSettings);
}

void TPresentationControl::mnuPresentationClick()
{
    // The dialog works on its own copy, so cancelling leaves the settings and the surface
    // untouched.
    TPresentationForm dialog(FSettings, FSurface, &FWindow);
    // The colour choosers opened from the dialog are run by the same function as the dialog
    // itself.
    dialog.setColorExecHook(FExecDialog);
    const int result = FExecDialog ? FExecDialog(dialog) : dialog.exec();
    if (result == QDialog::Accepted)
        setSettings(dialog.settings());
}
