/*
 * Restores the main window's state from one section of an INI file and writes it back under the
 * same keys. Loading hands the values on to the places that use them: the font and colour dialogs,
 * the drawing surface, the window's geometry, the word list and the status bar. The reader
 * session, the presentation and the list criteria read and write keys of their own in the same
 * section. A key missing from the file falls back to a fixed default or to what the window already
 * holds. Key names and number formats must therefore stay matched between loading and saving.
 */
#include "frmMain/TMainForm.h"

#include "core/CommandError.h"
#include "core/IniFile.h"
#include "core/StatusTexts.h"
#include "core/WordListFile.h"
#include "flash/TDrawingSurface.h"
#include "flash/TFrameLock.h"
#include "frmHistory/TReaderSession.h"
#include "frmPresentation/TPresentationControl.h"
#include "frmReader/TReaderView.h"
#include "platform/Platform.h"
#include "ui_TMainForm.h"
#include "words/ListCriteriaIni.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Shared with the objects that handle their own keys, so a key name added here must not clash with
// theirs.
const QString kSection = QStringLiteral("LastSettings");

// Qt's state is a set of flags while the file keeps one number, so the first match wins. A window
// that is both minimized and maximized gives 1; one with none of the three flags gives 0.
std::int32_t windowStateNumber(Qt::WindowStates state)
{
    if (state & Qt::WindowMinimized)
        return 1;
    if (state & Qt::WindowFullScreen)
        return 3;
    if (state & Qt::WindowMaximized)
        return 2;
    return 0;
}

// Undoes windowStateNumber: 2 comes back as maximized and 3 as full screen, although the tests
// above ask for full screen first. Changing a number in one function needs the same change in the
// other.
Qt::WindowStates windowStateFromNumber(std::int32_t number)
{
    switch (number) {
    case 1:
        return Qt::WindowMinimized;
    case 2:
        return Qt::WindowMaximized;
    case 3:
        return Qt::WindowFullScreen;
    default: // 0, and anything a hand-edited file may hold
        return Qt::WindowNoState;
    }
}

} // namespace

void TMainForm::LoadSettings()
{
    // Optional because the object is built inside the try block but is needed until the end of the
    // method.
    std::optional<TIniFile> settings;
    try {
        settings.emplace(FSettingsPath);
    } catch (const TCommandError &error) {
        // Start with the defaults; the file is written anew at closing.
        reportError(error.message());
        // The handler must fill the optional too, since it is dereferenced right after.
        settings.emplace(QString());
    }
    const TIniFile &ini = *settings;

    FDisplayTimeMS = ini.readInteger(kSection, QStringLiteral("DisplayTimeMS"), 250);
    FExerciseMaxCount = ini.readInteger(kSection, QStringLiteral("ExerciseMaxCount"), 40);

    // A reference, so the values read go straight into the font dialog's own font, which is also
    // where SaveSettings takes them from.
    TWordFont &font = dlgFont.font;
    font.name = ini.readString(kSection, QStringLiteral("FontName"), font.name);
    // The mask keeps the character set within one byte: 256 in the file becomes 0, and -1 becomes
    // 255.
    font.charSet = ini.readInteger(kSection, QStringLiteral("FontCharSet"), font.charSet) & 0xFF;
    // The colour is unsigned but the file holds signed integers. The casts keep the bits, so
    // 0xFF000000 is written as -16777216 and comes back unchanged.
    font.color = static_cast<std::uint32_t>(ini.readInteger(kSection, QStringLiteral("FontColor"),
                                                            static_cast<std::int32_t>(font.color)));
    font.size = ini.readInteger(kSection, QStringLiteral("FontSize"), font.size);
    font.style = ini.readInteger(kSection, QStringLiteral("FontStyle"), font.style);
    ui->surface->setCanvasFont(TFontDialog::toQFont(font));
    ui->surface->setCanvasTextColor(colorFromValue(font.color));

    // The calls change one dimension at a time and pass the current value of the other, so a
    // missing key leaves that side of the window as it is.
    resize(width(), ini.readInteger(kSection, QStringLiteral("WindowHeight"), height()));
    resize(ini.readInteger(kSection, QStringLiteral("WindowWidth"), width()), height());
    move(x(), ini.readInteger(kSection, QStringLiteral("WindowTop"), y()));
    move(ini.readInteger(kSection, QStringLiteral("WindowLeft"), x()), y());
    // Applied after size and position, so that the stored geometry is in place before the window
    // is maximized or minimized.
    setWindowState(windowStateFromNumber(ini.readInteger(kSection, QStringLiteral("WindowState"),
                                                         windowStateNumber(windowState()))));

    dlgBackgroundColor.color = static_cast<std::uint32_t>(
        ini.readInteger(kSection, QStringLiteral("BckGColor"),
                        static_cast<std::int32_t>(dlgBackgroundColor.color)));
    ui->surface->setBrushColor(colorFromValue(dlgBackgroundColor.color));
    ui->surface->setWindowColor(colorFromValue(dlgBackgroundColor.color));

    // Emptied before the file is tried: if the path names no file or reading fails, the list stays
    // empty, in step with the total of 0 shown below.
    memFile.clear();
    FSortOrder = ini.readInteger(kSection, QStringLiteral("SortOrder"), 0);
    FSortAsc = ini.readBool(kSection, QStringLiteral("SortAsc"), true);
    // The path is kept even if the list cannot be loaded, so SaveSettings writes it again and a
    // list on an absent drive can be found at a later start.
    FWordListFile = ini.readString(kSection, QStringLiteral("WordList"), QString());

    // Stays false for a path without a file, which gives no message, and for a failed read, which
    // is reported. Both end in the same empty status line.
    bool listLoaded = false;
    if (platform::isExistingFile(FWordListFile)) {
        try {
            memFile.setText(readWordListFile(FWordListFile));
            listLoaded = true;
        } catch (const TCommandError &error) {
            reportError(error.message());
        }
    }
    if (listLoaded) {
        applyActiveOrdering();
        ui->stbMain->setPanelText(status::kPositionPanel,
                                  status::positionText(1, FExerciseMaxCount));
        ui->stbMain->setPanelText(status::kFileNamePanel, FWordListFile);
        ui->stbMain->setPanelText(status::kTotalPanel, status::totalText(memFile.count()));
    } else {
        ui->stbMain->setPanelText(status::kPositionPanel, status::noListPositionText());
        ui->stbMain->setPanelText(status::kFileNamePanel, QString());
        ui->stbMain->setPanelText(status::kTotalPanel, status::totalText(0));
    }
    UpdateSortMenuCaptions();
    // Reset whether or not a list was loaded, so index 0 may stand beside an empty list. Code that
    // fetches a word must look at memFile.count() first.
    FLimitAnswer = -1;
    FCurrentIndex = 0;

    // Kept after the sixteen keys, so that older files read and write as before.
    FFrameLock->setOn(ini.readBool(kSection, QStringLiteral("FrameLocked"), false));
    // The exercise's switches come after it.
    FExercise.setAdapting(ini.readBool(kSection, QStringLiteral("AdaptDisplayTime"), false));
    // Taken from the exercise and not from the file, so that the menu's check mark shows what the
    // exercise really uses.
    mnuAdaptDisplayTime->setChecked(FExercise.adapting());
    FAdvanceAfterMark = ini.readBool(kSection, QStringLiteral("AdvanceAfterMark"), false);
    FReaderView->setScreenName(ini.readString(kSection, QStringLiteral("ReaderScreen"), QString()));
    mnuAdvanceAfterMark->setChecked(FAdvanceAfterMark);
    updateExercisePanel();
    FReaderSession->loadSettings(ini, kSection);

    // How words are presented: its keys come last.
    FPresentation->load(ini, kSection);
    // The criteria of the last list made, after them.
    if (const std::optional<TListCriteria> criteria = readListCriteria(ini, kSection)) {
        // Without criteria in the file both members keep their values, and the flag then decides
        // in SaveSettings whether the criteria are written.
        FListCriteria = *criteria;
        FListCriteriaKept = true;
    }
    // The report's names, after them.
    FReaderSession->loadReportSettings(ini, kSection);
}

