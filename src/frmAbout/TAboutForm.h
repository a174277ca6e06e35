#pragma once

// The version window: the program's icon, its version information, the fixed
// release date, and the size and times of the executable file. Everything is
// read once, when the window is created; selecting a list item only shows one of
// the stored values.

#include "core/TVersionResource.h"

#include <QDateTime>
#include <QDialog>
#include <QLocale>
#include <QPointer>
#include <QString>
#include <QTimeZone>

#include <cstdint>
#include <memory>
#include <optional>

class TAnchorLayout;
class TVersionInfo;

namespace Ui {
class TAboutForm;
}

struct TAboutFormEnvironment
{
    // Regional settings for numbers and dates; empty: the system's.
    std::optional<QLocale> locale;
    // The zone file times are shown in; empty: the system's local time.
    std::optional<QTimeZone> timeZone;
    // The file whose size and times are shown; empty: the running executable.
    QString executablePath;
    // The version information; empty: the program's own.
    std::optional<TVersionResource> versionResource;
};

class TAboutForm : public QDialog
{
    Q_OBJECT

public:
    // The window is centred on mainWindow when shown; mainWindow does not own it.
    explicit TAboutForm(QWidget *mainWindow = nullptr, TAboutFormEnvironment environment = {});
    ~TAboutForm() override;

    // Creates the window without owner, shows it modally and frees it again, also
    // when showing it fails.
    static void execute(QWidget *mainWindow);

    // Read access for tests.
    QDateTime fileCreated() const { return FFileCreated; }
    QDateTime fileModified() const { return FFileModified; }
    QDateTime fileAccessed() const { return FFileAccessed; }
    std::uint64_t fileSize() const { return FFileSize; }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void FormCreate();
    void FormDestroy();
    void FormKeyUp(int key, Qt::KeyboardModifiers shift);
    void lbxElementsSelectionChange();
    void ReadFileData();

    void setUpAnchors();
    void centreOnMainWindow();
    // The selected item's index, -1 when none is selected.
    int itemIndex() const;
    QString itemValue(int index) const;
    QString versionValue(const char *key) const;

    std::unique_ptr<Ui::TAboutForm> ui;
    QPointer<QWidget> FMainWindow;
    TAboutFormEnvironment FEnvironment;
    QLocale FLocale;
    TAnchorLayout *FAnchors = nullptr;
    TAnchorLayout *FGroupAnchors = nullptr;
    bool FShownBefore = false;

    QDateTime FFileModified;
    QDateTime FFileCreated;
    QDateTime FFileAccessed;
    std::uint64_t FFileSize = 0;
    std::unique_ptr<TVersionInfo> FVersionInfo;
};
