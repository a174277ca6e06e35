/*
 * Drives the presentation dialog through the main window's menu, as a user would, and checks what
 * OK, Cancel, the settings file and the live preview do with the options. A test builds its own
 * fixture, and runDialog hangs a script on it that receives the dialogs the window opens. Inside
 * that script enter and clickButton work the controls; then OK or Cancel is clicked, and the test
 * compares the form's settings, the drawing surface's word style or the saved text. Syllable
 * colours must be switched on before a colour button can be clicked.
 */
#include "TMainFormFixture.h"
#include "core/IniFile.h"
#include "flash/TDrawingSurface.h"
#include "frmPresentation/TPresentationControl.h"
#include "frmPresentation/TPresentationForm.h"
#include "frmPresentation/TPresentationPreview.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QSpinBox>
#include <QtTest>

namespace {

// Every option away from its default.
TPresentationSettings changedSettings()
{
    // The values must also be enterable: 1250 and 2000 lie within the time fields' maxima of 5000
    // and 2000, and varying the mark needs the mark itself on.
    TPresentationSettings settings;
    settings.fixationMark = true;
    settings.fixationMarkMS = 1250;
    settings.varyFixationMark = true;
    settings.mask = true;
    settings.maskMS = 2000;
    settings.syllableColors = true;
    // Three different channel values reveal a swapped byte order. The file holds this colour as
    // 0x563412, decimal 5649426, with red in the lowest byte.
    settings.firstSyllableColor = colors::fromRgb(0x12, 0x34, 0x56);
    settings.secondSyllableColor = colors::fromRgb(0x00, 0x80, 0x00);
    settings.shrinkLongWords = false;
    return settings;
}

// Opens "Darbietung…", runs `use` on the open dialog, and closes it with OK
// (accept) or Cancel. Colour choosers opened meanwhile take `chosenColor`.
void runDialog(TMainFormFixture &fixture, bool accept,
               const std::function<void(TPresentationForm &)> &use,
               const std::uint32_t *chosenColor = nullptr)
{
    bool opened = false;
    // The script can be entered again while it is still running: a click on a colour button inside
    // `use` opens a chooser, which arrives here as a second dialog.
    fixture.dialogScript = [&](QDialog &dialog) {
        if (auto *chooser = qobject_cast<QColorDialog *>(&dialog)) {
            if (!chosenColor)
                return int(QDialog::Rejected);
            chooser->setCurrentColor(colorFromValue(*chosenColor));
            return int(QDialog::Accepted);
        }
        auto *form = qobject_cast<TPresentationForm *>(&dialog);
        if (!form)
            return int(QDialog::Rejected);
        opened = true;
        form->show();
        use(*form);
        // The button's handler ends the dialog, so result() below reports what the program made of
        // the click, not what the test asked for.
        QTest::mouseClick(form->findChild<QPushButton *>(accept ? "btnOk" : "btnCancel"),
                          Qt::LeftButton);
        return form->result();
    };
    fixture.trigger("mnuPresentation");
    // The script refers to locals of this call, so it must not stay behind after the return.
    fixture.dialogScript = nullptr;
    // Without this check a menu item that opened nothing would pass, since `use` and the checks in
    // it would never run.
    QVERIFY(opened);
}

// Sets the dialog's controls as a user would; the colours through the chooser.
void enter(TPresentationForm &form, const TPresentationSettings &settings)
{
    const auto check = [&form](const char *name, bool on) {
        auto *box = form.findChild<QCheckBox *>(QString::fromLatin1(name));
        QVERIFY(box);
        // A click toggles, so a box that already has the wanted state is left alone.
        if (box->isChecked() != on)
            box->click();
        QCOMPARE(box->isChecked(), on);
    };
    const auto type = [&form](const char *name, int value) {
        auto *edit = form.findChild<QSpinBox *>(QString::fromLatin1(name));
        QVERIFY(edit);
        QVERIFY(edit->isEnabled());
        // Selecting everything makes the typed digits replace the old number. The comparison
        // afterwards catches digits the field refuses, such as those of a value above its maximum.
        edit->selectAll();
        QTest::keyClicks(edit, QString::number(value));
        QCOMPARE(edit->value(), value);
    };
    // The variation can be changed only while the mark is on.
    check("chkFixationMark", true);
    // Typed even if the mark is to end up off, so the mark's time takes the given value in either
    // case.
    type("edtFixationMarkMS", settings.fixationMarkMS);
    check("chkVaryFixationMark", settings.varyFixationMark);
    // Comes after the time and the variation, because switching the mark off disables both.
    check("chkFixationMark", settings.fixationMark);
    check("chkMask", settings.mask);
    // With the mask off its time field is disabled and keeps its old number, so settings.maskMS is
    // then not applied. The way back to the defaults in roundTripThroughTheSettingsFile counts on
    // this.
    if (settings.mask)
        type("edtMaskMS", settings.maskMS);
    check("chkSyllableColors", settings.syllableColors);
    check("chkShrinkLongWords", settings.shrinkLongWords);
}

// Fails on a disabled button, where click() would do nothing and the test would carry on as if it
// had.
void clickButton(TPresentationForm &form, const char *name)
{
    auto *button = form.findChild<QPushButton *>(QString::fromLatin1(name));
    QVERIFY(button && button->isEnabled());
    button->click();
}

// Opened without text translation, so the CR LF pairs reach the caller. A file that cannot be
// opened gives an empty array, which fails the callers' contains() checks.
QByteArray settingsFileText(const TMainFormFixture &fixture)
{
    QFile file(fixture.form->settingsPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// How many pixels of the preview are of about this colour.
int pixelsNear(const QImage &image, QColor color)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = QColor::fromRgb(image.pixel(x, y));
            // Each channel may be off by at most 39, which admits slightly smoothed pixels but not
            // strongly blended ones. For pure blue (30, 30, 230) counts and (60, 60, 255) does
            // not.
            count += std::abs(c.red() - color.red()) < 40 &&
                     std::abs(c.green() - color.green()) < 40 &&
                     std::abs(c.blue() - color.blue()) < 40;
        }
    return count;
}

// True when some pixel of the column differs from the background.
bool columnHasInk(const QImage &image, int x, QRgb background)
{
    for (int y = 0; y < image.height(); ++y)
        if (image.pixel(x, y) != background)
            return true;
    return false;
}

} // namespace

