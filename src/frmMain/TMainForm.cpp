#include "frmMain/TMainForm.h"

#include "core/CommandError.h"
#include "core/SettingsLocation.h"
#include "core/StatusTexts.h"
#include "core/WordListLocation.h"
#include "flash/TFlashPlace.h"
#include "flash/TFrameLock.h"
#include "frmHistory/TReaderSession.h"
#include "frmPresentation/TPresentationControl.h"
#include "frmReader/TReaderView.h"
#include "platform/Display.h"
#include "platform/Platform.h"
#include "ui_TMainForm.h"
#include "widgets/TAnchorLayout.h"
#include "widgets/TPrompter.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenuBar>
#include <QProxyStyle>
#include <QScreen>
#include <QTimer>
#include <QWindow>

TMainForm *MainForm = nullptr;
std::int64_t CounterFrequency = 0;

namespace {

// The designed height of the menu bar; the window's height counts it in.
constexpr int kMenuBarHeight = 20;

// A separator in the menu bar moves the menus after it to the right end.
class TRightAlignedHelpStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == QStyle::SH_DrawMenuBarSeparator)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

TMainForm::TMainForm(TMainFormEnvironment environment, QWidget *parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TMainForm>())
{
    MainForm = this;
    FPrompter = environment.prompter;
    if (!FPrompter) {
        FOwnPrompter = std::make_unique<TWidgetPrompter>();
        FPrompter = FOwnPrompter.get();
    }
    FCounter = environment.counter ? environment.counter : &platform::performanceCounter;
    FSettingsPath = environment.settingsPath.isEmpty()
                        ? resolveSettingsPath(platform::executablePath())
                        : environment.settingsPath;
    FExecDialog = environment.execDialog;
    dlgFont.execHook = FExecDialog;
    dlgBackgroundColor.execHook = FExecDialog;

    ui->setupUi(this);
    ui->mnuF1Splitter->setSeparator(true);
    ui->mnuSplitterWL1->setSeparator(true);
    addFlashRecordMenuItem();
    addManualMenuItem();

    dlgList = new QFileDialog(this);
    dlgList->setObjectName(QStringLiteral("dlgList"));
    dlgList->setWindowTitle(QStringLiteral("Vorhandene Wortliste öffnen"));
    dlgList->setDefaultSuffix(QStringLiteral("txt"));
    dlgList->setNameFilter(QStringLiteral("Textdateien (*.txt)"));
    dlgList->setDirectory(QStringLiteral("./Wortlisten"));
    dlgList->setAcceptMode(QFileDialog::AcceptOpen);
    dlgList->setFileMode(QFileDialog::ExistingFile);
    dlgList->setViewMode(QFileDialog::Detail);
    dlgList->setOption(QFileDialog::DontUseNativeDialog);
    dlgList->setSizeGripEnabled(true);

    FAnchors = new TAnchorLayout(ui->surface);
    FAnchors->add(ui->btnPrev, TAnchorLayout::Left | TAnchorLayout::Bottom);
    FAnchors->add(ui->btnDisplay,
                  TAnchorLayout::Left | TAnchorLayout::Right | TAnchorLayout::Bottom);
    FAnchors->add(ui->btnNext, TAnchorLayout::Right | TAnchorLayout::Bottom);
    FAnchors->add(ui->stbMain, TAnchorLayout::Left | TAnchorLayout::Right | TAnchorLayout::Bottom);

    FMainPlace = new TFlashPlace(*ui->surface, *this);
    FFrameLock = new TFrameLock(*ui->mnuDisplaySettings, FMainPlace->refreshPeriod(),
                                [this] { return FDisplayTimeMS; });
    createExerciseMenu();
    FReaderView = new TReaderView(*this, *mnuExercise, *FMainPlace);
    FPresentation =
        new TPresentationControl(*ui->mnuDisplaySettings, *ui->surface, *this, FExecDialog);
    createReaderSession();
    connectHandlers();
    pressButtonsWithReturn();
    ui->btnDisplay->setFocus();
    FormCreate();
}

TMainForm::~TMainForm()
{
    if (MainForm == this)
        MainForm = nullptr;
}

