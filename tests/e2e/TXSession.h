#pragma once

#include "TDesktop.h"

#include <QFile>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>

// The screen of an Xvfb server, read straight from its memory-mapped frame buffer.
class TFramebuffer
{
public:
    bool open(const QString &path);
    int width() const { return FWidth; }
    int height() const { return FHeight; }
    // 0xRRGGBB at (x, y) of the screen.
    std::uint32_t pixel(int x, int y) const;
    // How many pixels of the rectangle differ from the colour.
    int countOtherThan(const QRect &rect, std::uint32_t rgb) const;
    // How many pixels of the rectangle have exactly that colour.
    int countOf(const QRect &rect, std::uint32_t rgb) const;
    // How many dark pixels (a word's black glyphs on a light background) there are
    // among every second pixel of every second row of the rectangle; quick enough
    // to watch a word come and go.
    int darkPixels(const QRect &rect) const;

private:
    QFile FFile;
    const uchar *FData = nullptr;
    int FWidth = 0;
    int FHeight = 0;
    qint64 FPixelOffset = 0;
    int FBytesPerLine = 0;
    int FBytesPerPixel = 4;
    std::uint32_t FRedMask = 0, FGreenMask = 0, FBlueMask = 0;
};

// A private X server for one test, with a frame buffer the test can read; the
// program runs on it as a plain X client.
class TXSession : public TDesktop
{
public:
    TXSession() = default;
    ~TXSession() override;
    TXSession(const TXSession &) = delete;
    TXSession &operator=(const TXSession &) = delete;

    // extraArguments go to Xvfb, e.g. {"-extension", "Present"} to leave one out.
    bool start(int width = 1280, int height = 1024, const QStringList &extraArguments = {});
    // The server's process, for holding it up (SIGSTOP) as a busy or stuck server would be.
    qint64 serverProcessId() const { return FServer.processId(); }
    QString display() const { return FDisplay; }
    QProcessEnvironment environment() const;
    const TFramebuffer &framebuffer() const { return FFramebuffer; }

    // Runs xdotool on this display; its standard output, trimmed.
    QString xdotool(const QStringList &arguments, int timeoutMs = 15000, bool *ok = nullptr) const;
    // Waits for a visible window with exactly this title; its id, or empty.
    QString waitForWindow(const QString &title, int timeoutMs = 20000) const override;
    // Position and size of a window on the screen.
    QRect windowGeometry(const QString &windowId) const override;
    void focus(const QString &windowId) const override;
    const TXSession &screen() const override { return *this; }
    QProcessEnvironment programEnvironment() const override { return environment(); }

private:
    QTemporaryDir FFolder;
    QProcess FServer;
    QString FDisplay;
    TFramebuffer FFramebuffer;
};

// The built executable, copied into a folder of its own, so that its settings
// file and word lists never touch another run's.
class TApplicationUnderTest
{
public:
    explicit TApplicationUnderTest(const QString &executable);
    ~TApplicationUnderTest();

    QString folder() const { return FFolder.path(); }
    QString settingsPath() const;
    // Writes the settings file the program reads at its start.
    bool writeSettings(const QByteArray &content) const;
    // Runs the program as this user (named by login) instead of as the test's own:
    // its folder becomes the user's, and so do its home and runtime folders.
    void runAs(const QString &user) { FUser = user; }
    // A variable added to the environment the program starts with.
    void setEnvironmentVariable(const QString &name, const QString &value);
    // Starts the program on the desktop, as the user it requires.
    bool start(const TDesktop &desktop);
    bool start(QProcessEnvironment environment);
    qint64 processId() const { return FProcess.processId(); }
    bool waitForExit(int timeoutMs);
    bool isRunning() const { return FProcess.state() == QProcess::Running; }
    int exitCode() const { return FProcess.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return FProcess.exitStatus(); }
    QByteArray output() { return FProcess.readAllStandardError(); }

private:
    bool handOverTo(uint uid, uint gid) const;

    QTemporaryDir FFolder;
    QString FExecutable;
    QProcess FProcess;
    QString FUser;
    QProcessEnvironment FExtraEnvironment;
};

// Makes the process run as this user (a login name) from its start: its groups,
// group and user id are set between fork and exec. False if there is no such user.
bool runProcessAs(QProcess &process, const QString &user);
// The user and group ids of a login name; false if there is no such user.
bool accountIds(const QString &user, uint &uid, uint &gid);
