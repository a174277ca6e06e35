#include "TMainFormFixture.h"
#include "flash/TDrawingSurface.h"
#include "flash/WordFlash.h"
#include "frmPresentation/TPresentationControl.h"
#include "frmReader/TConsoleWordView.h"
#include "widgets/TFontDialog.h"
#include "words/Syllables.h"

#include <QtTest>

namespace {

const QString kLongWord = QStringLiteral("Donaudampfschifffahrtsgesellschaftskapitänsmütze");

// A surface in the default word font (Arial, 90 points) on white.
void setUpSurface(TDrawingSurface &surface, QSize size)
{
    surface.resize(size);
    surface.setCanvasFont(TFontDialog::toQFont(TWordFont{}));
    surface.setCanvasTextColor(Qt::black);
    surface.setBrushColor(Qt::white);
}

// The word's frame as a flash makes it: placed by the flash's rule.
TDrawingSurface::TFrames wordFrames(const TDrawingSurface &surface, const QString &word)
{
    const QSize extent = surface.textExtent(word);
    const TFlashPosition position =
        flashPosition(surface.width(), surface.height(), extent.width(), extent.height());
    return surface.renderFrames(position.x, position.y, word);
}

// The pixels that are not the background, as a mask.
QImage inkMask(const QImage &image)
{
    QImage mask(image.size(), QImage::Format_Mono);
    const QRgb background = qRgb(255, 255, 255);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            mask.setPixel(x, y, (image.pixel(x, y) | 0xFF000000u) != background ? 1 : 0);
    return mask;
}

// How many pixels are mostly of this hue: blue, red or grey.
int pixelsOf(const QImage &image, char hue)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = QColor::fromRgb(image.pixel(x, y));
            const bool blue = c.blue() > 200 && c.red() < 60 && c.green() < 60;
            const bool red = c.red() > 200 && c.blue() < 60 && c.green() < 60;
            const bool dark = c.red() < 60 && c.green() < 60 && c.blue() < 60;
            count += (hue == 'b' && blue) || (hue == 'r' && red) || (hue == 'k' && dark);
        }
    return count;
}

// The smallest rectangle holding every pixel that is not the white background.
QRect inkBounds(const QImage &image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) | 0xFF000000u) != qRgb(255, 255, 255))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

TDrawingSurface &mainSurface(TMainFormFixture &fixture)
{
    return *fixture.form->findChild<TDrawingSurface *>();
}

} // namespace

class TestWordPresentation : public QObject
{
    Q_OBJECT

private slots:
    // The surfaces colour syllables only once the patterns are read.
    void initTestCase() { QVERIFY(germanSyllables().isLoaded()); }

    // The word that a new user's first try showed as "fahrtsgesellsch" is shown
    // whole in the default font and window: smaller, inside the margins.
    void longWordShownWholeInTheDefaultWindow()
    {
        TMainFormFixture fixture;
        fixture.start();
        const TDrawingSurface &surface = mainSurface(fixture);
        QVERIFY(surface.wordStyle().shrinkToFit);
        QVERIFY(surface.fontFor(kLongWord).pixelSize() < surface.canvasFont().pixelSize());
        const QSize extent = surface.textExtent(kLongWord);
        const TFlashPosition position =
            flashPosition(surface.width(), surface.height(), extent.width(), extent.height());
        QVERIFY2(position.x >= 0 && position.x + extent.width() <= surface.width(),
                 qPrintable(QStringLiteral("%1 + %2 in %3")
                                .arg(position.x)
                                .arg(extent.width())
                                .arg(surface.width())));
        // Not a pixel of ink is cut off: the frame's area lies inside the surface.
        const TDrawingSurface::TFrames frames = wordFrames(surface, kLongWord);
        QVERIFY(frames.area.left() > 0);
        QVERIFY(frames.area.right() < surface.width() - 1);
        QVERIFY(surface.fitsWhole(kLongWord));
        // Just small enough: one pixel larger would not fit.
        QFont larger = surface.fontFor(kLongWord);
        larger.setPixelSize(larger.pixelSize() + 1);
        QVERIFY(QFontMetrics(larger).horizontalAdvance(kLongWord) >
                surface.width() - 2 * presentation::kFitMargin);
    }