void TMainForm::connectHandlers()
{
    bindClick(ui->btnPrev, &TMainForm::btnPrevClick);
    bindClick(ui->btnDisplay, &TMainForm::btnDisplayClick);
    bindClick(ui->btnNext, &TMainForm::btnNextClick);
    bindClick(ui->mnuOpen, &TMainForm::mnuOpenClick);
    bindClick(ui->mnuClose, &TMainForm::mnuCloseClick);
    bindClick(ui->mnuChangeFont, &TMainForm::mnuChangeFontClick);
    bindClick(ui->mnuChangeBackgroundColor, &TMainForm::mnuChangeBackgroundColorClick);
    bindClick(ui->mnuChangeDisplayTime, &TMainForm::mnuChangeDisplayTimeClick);
    bindClick(ui->mnuItemCount, &TMainForm::mnuItemCountClick);
    bindClick(ui->mnuSorted, &TMainForm::mnuSortedClick);
    bindClick(ui->mnuLength, &TMainForm::mnuLengthClick);
    bindClick(ui->mnuRandomize, &TMainForm::mnuRandomizeClick);
    bindClick(ui->mnuListInformation, &TMainForm::mnuListInformationClick);
    bindClick(mnuFlashRecord, &TMainForm::mnuFlashRecordClick);
    bindClick(mnuListMaker, &TMainForm::mnuListMakerClick);
    bindClick(ui->mnuHelpAbout, &TMainForm::mnuHelpAboutClick);
    bindClick(mnuManual, &TMainForm::mnuManualClick);
}

void TMainForm::bindClick(QObject *sender, void (TMainForm::*handler)())
{
    if (auto *button = qobject_cast<QAbstractButton *>(sender))
        connect(button, &QAbstractButton::clicked, this, [this, handler] { runGuarded(handler); });
    else if (auto *action = qobject_cast<QAction *>(sender))
        connect(action, &QAction::triggered, this, [this, handler] { runGuarded(handler); });
}