class TestPresentationForm : public QObject
{
    Q_OBJECT

private slots:
    void defaultsWithoutKeys()
    {
        TMainFormFixture fixture;
        fixture.start();
        QVERIFY(fixture.form->presentation().settings() == TPresentationSettings());
        const TDrawingSurface &surface = *fixture.form->findChild<TDrawingSurface *>();
        // The surface must have the default style from the start, before any dialog has been
        // confirmed.
        QVERIFY(surface.wordStyle().shrinkToFit);
        QVERIFY(!surface.wordStyle().syllableColors);
        QCOMPARE(fixture.form->presentation().action()->text(), QStringLiteral("Darbietung…"));
    }

    // Every option set in the dialog is kept by OK, written at closing after the
    // older keys, and read back at the next start.
    void roundTripThroughTheSettingsFile()
    {
        TMainFormFixture fixture;
        fixture.start();
        const TPresentationSettings wanted = changedSettings();
        // Has to be the first of the three runs: it switches the syllable colours on, without
        // which the colour buttons stay disabled.
        runDialog(fixture, true, [&](TPresentationForm &form) { enter(form, wanted); });
        // The colours, one chooser each.
        runDialog(
            fixture, true,
            [&](TPresentationForm &form) { clickButton(form, "btnFirstSyllableColor"); },
            &wanted.firstSyllableColor);
        // A run of its own, because runDialog gives the same colour to each chooser it meets.
        runDialog(
            fixture, true,
            [&](TPresentationForm &form) { clickButton(form, "btnSecondSyllableColor"); },
            &wanted.secondSyllableColor);
        QVERIFY(fixture.form->presentation().settings() == wanted);
        const TDrawingSurface &surface = *fixture.form->findChild<TDrawingSurface *>();
        QVERIFY(surface.wordStyle() == TPresentationForm::wordStyle(wanted));

        fixture.form->close();
        const QByteArray saved = settingsFileText(fixture);
        // The exact text pins the order of the keys, 0 and 1 for switches, decimal colours and CR
        // LF line ends. 32768 is 0x008000, the green value 0x80 in the second byte.
        QVERIFY2(saved.contains("HistoryService=\r\nFixationMark=1\r\nFixationMarkMS=1250\r\n"
                                "VaryFixationMark=1\r\nMask=1\r\nMaskMS=2000\r\n"
                                "SyllableColors=1\r\nFirstSyllableColor=5649426\r\n"
                                "SecondSyllableColor=32768\r\nShrinkLongWords=0\r\n"),
                 saved.constData());

        fixture.form = fixture.createForm();
        QVERIFY(fixture.form->presentation().settings() == wanted);

        // And back to the defaults the same way.
        fixture.form->show();
        runDialog(fixture, true,
                  [&](TPresentationForm &form) { enter(form, TPresentationSettings()); });
        QVERIFY(fixture.form->presentation().settings() == [&] {
            TPresentationSettings expected;
            // These three keep the earlier values: enter leaves the mask's time alone when the
            // mask is off, and it sets no colours. The mark's time does return to its default.
            expected.maskMS = wanted.maskMS;
            expected.firstSyllableColor = wanted.firstSyllableColor;
            expected.secondSyllableColor = wanted.secondSyllableColor;
            return expected;
        }());
    }