    void wordsThatFitAreDrawnAsBefore_data()
    {
        QTest::addColumn<QString>("word");
        QTest::newRow("short") << QStringLiteral("Haus");
        QTest::newRow("two syllables") << QStringLiteral("Zwiebel");
        QTest::newRow("umlauts") << QStringLiteral("Bäckerei");
        QTest::newRow("wide but fitting") << QStringLiteral("Hubschrauber");
    }
    void wordsThatFitAreDrawnAsBefore()
    {
        QFETCH(QString, word);
        TDrawingSurface fixed;
        setUpSurface(fixed, QSize(784, 430));
        TDrawingSurface::TWordStyle style;
        style.shrinkToFit = false;
        fixed.setWordStyle(style);
        TDrawingSurface shrinking;
        setUpSurface(shrinking, QSize(784, 430));
        QVERIFY(shrinking.fitsWhole(word));
        QCOMPARE(shrinking.textExtent(word), fixed.textExtent(word));
        const TDrawingSurface::TFrames before = wordFrames(fixed, word);
        const TDrawingSurface::TFrames after = wordFrames(shrinking, word);
        QCOMPARE(after.area, before.area);
        QVERIFY(after.word == before.word);
    }

    // Turned off, the size stays fixed: the word is cut, and the surface says so.
    void longWordAtTheFixedSize()
    {
        TDrawingSurface surface;
        setUpSurface(surface, QSize(784, 430));
        TDrawingSurface::TWordStyle style;
        style.shrinkToFit = false;
        surface.setWordStyle(style);
        QCOMPARE(surface.fontFor(kLongWord), surface.canvasFont());
        QVERIFY(!surface.fitsWhole(kLongWord));
        const TDrawingSurface::TFrames frames = wordFrames(surface, kLongWord);
        QCOMPARE(frames.area.left(), 0);
        QCOMPARE(frames.area.right(), surface.width() - 1);
    }

    // The console shows the word the reader saw in the font the flash drew it
    // in: a long word shrunk, whole and centred, a word that fits at the set size.
    void consoleDrawsTheWordAsTheFlash_data()
    {
        QTest::addColumn<QString>("word");
        QTest::newRow("long word, shrunk") << kLongWord;
        QTest::newRow("wide but fitting") << QStringLiteral("Hubschrauber");
    }
    void consoleDrawsTheWordAsTheFlash()
    {
        QFETCH(QString, word);
        TDrawingSurface surface;
        setUpSurface(surface, QSize(784, 430));
        surface.setWindowColor(Qt::white);
        TConsoleWordView console(surface);
        console.showWord(word, TReadingMark::None);
        QImage image(console.size(), QImage::Format_RGB32);
        console.render(&image);

        const QRect ink = inkBounds(image);
        QVERIFY(!ink.isEmpty());
        QVERIFY2(ink.left() > 0 && ink.right() < image.width() - 1,
                 qPrintable(QStringLiteral("ink from %1 to %2 in %3")
                                .arg(ink.left())
                                .arg(ink.right())
                                .arg(image.width())));
        // The flash's letters, their text box centred in the console within a pixel.
        const QSize extent = surface.textExtent(word);
        const TFlashPosition position =
            flashPosition(surface.width(), surface.height(), extent.width(), extent.height());
        const TDrawingSurface::TFrames frames = surface.renderFrames(position.x, position.y, word);
        const QRect flashInk = inkBounds(frames.word).translated(frames.area.topLeft());
        QCOMPARE(ink.size(), flashInk.size());
        const QRect box(ink.topLeft() - (flashInk.topLeft() - QPoint(position.x, position.y)),
                        extent);
        const QPoint offCentre = box.center() - image.rect().center();
        QVERIFY2(std::abs(offCentre.x()) <= 1 && std::abs(offCentre.y()) <= 1,
                 qPrintable(QStringLiteral("text box %1,%2 %3×%4 in %5×%6")
                                .arg(box.x())
                                .arg(box.y())
                                .arg(box.width())
                                .arg(box.height())
                                .arg(image.width())
                                .arg(image.height())));
    }

    // The record says whether the word was cut at the surface's edges.
    void recordSaysWhetherTheWordFit_data()
    {
        QTest::addColumn<bool>("shrink");
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("didNotFit");
        QTest::newRow("shrunk") << true << kLongWord << false;
        QTest::newRow("fixed size") << false << kLongWord << true;
        QTest::newRow("short word, fixed size") << false << QStringLiteral("Haus") << false;
    }
    void recordSaysWhetherTheWordFit()
    {
        QFETCH(bool, shrink);
        QFETCH(QString, word);
        QFETCH(bool, didNotFit);
        TMainFormFixture fixture;
        fixture.start();
        TPresentationSettings settings;
        settings.shrinkLongWords = shrink;
        fixture.form->presentation().setSettings(settings);
        fixture.load(fixture.writeList(QStringLiteral("lang.txt"), word.toUtf8()));
        fixture.click("btnDisplay");
        QCOMPARE(fixture.form->flashRecord().size(), qsizetype(1));
        QCOMPARE(fixture.form->flashRecord().at(0).didNotFit, didNotFit);
    }