void TMainForm::pressButtonsWithReturn()
{
    // Qt presses a button with Return only in a dialog, and then also the default
    // button when another control has the focus. Here only the focused one of the
    // three buttons is pressed; nothing is pressed when none of them has the focus.
    for (QPushButton *button : {ui->btnPrev, ui->btnDisplay, ui->btnNext})
        button->installEventFilter(this);
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool returnKey = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (returnKey && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (auto *button = qobject_cast<QPushButton *>(watched)) {
                button->click();
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::runGuarded(void (TMainForm::*handler)())
{
    // A command that comes during a flash runs inside it, and its own flash may take
    // in the next one. A navigation key held down (or stuck) through long display
    // times would nest them without end until the stack overflows; at this depth
    // commands are ignored until the flashes have ended.
    if (FFlashDepth >= kMaxNestedFlashes)
        return;
    try {
        (this->*handler)();
    } catch (const TCommandError &error) {
        reportError(error.message());
    } catch (const std::exception &error) {
        reportError(QString::fromLocal8Bit(error.what()));
    }
}

bool TMainForm::reportError(const QString &message)
{
    if (FPrompter->reportError(this, message))
        return true;
    FCloseDuringFlash = true;
    FEndRequested = true;
    emit endProgramRequested();
    return false;
}

QString TMainForm::statusText(int panel) const
{
    return ui->stbMain->panelText(panel);
}

QString TMainForm::shownWord() const
{
    return ui->surface->shownText();
}

// ---- creation and window events ----

void TMainForm::FormCreate()
{
    ui->surface->setCanvasFont(TFontDialog::toQFont(dlgFont.font));
    ui->surface->setCanvasTextColor(colorFromValue(dlgFont.font.color));
    ui->surface->setBrushColor(colorFromValue(colors::clBtnFace));

    // Beside the executable whatever the current folder is, or in the data folder of
    // an installation.
    FWordListFolder = ::wordListFolder(platform::executablePath());
    dlgList->setDirectory(FWordListFolder);

    placeButtons();
    CounterFrequency = platform::performanceFrequency();
    placeHelpMenuRight();
    LoadSettings();
}

void TMainForm::placeButtons()
{
    // The window's height counts the menu bar in; the buttons sit in the client area.
    const int formHeight = height();
    ui->btnPrev->move(6, formHeight - ui->stbMain->height() - ui->btnPrev->height() - 25);
    ui->btnNext->move(width() - ui->btnNext->width() - 6, ui->btnPrev->y());
    ui->btnDisplay->move(ui->btnPrev->x() + ui->btnPrev->width() + 7, ui->btnPrev->y());
    FAnchors->capture(QSize(width(), formHeight - kMenuBarHeight));
}

void TMainForm::placeHelpMenuRight()
{
    auto *style = new TRightAlignedHelpStyle;
    style->setParent(ui->mnuMain);
    ui->mnuMain->setStyle(style);
    auto *separator = new QAction(ui->mnuMain);
    separator->setSeparator(true);
    ui->mnuMain->insertAction(ui->mnuHelp->menuAction(), separator);
}

void TMainForm::addFlashRecordMenuItem()
{
    ui->mnuWortliste->addSeparator();
    mnuFlashRecord = ui->mnuWortliste->addAction(QStringLiteral("Anzeigeprotokoll…"));
    mnuFlashRecord->setObjectName(QStringLiteral("mnuFlashRecord"));
    ui->mnuWortliste->addSeparator();
    mnuListMaker = ui->mnuWortliste->addAction(QStringLiteral("Liste zusammenstellen…"));
    mnuListMaker->setObjectName(QStringLiteral("mnuListMaker"));
}

void TMainForm::showEvent(QShowEvent *event)
{
    if (!FShownBefore && !event->spontaneous()) {
        FShownBefore = true;
        placeOnDesktop();
    }
    QMainWindow::showEvent(event);
    if (!event->spontaneous()) {
        FormShow();
        FMainPlace->windowShown();
        FFrameLock->windowShown();
    }
}

void TMainForm::placeOnDesktop()
{
    // A window in the normal state starts centred on the whole desktop, all
    // screens together, keeping its size; a maximised one keeps its stored bounds
    // to return to.
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect desktop = screen->virtualGeometry();
    move(desktop.x() + (desktop.width() - width()) / 2,
         desktop.y() + (desktop.height() - height()) / 2);
}

void TMainForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
    else if (event->type() == QEvent::WindowStateChange)
        FormWindowStateChange();
}

bool TMainForm::event(QEvent *event)
{
    // A dialog that opens during a flash (the message at the end of the list, or a
    // menu command's dialog) holds that flash up until it closes: the word must
    // not stay on the screen behind it all that time.
    if (event->type() == QEvent::WindowBlocked && FFlashDepth > 0)
        blankShownWords();
    return QMainWindow::event(event);
}

void TMainForm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    if (FFlashDepth > 0) {
        // Never pull the window away under a running flash: end the flash first and
        // close once it has returned.
        FCloseDuringFlash = true;
        event->ignore();
        return;
    }
    FCloseDuringFlash = false;
    if (FormClose())
        event->accept();
    else
        event->ignore();
}

bool TMainForm::frameLocked() const
{
    return FFrameLock->isOn();
}

QAction *TMainForm::frameLockedAction() const
{
    return FFrameLock->action();
}

QString TMainForm::frameLockUnavailableReason() const
{
    return FFrameLock->unavailableReason();
}

double TMainForm::refreshPeriodMS() const
{
    return FFrameLock->refreshPeriodMS();
}

void TMainForm::FormShow()
{
    ClearCanvas();
}

void TMainForm::FormActivate()
{
    ClearCanvas();
}

void TMainForm::FormWindowStateChange()
{
    ClearCanvas();
}

void TMainForm::FormResize()
{
    // The status bar spans the client area's full width.
    ui->stbMain->beginUpdate();
    ui->stbMain->setPanelWidth(status::kFileNamePanel, width() - 250);
    ui->stbMain->endUpdate();
}

bool TMainForm::FormClose()
{
    try {
        SaveSettings();
    } catch (const TCommandError &error) {
        // Going on keeps the window open; ending the program closes it with
        // the settings unsaved, but the session's end still goes to the history.
        if (reportError(error.message()))
            return false;
    }
    FReaderSession->programCloses();
    FClosed = true;
    return true;
}

void TMainForm::mnuCloseClick()
{
    close();
}
