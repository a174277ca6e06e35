#include "flash/TDrawingSurface.h"

#include <QFontMetrics>
#include <QtTest>

// A word far wider than the surface is laid out as its middle part only: the part
// is wide enough to cover the surface, centred on the word's middle, never splits
// a character, and measuring and drawing agree on it.
class TestDrawingSurface : public QObject
{
    Q_OBJECT

private slots:
    void laidOutPart_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<bool>("whole");

        QTest::newRow("short word") << QStringLiteral("Straßenbahn") << 40 << true;
        QTest::newRow("at the limit")
            << QString(TDrawingSurface::kLongTextLength, QLatin1Char('m')) << 40 << true;
        QTest::newRow("one long line") << QString(1'000'000, QLatin1Char('m')) << 40 << false;
        QTest::newRow("mixed letters")
            << QStringLiteral("Kürbis Öl ").repeated(50'000) << 24 << false;
        // Characters of two code units; an odd offset would split one at the start.
        QTest::newRow("two code units each")
            << QStringLiteral("a").append(QString::fromUtf8("\xF0\x9D\x90\x80").repeated(300'000))
            << 30 << false;
        // So small that 2048 characters do not cover the surface twice: the part grows.
        QTest::newRow("tiny font") << QString(200'000, QLatin1Char('i')) << 1 << false;
    }

    void laidOutPart()
    {
        QFETCH(QString, text);
        QFETCH(int, pixelSize);
        QFETCH(bool, whole);

        TDrawingSurface surface;
        surface.resize(740, 410);
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(pixelSize);
        surface.setCanvasFont(font);
        const QFontMetrics metrics(font);

        const QString part = surface.laidOutPart(text);
        if (whole) {
            QCOMPARE(part, text);
        } else {
            QVERIFY(part.size() < text.size());
            QVERIFY2(metrics.horizontalAdvance(part) >= 2 * surface.width(),
                     qPrintable(QString::number(metrics.horizontalAdvance(part))));
            // Taken from the middle of the word, give or take one code unit.
            const qsizetype middle = (text.size() - part.size()) / 2;
            QVERIFY(text.sliced(middle - 1, part.size()) == part ||
                    text.sliced(middle, part.size()) == part ||
                    text.sliced(middle + 1, part.size()) == part);
            QVERIFY(!part.front().isLowSurrogate());
            QVERIFY(!part.back().isHighSurrogate());
        }

        // Measuring and drawing use the same part, so the flash centres what it draws.
        const QSize extent = surface.textExtent(text);
        QCOMPARE(extent, QSize(metrics.horizontalAdvance(part), metrics.height()));
        surface.drawText(10, 20, text);
        QCOMPARE(surface.shownText(), part);
        QVERIFY(surface.shownTextRect().contains(QRect(QPoint(10, 20), extent)));
    }

    void emptyTextHasNoExtent()
    {
        TDrawingSurface surface;
        surface.resize(740, 410);
        QCOMPARE(surface.textExtent(QString()), QSize(0, 0));
    }
};

QTEST_MAIN(TestDrawingSurface)
#include "tst_drawingsurface.moc"