    // Drawn per syllable, the word keeps every pixel of its outline: only the
    // colours differ from the word in one colour.
    void syllableColorsKeepTheOutline_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("shrink");
        QTest::newRow("two syllables") << QStringLiteral("Zwiebel") << true;
        QTest::newRow("three syllables") << QStringLiteral("Schmetterling") << true;
        QTest::newRow("kerning pair at a split") << QStringLiteral("Kaffeetasse") << true;
        QTest::newRow("shrunk long word") << kLongWord << true;
        QTest::newRow("long word at the fixed size") << kLongWord << false;
    }
    void syllableColorsKeepTheOutline()
    {
        QFETCH(QString, word);
        QFETCH(bool, shrink);
        TDrawingSurface plain;
        setUpSurface(plain, QSize(784, 430));
        TDrawingSurface::TWordStyle style;
        style.shrinkToFit = shrink;
        plain.setWordStyle(style);
        TDrawingSurface colored;
        setUpSurface(colored, QSize(784, 430));
        style.syllableColors = true;
        colored.setWordStyle(style);

        const TDrawingSurface::TFrames one = wordFrames(plain, word);
        const TDrawingSurface::TFrames two = wordFrames(colored, word);
        QCOMPARE(two.area, one.area);
        QVERIFY(inkMask(two.word) == inkMask(one.word));
        QVERIFY(pixelsOf(two.word, 'b') > 100);
        QVERIFY(pixelsOf(two.word, 'r') > 100);
        QCOMPARE(pixelsOf(two.word, 'k'), 0);

        // Both colours the word's own: the very same pixels as without syllables.
        style.firstSyllableColor = Qt::black;
        style.secondSyllableColor = Qt::black;
        colored.setWordStyle(style);
        QVERIFY(wordFrames(colored, word).word == one.word);
    }

    // The fixation mark is a small cross at the centre of the word's place, the
    // mask a row of '#' as wide as the word and centred alike, in the word's
    // font (a long word's smaller one too); asked for only, the frames hold them.
    void markAndMaskFrames_data()
    {
        QTest::addColumn<QString>("word");
        QTest::newRow("short word") << QStringLiteral("Haus");
        QTest::newRow("long word, shrunk") << kLongWord;
    }
    void markAndMaskFrames()
    {
        QFETCH(QString, word);
        TDrawingSurface surface;
        setUpSurface(surface, QSize(752, 499));
        const QSize extent = surface.textExtent(word);
        const TFlashPosition position =
            flashPosition(surface.width(), surface.height(), extent.width(), extent.height());
        const TDrawingSurface::TFrames plain = surface.renderFrames(position.x, position.y, word);
        QVERIFY(plain.mark.isNull() && plain.mask.isNull());
        const TDrawingSurface::TFrames frames =
            surface.renderFrames(position.x, position.y, word, {}, true, true);
        QVERIFY(!frames.mark.isNull() && !frames.mask.isNull());
        QCOMPARE(frames.mark.size(), frames.word.size());
        QCOMPARE(frames.mask.size(), frames.word.size());

        // In surface coordinates.
        const QRect wordInk = inkBounds(frames.word).translated(frames.area.topLeft());
        const QRect markInk = inkBounds(frames.mark).translated(frames.area.topLeft());
        const QRect maskInk = inkBounds(frames.mask).translated(frames.area.topLeft());
        const QPoint boxCentre = QRect(QPoint(position.x, position.y), extent).center();
        QVERIFY2((markInk.center() - boxCentre).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("mark at %1,%2, the word's box centred at %3,%4")
                                .arg(markInk.center().x())
                                .arg(markInk.center().y())
                                .arg(boxCentre.x())
                                .arg(boxCentre.y())));
        QCOMPARE(markInk.width(), markInk.height());
        QVERIFY(markInk.width() >= 9 && markInk.width() < wordInk.height() / 2);
        // One '#' less or more than the word's width, never wider than the surface.
        const int hashWidth = QFontMetrics(surface.fontFor(word)).horizontalAdvance('#');
        QVERIFY2(std::abs(maskInk.width() - wordInk.width()) <= hashWidth,
                 qPrintable(QStringLiteral("mask %1 px, word %2 px")
                                .arg(maskInk.width())
                                .arg(wordInk.width())));
        QVERIFY(std::abs(maskInk.center().x() - wordInk.center().x()) <= 3);
        QVERIFY(maskInk.left() > 0 && maskInk.right() < surface.width() - 1);
        QVERIFY(maskInk.intersects(wordInk));
    }

    // A list line may give the word's syllables ("Ka|kao" where the patterns
    // find Ka-ka-o): the surface colours those.
    void givenSyllablesColourTheWord()
    {
        TDrawingSurface surface;
        setUpSurface(surface, QSize(784, 430));
        TDrawingSurface::TWordStyle style;
        style.syllableColors = true;
        surface.setWordStyle(style);
        const QString word = QStringLiteral("Kakao");
        const int redOfPatterns = pixelsOf(wordFrames(surface, word).word, 'r'); // "ka"
        QVERIFY(redOfPatterns > 100);
        surface.setGivenSyllables(word, {2});
        const int redOfGiven = pixelsOf(wordFrames(surface, word).word, 'r'); // "kao"
        QVERIFY2(redOfGiven > redOfPatterns * 5 / 4,
                 qPrintable(QStringLiteral("%1 red pixels given, %2 by the patterns")
                                .arg(redOfGiven)
                                .arg(redOfPatterns)));
        // Given as one syllable: one colour.
        surface.setGivenSyllables(word, {});
        QCOMPARE(pixelsOf(wordFrames(surface, word).word, 'r'), 0);
        // Another word still has the patterns' syllables.
        QVERIFY(pixelsOf(wordFrames(surface, QStringLiteral("Tomate")).word, 'r') > 100);
    }

    // The program flashes a marked line without its marks, in its syllables,
    // and records the word as shown.
    void markedLineIsFlashedWithoutMarks()
    {
        TMainFormFixture fixture;
        fixture.start();
        TPresentationSettings settings;
        settings.syllableColors = true;
        fixture.form->presentation().setSettings(settings);
        fixture.load(fixture.writeList(QStringLiteral("silben.txt"), "Ka|kao\r\nE-Mail\r\n"));
        fixture.click("btnDisplay");
        fixture.click("btnNext");
        const TFlashRecord &record = fixture.form->flashRecord();
        QCOMPARE(record.size(), qsizetype(2));
        QCOMPARE(record.at(0).word, QStringLiteral("Kakao"));
        QCOMPARE(record.at(1).word, QStringLiteral("E-Mail"));
    }

    // A word never waits for the syllables: until they are read, it is shown in
    // one colour and the record says so; once they are, in its colours.
    void wordBeforeTheSyllablesAreReady()
    {
        TMainFormFixture fixture;
        fixture.start();
        TPresentationSettings settings;
        settings.syllableColors = true;
        fixture.form->presentation().setSettings(settings);
        auto *surface = fixture.form->findChild<TDrawingSurface *>();
        QVERIFY(surface);
        const TSyllabifier *ready = nullptr;
        surface->setSyllablesSource([&ready] { return ready; });
        fixture.load(fixture.writeList(QStringLiteral("tomate.txt"), "Tomate\r\nTomate\r\n"));
        fixture.click("btnDisplay");
        QCOMPARE(fixture.form->flashRecord().size(), qsizetype(1));
        QVERIFY(fixture.form->flashRecord().at(0).syllablesPending);
        QCOMPARE(pixelsOf(wordFrames(*surface, QStringLiteral("Tomate")).word, 'r'), 0);

        ready = &germanSyllables();
        fixture.click("btnNext");
        QCOMPARE(fixture.form->flashRecord().size(), qsizetype(2));
        QVERIFY(!fixture.form->flashRecord().at(1).syllablesPending);
        QVERIFY(pixelsOf(wordFrames(*surface, QStringLiteral("Tomate")).word, 'r') > 100);
    }

    void wordWithoutSplitStaysOneColour()
    {
        TDrawingSurface surface;
        setUpSurface(surface, QSize(784, 430));
        TDrawingSurface::TWordStyle style;
        style.syllableColors = true;
        surface.setWordStyle(style);
        const TDrawingSurface::TFrames frames = wordFrames(surface, QStringLiteral("Haus"));
        QCOMPARE(pixelsOf(frames.word, 'b'), 0);
        QCOMPARE(pixelsOf(frames.word, 'r'), 0);
        QVERIFY(pixelsOf(frames.word, 'k') > 100);
    }
};

QTEST_MAIN(TestWordPresentation)
#include "tst_wordpresentation.moc"