// Gathers the values from the objects that own them, such as the two dialogs, the frame lock and
// the exercise, so no separate copy has to be kept up to date.
void TMainForm::SaveSettings()
{
    TIniFile ini(FSettingsPath);
    ini.writeInteger(kSection, QStringLiteral("DisplayTimeMS"), FDisplayTimeMS);
    ini.writeInteger(kSection, QStringLiteral("ExerciseMaxCount"), FExerciseMaxCount);
    const TWordFont &font = dlgFont.font;
    ini.writeString(kSection, QStringLiteral("FontName"), font.name);
    ini.writeInteger(kSection, QStringLiteral("FontCharSet"), font.charSet & 0xFF);
    ini.writeInteger(kSection, QStringLiteral("FontColor"), static_cast<std::int32_t>(font.color));
    ini.writeInteger(kSection, QStringLiteral("FontSize"), font.size);
    ini.writeInteger(kSection, QStringLiteral("FontStyle"), font.style);
    ini.writeInteger(kSection, QStringLiteral("BckGColor"),
                     static_cast<std::int32_t>(dlgBackgroundColor.color));
    // Size without the window frame but position with it, which is how resize() and move() in
    // LoadSettings take them.
    ini.writeInteger(kSection, QStringLiteral("WindowHeight"), height());
    ini.writeInteger(kSection, QStringLiteral("WindowWidth"), width());
    ini.writeInteger(kSection, QStringLiteral("WindowTop"), y());
    ini.writeInteger(kSection, QStringLiteral("WindowLeft"), x());
    ini.writeInteger(kSection, QStringLiteral("WindowState"), windowStateNumber(windowState()));
    ini.writeString(kSection, QStringLiteral("WordList"), FWordListFile);
    ini.writeInteger(kSection, QStringLiteral("SortOrder"), FSortOrder);
    ini.writeBool(kSection, QStringLiteral("SortAsc"), FSortAsc);
    ini.writeBool(kSection, QStringLiteral("FrameLocked"), FFrameLock->isOn());
    ini.writeBool(kSection, QStringLiteral("AdaptDisplayTime"), FExercise.adapting());
    ini.writeBool(kSection, QStringLiteral("AdvanceAfterMark"), FAdvanceAfterMark);
    ini.writeString(kSection, QStringLiteral("ReaderScreen"), FReaderView->screenName());
    FReaderSession->saveSettings(ini, kSection);

    // How words are presented: its keys come last.
    FPresentation->save(ini, kSection);
    // A file that never had the lists' criteria does not get them until the
    // dialog is used.
    if (FListCriteriaKept)
        writeListCriteria(ini, kSection, FListCriteria);
    // The names the report remembers, after them.
    FReaderSession->saveReportSettings(ini, kSection);

    // The folder exists beside the executable; the per-user folder may not yet.
    QDir().mkpath(QFileInfo(FSettingsPath).absolutePath());
    // Comes after mkpath because a file cannot be created in a folder that does not exist.
    ini.save();
}
