#include "frmAbout/TAboutForm.h"

#include "core/AboutTexts.h"
#include "core/TVersionInfo.h"
#include "platform/FileData.h"
#include "platform/Platform.h"
#include "ui_TAboutForm.h"
#include "widgets/TAnchorLayout.h"

#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>

#include <algorithm>

namespace {

constexpr int kItemHeight = 15;
constexpr QSize kIconSize(128, 128);

enum Item
{
    kCompany = 0,
    kInternalName = 1,
    kComment = 2,
    kTrademark = 3,
    kOriginalFileName = 4,
    kProductName = 5,
    kProductVersion = 6,
    kLanguages = 7,
    kSize = 9,
    kCreated = 11,
    kModified = 12,
    kAccessed = 13,
};

} // namespace

// Outside any namespace: Q_INIT_RESOURCE declares the resource's function where it
// is used.
static QIcon applicationIcon()
{
    // The icon lives in a static library; referring to its resource here keeps
    // the linker from dropping it.
    Q_INIT_RESOURCE(tarvenau);
    const QIcon icon = QGuiApplication::windowIcon();
    return icon.isNull() ? QIcon(QStringLiteral(":/tarvenau.png")) : icon;
}

TAboutForm::TAboutForm(QWidget *mainWindow, TAboutFormEnvironment environment)
    : QDialog(nullptr), ui(std::make_unique<Ui::TAboutForm>()), FMainWindow(mainWindow),
      FEnvironment(std::move(environment)),
      FLocale(FEnvironment.locale.value_or(QLocale::system())),
      FFileModified(about::zeroDateTime()), FFileCreated(about::zeroDateTime()),
      FFileAccessed(about::zeroDateTime())
{
    ui->setupUi(this);
    // Captions keep their designed size unless the font needs more room for them.
    for (QLabel *caption : {ui->lblCapFileVersion, ui->lblCapFileDate, ui->lblCapDescription,
                            ui->lblCapCopyright, ui->lblElementName, ui->lblValues})
        caption->resize(caption->size().expandedTo(caption->sizeHint()));
    for (int row = 0; row < ui->lbxElements->count(); ++row)
        ui->lbxElements->item(row)->setSizeHint(QSize(0, kItemHeight));
    setUpAnchors();
    connect(ui->lbxElements, &QListWidget::itemSelectionChanged, this,
            &TAboutForm::lbxElementsSelectionChange);
    FormCreate();
}

TAboutForm::~TAboutForm()
{
    FormDestroy();
}

void TAboutForm::execute(QWidget *mainWindow)
{
    // Held here alone, so that the window is freed however showing it ends.
    const auto form = std::make_unique<TAboutForm>(mainWindow);
    form->exec();
}

void TAboutForm::setUpAnchors()
{
    FAnchors = new TAnchorLayout(this);
    FAnchors->add(ui->lblDescription,
                  TAnchorLayout::Left | TAnchorLayout::Top | TAnchorLayout::Right);
    FAnchors->add(ui->gbxVersionInformation,
                  TAnchorLayout::Left | TAnchorLayout::Right | TAnchorLayout::Bottom);
    FAnchors->capture(size());

    FGroupAnchors = new TAnchorLayout(ui->gbxVersionInformation);
    FGroupAnchors->add(ui->lbxElements,
                       TAnchorLayout::Left | TAnchorLayout::Top | TAnchorLayout::Bottom);
    FGroupAnchors->add(ui->memValue, TAnchorLayout::Left | TAnchorLayout::Top |
                                         TAnchorLayout::Right | TAnchorLayout::Bottom);
    FGroupAnchors->capture(ui->gbxVersionInformation->size());
}

void TAboutForm::FormCreate()
{
    ui->imgAppIcon->setPixmap(applicationIcon().pixmap(kIconSize, devicePixelRatioF()));

    FVersionInfo = std::make_unique<TVersionInfo>();
    if (FEnvironment.versionResource)
        FVersionInfo->read(*FEnvironment.versionResource);
    else
        FVersionInfo->readOwnVersionInfo();

    ReadFileData();

    ui->lblFileVersion->setText(versionValue("FileVersion"));
    ui->lblFileVersion->adjustSize();
    ui->lblDescription->setText(versionValue("FileDescription"));
    ui->lblCopyright->setText(versionValue("LegalCopyright"));
    ui->lblCopyright->adjustSize();
    ui->lblFileDate->setText(about::dateText(about::releaseDate(), FLocale));
    ui->lblFileDate->adjustSize();

    // Every Qt widget is painted double-buffered; the text box needs nothing more.
    ui->memValue->setPlainText(versionValue("CompanyName"));
    // An explicitly empty current item also keeps the list from making its first
    // item current when it receives the focus.
    ui->lbxElements->setCurrentIndex(QModelIndex());
}

