/*
 * Checks the version window against a made-up version resource and a file of known size and times,
 * then opens it through execute() and the main window's menu. initTestCase() writes the file once;
 * createForm() builds a new window for each test with a fixed locale and time zone, so the
 * expected texts do not depend on the machine's settings. Tests of layout, clicks and focus call
 * showAndActivate() before they look. Where the window runs modally, a watcher is set up first,
 * because the call returns only after the window has closed.
 */
#include "TModalWatcher.h"
#include "TScriptedPrompter.h"
#include "core/AboutTexts.h"
#include "frmAbout/TAboutForm.h"
#include "frmMain/TMainForm.h"
#include "platform/FileData.h"

#include <QAction>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Fixes the names of days and months and the decimal comma in the expected texts.
const QLocale kGerman(QLocale::German, QLocale::Germany);
// The text of the two separator rows in the list, 35 hyphens.
const QString kSeparator(35, QLatin1Char('-'));

} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data supplies the rows
// for the slot without that ending. Helpers therefore stay outside the slots section.
class TestAboutForm : public QObject
{
    Q_OBJECT

private:
    // Removed with its content when the test object is destroyed, so files made by one test stay
    // there for the others.
    QTemporaryDir FFolder;
    QString FExecutable;

    // The table's name is the translation pair in hexadecimal digits: 0407 and 04B0 give
    // "040704B0", and the two must agree. Each value is different, so a text taken from the wrong
    // entry shows up. There is no trademark entry, which lets a test see how a missing one is
    // shown.
    static TVersionResource fixtureResource()
    {
        TVersionResource resource;
        resource.translations.append({0x0407, 0x04B0});
        resource.stringTables.append({QStringLiteral("040704B0"),
                                      {{"CompanyName", "Firma-Wert"},
                                       {"FileDescription", "Beschreibung-Wert"},
                                       {"FileVersion", "9.8.7.6"},
                                       {"InternalName", "Intern-Wert"},
                                       {"LegalCopyright", "Copyright-Wert"},
                                       {"OriginalFilename", "Original-Wert"},
                                       {"ProductName", "Produkt-Wert"},
                                       {"ProductVersion", "9.8.7"},
                                       {"Comments", "Kommentar, Zeile 1\nKommentar, Zeile 2"}}});
        return resource;
    }

    // An empty path stands for the shared file from initTestCase(). The zone is a fixed offset of
    // 7200 seconds, so 10:20 UTC is shown as 12:20 with no daylight saving rules involved.
    std::unique_ptr<TAboutForm> createForm(const QString &executable = QString(),
                                           QWidget *mainWindow = nullptr)
    {
        TAboutFormEnvironment environment;
        environment.locale = kGerman;
        environment.timeZone = QTimeZone(2 * 3600);
        environment.executablePath = executable.isEmpty() ? FExecutable : executable;
        environment.versionResource = fixtureResource();
        return std::make_unique<TAboutForm>(mainWindow, environment);
    }

    // Keyboard focus is given only in the active window, so a test that reads focusWidget() or
    // sends keys needs both waits.
    static void showAndActivate(TAboutForm &form)
    {
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
    }

    // Null unless a child has both the name and the type T.
    template <typename T> static T *child(TAboutForm &form, const char *name)
    {
        return form.findChild<T *>(QLatin1String(name));
    }

    // Sends a real click to the viewport, since visualItemRect() is in viewport coordinates. The
    // row must be in view: 14 rows of 15 pixels take 210 of the list's 350, so rows 0 to 13 can be
    // clicked without scrolling.
    static void clickItem(TAboutForm &form, int index)
    {
        auto *list = child<QListWidget>(form, "lbxElements");
        const QRect rect = list->visualItemRect(list->item(index));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }

