#include "frmMain/TMainForm.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char *argv[])
{
    // On a Wayland desktop the program runs as an X client of Xwayland, where both
    // timings work: only X lets it hand frames over for a given refresh. A
    // platform the user chose stays.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    // Windows are designed in device-independent pixels; Qt scales them to the
    // screen's pixel density.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvenau"));
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    QApplication::setApplicationVersion(QStringLiteral(TARVENAU_VERSION));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/tarvenau.png")));
    QGuiApplication::setDesktopFileName(QStringLiteral("tarvenau"));

    // Qt's own dialogs inside ours (the font and colour choosers, the file
    // dialog) speak German like the rest of the program.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);

    auto *mainForm = new TMainForm;
    if (mainForm->endRequested()) {
        // The user ended the program after an error while it was starting.
        delete mainForm;
        return 1;
    }
    mainForm->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(mainForm, &TMainForm::endProgramRequested, &application,
                     [] { QCoreApplication::exit(1); });
    mainForm->show();
    return application.exec();
}