    void cancelChangesNothing()
    {
        TMainFormFixture fixture;
        fixture.start();
        const TDrawingSurface &surface = *fixture.form->findChild<TDrawingSurface *>();
        // Held by value, because `surface` refers to the live object and would show a change on
        // both sides of the later comparison.
        const TDrawingSurface::TWordStyle styleBefore = surface.wordStyle();
        const std::uint32_t color = colors::fromRgb(0x40, 0x50, 0x60);
        runDialog(
            fixture, false,
            [&](TPresentationForm &form) {
                enter(form, changedSettings());
                clickButton(form, "btnFirstSyllableColor");
                // Proves that the dialog held a change before Cancel; otherwise the checks below
                // could pass with nothing to discard.
                QCOMPARE(form.settings().firstSyllableColor, color);
            },
            &color);
        QVERIFY(fixture.form->presentation().settings() == TPresentationSettings());
        QVERIFY(surface.wordStyle() == styleBefore);
        fixture.form->close();
        QVERIFY(settingsFileText(fixture).contains("FixationMark=0\r\n"));
        QVERIFY(settingsFileText(fixture).contains("ShrinkLongWords=1\r\n"));
    }

    // Times outside their range in a hand-edited file are brought into it.
    void timesFromTheFileAreClamped()
    {
        TMainFormFixture fixture;
        // This form only supplies the path. The one under test is created after save(), so that it
        // reads the changed times.
        TIniFile ini(fixture.createForm()->settingsPath());
        ini.writeInteger(QStringLiteral("LastSettings"), QStringLiteral("FixationMarkMS"), 99999);
        ini.writeInteger(QStringLiteral("LastSettings"), QStringLiteral("MaskMS"), -5);
        ini.save();
        fixture.form = fixture.createForm();
        QCOMPARE(fixture.form->presentation().settings().fixationMarkMS, 5000);
        QCOMPARE(fixture.form->presentation().settings().maskMS, 0);
    }

    // The preview shows the sample word as the surface would: in the syllables'
    // colours when they are on, shrunk to fit or cut at the edges.
    void previewFollowsTheOptions()
    {
        TMainFormFixture fixture;
        fixture.start();
        runDialog(fixture, false, [&](TPresentationForm &form) {
            const TPresentationPreview &preview = form.preview();
            QCOMPARE(preview.word(), TPresentationForm::previewWord());
            const QImage plain = preview.picture();
            // The corner pixel stands for the background, which holds as long as the word leaves
            // that corner blank.
            const QRgb background = plain.pixel(0, 0);
            QCOMPARE(pixelsNear(plain, Qt::blue), 0);
            QCOMPARE(pixelsNear(plain, Qt::red), 0);
            // Shrunk: the margins stay blank.
            QVERIFY(!columnHasInk(plain, 0, background));
            QVERIFY(!columnHasInk(plain, plain.width() - 1, background));

            enter(form, [] {
                TPresentationSettings settings;
                settings.syllableColors = true;
                return settings;
            }());
            // The preview follows the controls without OK, so a picture is taken anew after each
            // change. Since enter sets no colours, the default blue and red are expected.
            const QImage colored = preview.picture();
            QVERIFY(pixelsNear(colored, Qt::blue) > 100);
            QVERIFY(pixelsNear(colored, Qt::red) > 100);

            enter(form, [] {
                TPresentationSettings settings;
                settings.syllableColors = true;
                settings.shrinkLongWords = false;
                return settings;
            }());
            // At the fixed size the word runs over both edges.
            const QImage cut = preview.picture();
            QVERIFY(columnHasInk(cut, 0, background));
            QVERIFY(columnHasInk(cut, cut.width() - 1, background));
        });
    }

    // The time fields are usable only while their part is on.
    void timesFollowTheirSwitches()
    {
        TMainFormFixture fixture;
        fixture.start();
        runDialog(fixture, false, [&](TPresentationForm &form) {
            auto *markTime = form.findChild<QSpinBox *>("edtFixationMarkMS");
            auto *vary = form.findChild<QCheckBox *>("chkVaryFixationMark");
            auto *maskTime = form.findChild<QSpinBox *>("edtMaskMS");
            QVERIFY(!markTime->isEnabled() && !vary->isEnabled() && !maskTime->isEnabled());
            QCOMPARE(markTime->maximum(), 5000);
            QCOMPARE(maskTime->maximum(), 2000);
            form.findChild<QCheckBox *>("chkFixationMark")->click();
            // The two parts are independent: the mark's switch frees its time and its variation
            // but not the mask's time.
            QVERIFY(markTime->isEnabled() && vary->isEnabled() && !maskTime->isEnabled());
            form.findChild<QCheckBox *>("chkMask")->click();
            QVERIFY(maskTime->isEnabled());
            // Neither click touched the syllable colours, which are off by default and keep this
            // button disabled.
            QVERIFY(!form.findChild<QPushButton *>("btnFirstSyllableColor")->isEnabled());
        });
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its moc output has to be included below for the
// meta-object code to be linked in.
QTEST_MAIN(TestPresentationForm)
#include "tst_presentationform.moc"