    static QString memoText(TAboutForm &form)
    {
        return child<QPlainTextEdit>(form, "memValue")->toPlainText();
    }

private slots:
    void initTestCase()
    {
        // The file whose size and times the window shows: 1536 bytes, last written
        // at an odd second.
        FExecutable = FFolder.filePath(QStringLiteral("tarvenau"));
        QFile file(FExecutable);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1536, 'x'));
        file.close();
        // Opened again because setFileTime() needs an open file, and only after close() has
        // written the bytes, as a later write would change the modification time. ReadWrite keeps
        // the content, where WriteOnly alone would truncate it to 0 bytes.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime(QDate(2021, 4, 8), QTime(10, 20, 31), Qt::UTC),
                                 QFileDevice::FileModificationTime));
        QVERIFY(file.setFileTime(QDateTime(QDate(2021, 4, 9), QTime(6, 0, 0), Qt::UTC),
                                 QFileDevice::FileAccessTime));
        file.close();
    }

    void windowAsDesigned()
    {
        auto form = createForm();
        QCOMPARE(form->objectName(), QStringLiteral("AboutForm"));
        QCOMPARE(form->windowTitle(), QStringLiteral("Version Information"));
        QVERIFY(!form->parent());
        showAndActivate(*form);
        QCOMPARE(form->size(), QSize(630, 667));
        // The default frame: the user may resize the window.
        QVERIFY(form->minimumSize() != form->maximumSize());
        // On Windows this flag would give the dialog a frame that cannot be resized, whatever its
        // size limits.
        QVERIFY(!form->windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint));
    }

    void applicationIcon()
    {
        auto form = createForm();
        const QPixmap shown = child<QLabel>(*form, "imgAppIcon")->pixmap();
        QVERIFY(!shown.isNull());
        QCOMPARE(shown.deviceIndependentSize(), QSizeF(128, 128));
        // Both sides are converted to one format before the comparison, because images of
        // different formats count as unequal even when they look the same.
        const QImage expected(QStringLiteral(":/tarvenau.png"));
        QVERIFY(!expected.isNull());
        // The pixmap keeps eight bits per channel, premultiplied.
        QCOMPARE(shown.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                 expected.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }

    // Positions are relative to the parent. The list and the text box lie inside the group box, so
    // their 53 is counted from its top edge, not from the window's.
    void controlsAsDesigned_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("bold");
        QTest::newRow("imgAppIcon") << "imgAppIcon" << QRect(18, 30, 128, 128) << "" << false;
        QTest::newRow("lblDescription")
            << "lblDescription" << QRect(290, 112, 292, 40) << "Beschreibung-Wert" << false;
        QTest::newRow("gbxVersionInformation")
            << "gbxVersionInformation" << QRect(18, 205, 594, 445) << " Versionsinformationen "
            << true;
        QTest::newRow("lbxElements") << "lbxElements" << QRect(18, 53, 182, 350) << "" << true;
        QTest::newRow("memValue") << "memValue" << QRect(208, 53, 373, 350) << "" << true;
    }
    void controlsAsDesigned()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        QFETCH(bool, bold);
        auto form = createForm();
        showAndActivate(*form);
        auto *control = form->findChild<QWidget *>(name);
        QVERIFY(control);
        QCOMPARE(control->geometry(), geometry);
        QCOMPARE(control->font().bold(), bold);
        // Only labels and group boxes have a caption to compare. The icon is a label without text
        // and must give the empty string; for the list and the text box the column is not used.
        if (auto *label = qobject_cast<QLabel *>(control))
            QCOMPARE(label->text(), caption);
        else if (auto *box = qobject_cast<QGroupBox *>(control))
            QCOMPARE(box->title(), caption);
    }

    // Bold captions at their designed place; wider only where the font needs it.
    void captions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        // Where the next control to the right begins.
        QTest::addColumn<int>("limit");
        // The limit is 290 where a value label follows, 210 for lblElementName because lblValues
        // begins there, and 594 for lblValues, the width of the group box around it.
        QTest::newRow("lblCapFileVersion")
            << "lblCapFileVersion" << QRect(170, 32, 74, 15) << "Dateiversion:" << 290;
        QTest::newRow("lblCapFileDate")
            << "lblCapFileDate" << QRect(170, 72, 62, 15) << "Erstellt am:" << 290;
        QTest::newRow("lblCapDescription")
            << "lblCapDescription" << QRect(170, 112, 79, 15) << "Beschreibung:" << 290;
        QTest::newRow("lblCapCopyright")
            << "lblCapCopyright" << QRect(170, 161, 57, 15) << "Copyright:" << 290;
        QTest::newRow("lblElementName")
            << "lblElementName" << QRect(20, 26, 80, 15) << "Elementname:" << 210;
        QTest::newRow("lblValues") << "lblValues" << QRect(210, 26, 32, 15) << "Wert:" << 594;
    }
    void captions()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        QFETCH(int, limit);
        auto form = createForm();
        showAndActivate(*form);
        auto *label = form->findChild<QLabel *>(name);
        QVERIFY(label);
        QCOMPARE(label->text(), caption);
        QVERIFY(label->font().bold());
        QCOMPARE(label->pos(), geometry.topLeft());
        // The larger of design and hint counts in each direction: with a design of 74 by 15 and a
        // hint of 80 by 14, the label must be 80 by 15.
        QCOMPARE(label->size(), geometry.size().expandedTo(label->sizeHint()));
        // right() is the last column inside the label, so one that begins at 170 may be 120 wide:
        // it ends at 289, just before 290.
        QVERIFY(label->geometry().right() < limit);
    }

    // The date label shows midnight, unlike the list's modification time of the same day;
    // executableNotFound() expects this same text without a file.
    void labelsSizedToTheirText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<QString>("text");
        QTest::newRow("lblFileVersion") << "lblFileVersion" << QPoint(290, 32) << "9.8.7.6";
        QTest::newRow("lblFileDate")
            << "lblFileDate" << QPoint(290, 72) << "Donnerstag, 08. April 2021, 00:00:00";
        QTest::newRow("lblCopyright") << "lblCopyright" << QPoint(290, 161) << "Copyright-Wert";
    }
    void labelsSizedToTheirText()
    {
        QFETCH(QString, name);
        QFETCH(QPoint, position);
        QFETCH(QString, text);
        auto form = createForm();
        showAndActivate(*form);
        auto *label = form->findChild<QLabel *>(name);
        QVERIFY(label);
        QCOMPARE(label->text(), text);
        QCOMPARE(label->pos(), position);
        // Exactly the hint, with no designed minimum as in captions().
        QCOMPARE(label->size(), label->sizeHint());
        QVERIFY(!label->font().bold());
    }

    // This label has a fixed place of 292 by 40 instead of growing with its text, so a long
    // description has to break into lines.
    void descriptionWrapsWords()
    {
        auto form = createForm();
        auto *label = child<QLabel>(*form, "lblDescription");
        QVERIFY(label->wordWrap());
    }

    void listItems()
    {
        auto form = createForm();
        showAndActivate(*form);
        auto *list = child<QListWidget>(*form, "lbxElements");
        QStringList items;
        for (int row = 0; row < list->count(); ++row) {
            items << list->item(row)->text();
            QCOMPARE(list->visualItemRect(list->item(row)).height(), 15);
        }
        // The order matters beyond this test: others address rows by number, with the separators
        // at 8 and 10, the size at 9 and the three times at 11 to 13.
        const QStringList expected{
            "Firma",       "Interner Name",  "Kommentar",   "Trademark",      "Originaldateiname",
            "Produktname", "Produktversion", "Sprachen",    kSeparator,       "Größe",
            kSeparator,    "Erstellt",       "Geändert am", "Letzter Zugriff"};
        QCOMPARE(items, expected);
        QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
    }

    void openingSelectsNothing()
    {
        auto form = createForm();
        showAndActivate(*form);
        auto *list = child<QListWidget>(*form, "lbxElements");
        auto *memo = child<QPlainTextEdit>(*form, "memValue");
        // The list is the window's only tab stop and holds the focus.
        QTRY_COMPARE(QApplication::focusWidget(), list);
        QVERIFY(list->selectedItems().isEmpty());
        QCOMPARE(list->currentRow(), -1);
        // The box already shows the value of the first row although no row is selected or current.
        QCOMPARE(memo->toPlainText(), QStringLiteral("Firma-Wert"));
        QVERIFY(memo->isReadOnly());
        // A click can focus the box, for instance to copy from it, but Tab passes it by.
        QCOMPARE(memo->focusPolicy(), Qt::ClickFocus);
    }

    // Rows 8 and 10 are separators and row 11 is the creation time, which cannot be set to a known
    // value; each has a test of its own.
    void itemShowsItsValue_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("value");
        QTest::newRow("Firma") << 0 << "Firma-Wert";
        QTest::newRow("Interner Name") << 1 << "Intern-Wert";
        QTest::newRow("Kommentar, two lines") << 2 << "Kommentar, Zeile 1\nKommentar, Zeile 2";
        QTest::newRow("Trademark, not in the table") << 3 << "";
        QTest::newRow("Originaldateiname, other case") << 4 << "Original-Wert";
        QTest::newRow("Produktname") << 5 << "Produkt-Wert";
        QTest::newRow("Produktversion") << 6 << "9.8.7";
        QTest::newRow("Sprachen") << 7 << "Deutschland (Deutsch)";
        // 1536 / 1024 = 1.5, shown with two decimals, a decimal comma and a dot between the
        // thousands.
        QTest::newRow("Größe") << 9 << "1,50 KB (1.536 Bytes)";
        // 10:20:31 UTC is 12:20:31 in the test's zone, and the window shows the even second below
        // it.
        QTest::newRow("Geändert am, odd second") << 12 << "Donnerstag, 08. April 2021, 12:20:30";
        QTest::newRow("Letzter Zugriff") << 13 << "Freitag, 09. April 2021, 08:00:00";
    }
    void itemShowsItsValue()
    {
        QFETCH(int, index);
        QFETCH(QString, value);
        auto form = createForm();
        showAndActivate(*form);
        // Start from a value that differs from every expected one.
        clickItem(*form, 7);
        // Row 7 has just been clicked, so its own case moves to row 0 first; otherwise the last
        // click would change nothing and prove nothing.
        if (index == 7)
            clickItem(*form, 0);
        clickItem(*form, index);
        QCOMPARE(child<QListWidget>(*form, "lbxElements")->currentRow(), index);
        QCOMPARE(memoText(*form), value);
    }

    void createdShowsTheBirthTime()
    {
        auto form = createForm();
        showAndActivate(*form);
        // The creation time is not known in advance, so the expected text is made from the file's
        // own data, with the same zone and locale that the window was given.
        const std::optional<platform::FileData> data = platform::findFileData(FExecutable);
        QVERIFY(data);
        const QString expected = about::dateText(
            about::FileTimeToLocalDateTime(data->created, QTimeZone(2 * 3600)), kGerman);
        clickItem(*form, 11);
        QCOMPARE(memoText(*form), expected);
        // Created while this test ran, long after the other two times.
        QVERIFY(form->fileCreated() > form->fileModified());
    }

    void separatorsAndNoSelectionEmptyTheBox()
    {
        auto form = createForm();
        showAndActivate(*form);
        auto *list = child<QListWidget>(*form, "lbxElements");
        for (int separator : {8, 10}) {
            // Fills the box first, so that its being empty afterwards is the separator's doing.
            clickItem(*form, 0);
            QCOMPARE(memoText(*form), QStringLiteral("Firma-Wert"));
            clickItem(*form, separator);
            QCOMPARE(list->currentRow(), separator);
            QCOMPARE(memoText(*form), QString());
        }
        clickItem(*form, 5);
        QCOMPARE(memoText(*form), QStringLiteral("Produkt-Wert"));
        // Clears the selection but not the current row, so the box has to follow the selection.
        list->clearSelection();
        QCOMPARE(memoText(*form), QString());
    }

    void keyboardSelectionShowsValues()
    {
        auto form = createForm();
        showAndActivate(*form);
        auto *list = child<QListWidget>(*form, "lbxElements");
        QTRY_COMPARE(QApplication::focusWidget(), list);
        // With no current row the first Down goes to row 0. The text is compared only after the
        // second, because the box showed "Firma-Wert" from the start.
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentRow(), 0);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(memoText(*form), QStringLiteral("Intern-Wert"));
    }

    // A missing file still gives texts: a size of 0 and one fixed date for all three times, not an
    // empty box.
    void executableNotFound_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("value");
        const QString zero = QStringLiteral("Samstag, 30. Dezember 1899, 00:00:00");
        QTest::newRow("Größe") << 9 << "0,00 Byte (0 Bytes)";
        QTest::newRow("Erstellt") << 11 << zero;
        QTest::newRow("Geändert am") << 12 << zero;
        QTest::newRow("Letzter Zugriff") << 13 << zero;
    }
    void executableNotFound()
    {
        QFETCH(int, index);
        QFETCH(QString, value);
        // The folder "missing" is never created, so neither the file nor its directory exists.
        auto form = createForm(FFolder.filePath(QStringLiteral("missing/tarvenau")));
        showAndActivate(*form);
        clickItem(*form, index);
        QCOMPARE(memoText(*form), value);
        // The same text as with the file present, so this label does not depend on it.
        QCOMPARE(child<QLabel>(*form, "lblFileDate")->text(),
                 QStringLiteral("Donnerstag, 08. April 2021, 00:00:00"));
    }

    // Only a release of Esc while the window itself has the focus closes it. A plain QDialog would
    // already close on the press, and the two press rows make sure that this one does not.
    void escape_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("release");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Esc released in the window")
            << "AboutForm" << true << int(Qt::Key_Escape) << true;
        QTest::newRow("Esc released in the list")
            << "lbxElements" << true << int(Qt::Key_Escape) << false;
        QTest::newRow("Esc released in the text box")
            << "memValue" << true << int(Qt::Key_Escape) << false;
        QTest::newRow("Esc pressed in the list")
            << "lbxElements" << false << int(Qt::Key_Escape) << false;
        QTest::newRow("Esc pressed in the window")
            << "AboutForm" << false << int(Qt::Key_Escape) << false;
        QTest::newRow("Enter released in the window")
            << "AboutForm" << true << int(Qt::Key_Return) << false;
    }
    void escape()
    {
        QFETCH(QString, focus);
        QFETCH(bool, release);
        QFETCH(int, key);
        QFETCH(bool, closes);
        auto form = createForm();
        // A new dialog's result is already Rejected, so only a start from Accepted lets the test
        // see whether closing set it.
        form->setResult(QDialog::Accepted);
        showAndActivate(*form);
        // findChild() searches the descendants only, so the window itself has to be matched by its
        // name.
        QWidget *target =
            focus == form->objectName() ? form.get() : form->findChild<QWidget *>(focus);
        QVERIFY(target);
        target->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), target);
        // Press and release are sent singly, because keyClick() sends both and would not tell
        // which one closed the window.
        if (release)
            QTest::keyRelease(target, Qt::Key(key));
        else
            QTest::keyPress(target, Qt::Key(key));
        QCOMPARE(form->isVisible(), !closes);
        QCOMPARE(form->result(), closes ? int(QDialog::Rejected) : int(QDialog::Accepted));
    }

    void anchorsOnResize()
    {
        auto form = createForm();
        showAndActivate(*form);
        // 100 more each way. The description, group box and text box grow from 292, 594 and 373 to
        // 392, 694 and 473 in width; the box also moves down from 205 to 305 and keeps its height.
        // The rest stays where it was.
        form->resize(730, 767);
        QTRY_COMPARE(form->size(), QSize(730, 767));
        QCOMPARE(child<QLabel>(*form, "lblDescription")->geometry(), QRect(290, 112, 392, 40));
        QCOMPARE(child<QGroupBox>(*form, "gbxVersionInformation")->geometry(),
                 QRect(18, 305, 694, 445));
        QCOMPARE(child<QListWidget>(*form, "lbxElements")->geometry(), QRect(18, 53, 182, 350));
        QCOMPARE(child<QPlainTextEdit>(*form, "memValue")->geometry(), QRect(208, 53, 473, 350));
        QCOMPARE(child<QLabel>(*form, "lblCapCopyright")->pos(), QPoint(170, 161));
        QCOMPARE(child<QLabel>(*form, "imgAppIcon")->geometry(), QRect(18, 30, 128, 128));
    }

    void centredOnTheMainWindow()
    {
        QWidget mainWindow;
        mainWindow.setGeometry(20, 10, 700, 560);
        mainWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
        auto form = createForm(QString(), &mainWindow);
        // The main window serves only for the position and does not become the parent, so it does
        // not own the form.
        QVERIFY(!form->parent());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // Frame rectangles on both sides, so that title bars and borders count in the centring.
        const QRect target = mainWindow.frameGeometry();
        const QRect own = form->frameGeometry();
        // Without frames this is 20 + (700 - 630) / 2 = 55.
        QCOMPARE(own.x(), target.x() + (target.width() - own.width()) / 2);
        // Vertically centred as far as the screen allows: the title bar stays on it.
        const QRect available = mainWindow.screen()->availableGeometry();
        // The form is taller than the main window. Without frames this gives 10 + (560 - 667) / 2
        // = 10 - 53 = -43, above a screen whose area begins at 0, so the expected y becomes 0.
        const int centredY = target.y() + (target.height() - own.height()) / 2;
        // bottom() is the last row inside the area, hence the + 1. The top limit is applied last,
        // so it wins when the form is taller than the screen.
        QCOMPARE(own.y(),
                 qMax(available.top(), qMin(centredY, available.bottom() + 1 - own.height())));
    }

    void executeShowsModallyAndFrees()
    {
        QWidget mainWindow;
        mainWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
        QString company;
        QString fileVersion;
        std::uint64_t size = 0;
        // Becomes null when the form is destroyed, which is how the test sees that execute() freed
        // it.
        QPointer<TAboutForm> seen;
        // Both flags start with the value that fails the checks, so only the handler can make them
        // pass.
        bool wasModal = false;
        bool hadParent = true;
        TModalWindowWatcher<TAboutForm> watcher([&](TAboutForm &form) {
            seen = &form;
            wasModal = form.isModal();
            hadParent = form.parent() != nullptr;
            // Texts and size are copied here, while the form is still alive; it is gone once
            // execute() returns.
            company = form.findChild<QPlainTextEdit *>("memValue")->toPlainText();
            fileVersion = form.findChild<QLabel *>("lblFileVersion")->text();
            size = form.fileSize();
            // Needed to end execute(): the watcher stops polling once the window counts as handled
            // and would not close it later.
            form.reject();
        });
        TAboutForm::execute(&mainWindow);
        QVERIFY2(watcher.handled(), qPrintable(watcher.failure()));
        QVERIFY(wasModal);
        QVERIFY(!hadParent);
        QVERIFY(seen.isNull());
        // The program's own version information and its own executable file.
        QCOMPARE(company, QStringLiteral("Velmora"));
        QVERIFY(fileVersion.startsWith(QStringLiteral("1.")));
        QCOMPARE(fileVersion.count(QLatin1Char('.')), 3);
        QCOMPARE(size, std::uint64_t(QFileInfo(QCoreApplication::applicationFilePath()).size()));
    }

    void mainWindowMenuOpensIt()
    {
        // Declared before the main window, which gets a pointer to it, so that it is destroyed
        // after the window.
        TScriptedPrompter prompter;
        TMainFormEnvironment environment;
        environment.settingsPath = FFolder.filePath(QStringLiteral("tarvenau.ini"));
        environment.prompter = &prompter;
        TMainForm mainForm(environment);
        mainForm.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mainForm));
        QString title;
        QPointer<TAboutForm> seen;
        TModalWindowWatcher<TAboutForm> watcher([&](TAboutForm &form) {
            seen = &form;
            title = form.windowTitle();
            form.reject();
        });
        auto *about = mainForm.findChild<QAction *>(QStringLiteral("mnuHelpAbout"));
        QVERIFY(about);
        // Returns only when the handler has closed the window, so the title is set by the next
        // line.
        about->trigger();
        QVERIFY2(watcher.handled(), qPrintable(watcher.failure()));
        QCOMPARE(title, QStringLiteral("Version Information"));
        QVERIFY(seen.isNull());
        // Closing the version window must leave the main window open.
        QVERIFY(mainForm.isVisible());
    }
};

// Supplies main() with a QApplication. The moc include after it is needed because the Q_OBJECT
// class is defined in a source file and not in a header.
QTEST_MAIN(TestAboutForm)
#include "tst_aboutform.moc"