void TAboutForm::ReadFileData()
{
    const QString path = FEnvironment.executablePath.isEmpty() ? platform::executablePath()
                                                               : FEnvironment.executablePath;
    const std::optional<platform::FileData> data = platform::findFileData(path);
    if (!data)
        return;
    FFileCreated = about::FileTimeToLocalDateTime(data->created, FEnvironment.timeZone);
    FFileAccessed = about::FileTimeToLocalDateTime(data->lastAccess, FEnvironment.timeZone);
    FFileModified = about::FileTimeToLocalDateTime(data->lastWrite, FEnvironment.timeZone);
    FFileSize = data->size;
}

void TAboutForm::FormDestroy()
{
    FVersionInfo.reset();
}

QString TAboutForm::versionValue(const char *key) const
{
    return FVersionInfo ? FVersionInfo->value(QLatin1String(key)) : QString();
}

int TAboutForm::itemIndex() const
{
    const QList<QListWidgetItem *> selected = ui->lbxElements->selectedItems();
    return selected.isEmpty() ? -1 : ui->lbxElements->row(selected.first());
}

QString TAboutForm::itemValue(int index) const
{
    switch (index) {
    case kCompany:
        return versionValue("CompanyName");
    case kInternalName:
        return versionValue("InternalName");
    case kComment:
        return versionValue("Comments");
    case kTrademark:
        return versionValue("LegalTrademarks");
    case kOriginalFileName:
        return versionValue("OriginalFileName");
    case kProductName:
        return versionValue("ProductName");
    case kProductVersion:
        return versionValue("ProductVersion");
    case kLanguages:
        return QStringLiteral("Deutschland (Deutsch)");
    case kSize:
        return about::sizeText(FFileSize, FLocale);
    case kCreated:
        return about::dateText(FFileCreated, FLocale);
    case kModified:
        return about::dateText(FFileModified, FLocale);
    case kAccessed:
        return about::dateText(FFileAccessed, FLocale);
    default:
        // The separator lines and no selection at all.
        return QString();
    }
}

void TAboutForm::lbxElementsSelectionChange()
{
    ui->memValue->setPlainText(itemValue(itemIndex()));
}

void TAboutForm::FormKeyUp(int key, Qt::KeyboardModifiers)
{
    if (key == Qt::Key_Escape)
        reject();
}

void TAboutForm::keyPressEvent(QKeyEvent *event)
{
    // Esc closes the window when released, and only from the window itself; the
    // dialog's own handling would close it on any press passed on by the list.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TAboutForm::keyReleaseEvent(QKeyEvent *event)
{
    // The list and the text box pass on the keys they do not use; a release that
    // arrives that way did not reach the window itself.
    const QWidget *focus = focusWidget();
    if ((focus && focus != this) || event->isAutoRepeat()) {
        QDialog::keyReleaseEvent(event);
        return;
    }
    event->accept();
    FormKeyUp(event->key(), event->modifiers());
}

void TAboutForm::showEvent(QShowEvent *event)
{
    if (!FShownBefore && !event->spontaneous()) {
        FShownBefore = true;
        centreOnMainWindow();
    }
    QDialog::showEvent(event);
}

void TAboutForm::centreOnMainWindow()
{
    if (!FMainWindow)
        return;
    const QWidget *mainWindow = FMainWindow->window();
    // Without an owner the window manager would not know which window this one
    // belongs to; it keeps it above the main window this way.
    if (windowHandle() && mainWindow->windowHandle())
        windowHandle()->setTransientParent(mainWindow->windowHandle());

    const QRect target = mainWindow->frameGeometry();
    QSize frame = frameGeometry().size();
    // The frame is unknown before the first show; the window manager gives this
    // window the same frame as the main window.
    if (frame == size())
        frame += target.size() - mainWindow->size();
    QPoint topLeft(target.x() + (target.width() - frame.width()) / 2,
                   target.y() + (target.height() - frame.height()) / 2);
    // Keep the title bar on the screen.
    if (const QScreen *screen = mainWindow->screen()) {
        const QRect available = screen->availableGeometry();
        topLeft.setX(std::max(available.left(),
                              std::min(topLeft.x(), available.right() + 1 - frame.width())));
        topLeft.setY(std::max(available.top(),
                              std::min(topLeft.y(), available.bottom() + 1 - frame.height())));
    }
    move(topLeft);
}
