#pragma once

#include "TDesktop.h"
#include "TXSession.h"

#include <QRect>
#include <QString>

#include <cstdint>

class TFlashProbe;
class TKeySender;

// One run of the real program, copied into a folder of its own with a settings
// file that loads a list of one word repeated and sets the display time. The
// word is large, bold and black on white, so a few pixels show whether it is on.
class TProgramRun
{
public:
    TProgramRun(const TDesktop &desktop, const QString &executable);
    ~TProgramRun();
    TProgramRun(const TProgramRun &) = delete;
    TProgramRun &operator=(const TProgramRun &) = delete;

    // Lines added to the settings file's [LastSettings] (each ending in "\r\n").
    void setExtraSettings(const QByteArray &lines) { FExtraSettings = lines; }
    // Runs the program as this user (empty: as the desktop requires, else as the
    // benchmark's own, root) with this address as its system bus; call before start().
    void runAs(const QString &user, const QString &systemBus);
    // Starts the program and gives its window the keyboard focus.
    bool start(int displayTimeMs, QString &error);
    // The nice value of the thread that shows the word (the main thread), 0 when
    // it cannot be read.
    int showingThreadNice() const;
    QRect geometry() const { return FGeometry; }
    // The part of the window the word is flashed on, above the buttons.
    QRect surface() const;
    // Opens the reader's view (F11) and waits until it covers that part of the
    // screen in the background colour (white) and has measured its refresh.
    bool openReaderView(const QRect &screen, QString &error);
    // Ends the program as a user does (Alt+F4); false if it did not end cleanly.
    bool close();
    qint64 processId() const { return FApplication.processId(); }
    // What the program wrote to its standard error; all of it once it has ended.
    QByteArray output() { return FApplication.output(); }

    static QString word() { return QStringLiteral("HAUS"); }

private:
    bool writeSettings(int displayTimeMs, QString &error);

    const TDesktop &FDesktop;
    TApplicationUnderTest FApplication;
    QByteArray FExtraSettings;
    QString FWindow;
    QRect FGeometry;
};

// Finds the probe's sample pixels from one long flash of the word (Alt and the
// key), in a run of the program of its own; false with the reason in error. With
// a reader's screen, the word is flashed in the reader's view there.
bool calibrateOnLongFlash(const TDesktop &desktop, const QString &program, TKeySender &keys,
                          std::uint8_t key, TFlashProbe &probe, QString &error,
                          const QRect &readerScreen = QRect());
