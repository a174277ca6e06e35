/*
 * Checks the timing and sizing arithmetic behind a word flash: which parts are shown and for how
 * long, how mark times are limited and varied, and which text size fits a given width. Most checks
 * are table driven: a _data slot lists inputs with the results worked out by hand, and the slot of
 * the same name runs once per row. Widths come from small functions and random numbers from seeded
 * generators, so neither fonts nor a display are needed. The checks share no state and can run in
 * any order.
 */
#include "core/Presentation.h"

#include <QtTest>

#include <vector>

using presentation::TFlashPart;
using presentation::TFlashPartKind;

// The test table stores its cells as Qt meta types, so the vector has to be declared as one before
// it can be a column.
Q_DECLARE_METATYPE(std::vector<TFlashPart>)

namespace {

// Leaving out the frames gives 0, which is what the rows without a refresh lock expect.
TFlashPart part(TFlashPartKind kind, std::int32_t ms, std::int32_t frames = 0)
{
    return {kind, ms, frames};
}

// The blank closes each expected sequence with 0 ms and 0 frames, under the refresh lock as well.
const TFlashPart kBlank{TFlashPartKind::Blank, 0, 0};

// Turns a sequence into text such as "word 250 ms/15, blank 0 ms/0", so that a failed comparison
// shows both sequences and not just that they differ.
QString describe(const std::vector<TFlashPart> &parts)
{
    // Indexed by the enumerator's value: the names must stand in the order of TFlashPartKind, and
    // a new kind needs an entry here or the lookup runs past the end.
    static const char *names[] = {"mark", "word", "mask", "blank"};
    QStringList texts;
    for (const TFlashPart &each : parts)
        texts.append(QStringLiteral("%1 %2 ms/%3")
                         .arg(QLatin1String(names[static_cast<int>(each.kind)]))
                         .arg(each.durationMS)
                         .arg(each.frames));
    return texts.join(QStringLiteral(", "));
}

} // namespace

class TestPresentation : public QObject
{
    Q_OBJECT

private slots:
    void defaults()
    {
        const TPresentationSettings settings;
        QVERIFY(!settings.fixationMark);
        QCOMPARE(settings.fixationMarkMS, 500);
        QVERIFY(!settings.varyFixationMark);
        QVERIFY(!settings.mask);
        QCOMPARE(settings.maskMS, 100);
        QVERIFY(!settings.syllableColors);
        QCOMPARE(settings.firstSyllableColor, colors::fromRgb(0, 0, 255));
        QCOMPARE(settings.secondSyllableColor, colors::fromRgb(255, 0, 0));
        QVERIFY(settings.shrinkLongWords);
    }

    // A refreshHz of 0 selects the counter timing, where the expected frames stay 0. Otherwise the
    // frames are the time divided by the refresh period: 250 ms at 60 Hz is 250 × 60 / 1000 = 15.
    void flashParts_data()
    {
        QTest::addColumn<bool>("mark");
        QTest::addColumn<bool>("mask");
        QTest::addColumn<qint32>("markMS");
        QTest::addColumn<qint32>("maskMS");
        QTest::addColumn<qint32>("displayTimeMS");
        QTest::addColumn<double>("refreshHz");
        QTest::addColumn<std::vector<TFlashPart>>("expected");
        using K = TFlashPartKind;
        // The counter timing: milliseconds only.
        QTest::newRow("counter: word alone") << false << false << 500 << 100 << 250 << 0.0
                                             << std::vector{part(K::Word, 250), kBlank};
        QTest::newRow("counter: mark, word")
            << true << false << 500 << 100 << 250 << 0.0
            << std::vector{part(K::Mark, 500), part(K::Word, 250), kBlank};
        QTest::newRow("counter: word, mask")
            << false << true << 500 << 100 << 250 << 0.0
            << std::vector{part(K::Word, 250), part(K::Mask, 100), kBlank};
        QTest::newRow("counter: mark, word, mask")
            << true << true << 730 << 2000 << 35 << 0.0
            << std::vector{part(K::Mark, 730), part(K::Word, 35), part(K::Mask, 2000), kBlank};
        // The mark is switched on here, yet its zero time drops it from the sequence instead of
        // leaving a part of 0 ms.
        QTest::newRow("counter: a mark of 0 ms is none")
            << true << true << 0 << 100 << 250 << 0.0
            << std::vector{part(K::Word, 250), part(K::Mask, 100), kBlank};
        QTest::newRow("counter: a mask of 0 ms is none")
            << true << true << 500 << 0 << 250 << 0.0
            << std::vector{part(K::Mark, 500), part(K::Word, 250), kBlank};
        QTest::newRow("counter: times of parts that are off do not matter")
            << false << false << 0 << 0 << 20000 << 0.0
            << std::vector{part(K::Word, 20000), kBlank};
        // The refresh lock: each part rounded to whole refreshes as the display time is.
        QTest::newRow("60 Hz: word alone") << false << false << 500 << 100 << 250 << 60.0
                                           << std::vector{part(K::Word, 250, 15), kBlank};
        // 35 ms is 2.1 refreshes and becomes 2; the part still carries the 35 ms it was asked for.
        QTest::newRow("60 Hz: mark, word")
            << true << false << 500 << 100 << 35 << 60.0
            << std::vector{part(K::Mark, 500, 30), part(K::Word, 35, 2), kBlank};
        QTest::newRow("60 Hz: word, mask")
            << false << true << 500 << 100 << 250 << 60.0
            << std::vector{part(K::Word, 250, 15), part(K::Mask, 100, 6), kBlank};
        // 25 ms is 1.5 refreshes and rounds up, 24 ms rounds down, 1 ms is still one.
        QTest::newRow("60 Hz: halves round up, short parts last a refresh")
            << true << true << 25 << 1 << 24 << 60.0
            << std::vector{part(K::Mark, 25, 2), part(K::Word, 24, 1), part(K::Mask, 1, 1), kBlank};
        // Only the word needs rounding here: 100 ms is 14.4 refreshes and becomes 14, while 5000
        // ms and 2000 ms are exactly 720 and 288.
        QTest::newRow("144 Hz: mark, word, mask")
            << true << true << 5000 << 2000 << 100 << 144.0
            << std::vector{part(K::Mark, 5000, 720), part(K::Word, 100, 14),
                           part(K::Mask, 2000, 288), kBlank};
    }
    void flashParts()
    {
        QFETCH(bool, mark);
        QFETCH(bool, mask);
        QFETCH(qint32, markMS);
        QFETCH(qint32, maskMS);
        QFETCH(qint32, displayTimeMS);
        QFETCH(double, refreshHz);
        QFETCH(std::vector<TFlashPart>, expected);
        TPresentationSettings settings;
        settings.fixationMark = mark;
        settings.fixationMarkMS = 999; // this flash's mark time is the one handed in
        settings.mask = mask;
        settings.maskMS = maskMS;
        // The function takes the refresh period in milliseconds, about 16.67 for 60 Hz. The rate
        // of 0 is passed on as 0.0 and never divided by.
        const std::vector<TFlashPart> parts = presentation::flashParts(
            settings, displayTimeMS, markMS, refreshHz > 0 ? 1000.0 / refreshHz : 0.0);
        // The text comparison comes first because it ends the test with a readable message; the
        // comparison after it checks the parts themselves.
        QCOMPARE(describe(parts), describe(expected));
        QVERIFY(parts == expected);
    }

    // The mark is held to 0 to 5000 ms and the mask to 0 to 2000 ms, both ends included. The last
    // two rows lie outside on either side.
    void clamped_data()
    {
        QTest::addColumn<qint32>("markMS");
        QTest::addColumn<qint32>("maskMS");
        QTest::addColumn<qint32>("expectedMarkMS");
        QTest::addColumn<qint32>("expectedMaskMS");
        QTest::newRow("inside") << 500 << 100 << 500 << 100;
        QTest::newRow("bounds") << 5000 << 2000 << 5000 << 2000;
        QTest::newRow("above") << 5001 << 2001 << 5000 << 2000;
        QTest::newRow("negative") << -1 << -100 << 0 << 0;
    }
    void clamped()
    {
        QFETCH(qint32, markMS);
        QFETCH(qint32, maskMS);
        QFETCH(qint32, expectedMarkMS);
        QFETCH(qint32, expectedMaskMS);
        TPresentationSettings settings;
        settings.fixationMarkMS = markMS;
        settings.maskMS = maskMS;
        const TPresentationSettings result = presentation::clamped(settings);
        QCOMPARE(result.fixationMarkMS, expectedMarkMS);
        QCOMPARE(result.maskMS, expectedMaskMS);
    }

    void markTimeBounds_data()
    {
        QTest::addColumn<qint32>("markMS");
        QTest::addColumn<qint32>("lowest");
        QTest::addColumn<qint32>("highest");
        QTest::newRow("default") << 500 << 250 << 750;
        // Half of 501 is 250.5, so the exact limits are 250.5 and 751.5. The lower one rounds up
        // and the upper one down, which keeps both within 50 %. By the same rule 1 ms leaves only
        // 1.
        QTest::newRow("odd: inside ±50 %") << 501 << 251 << 751;
        QTest::newRow("largest") << 5000 << 2500 << 7500;
        QTest::newRow("one") << 1 << 1 << 1;
        QTest::newRow("zero") << 0 << 0 << 0;
    }
    void markTimeBounds()
    {
        QFETCH(qint32, markMS);
        QFETCH(qint32, lowest);
        QFETCH(qint32, highest);
        const presentation::TMarkBounds bounds = presentation::markTimeBounds(markMS);
        QCOMPARE(bounds.lowest, lowest);
        QCOMPARE(bounds.highest, highest);

        // Drawn times stay inside the bounds and reach both ends.
        TPresentationSettings settings;
        settings.fixationMark = true;
        settings.varyFixationMark = true;
        settings.fixationMarkMS = markMS;
        // The fixed seed gives the same raw numbers on each run, so a failure can be repeated.
        std::mt19937 generator(7);
        // Both start at the opposite extreme, so the first draw replaces them.
        std::int32_t seenLowest = std::numeric_limits<std::int32_t>::max();
        std::int32_t seenHighest = std::numeric_limits<std::int32_t>::min();
        // The largest row has 5001 possible times. If they are equally likely, 20000 draws still
        // miss a given end about twice in a hundred seeds, so another seed or a smaller count can
        // make the check of the ends fail.
        for (int draw = 0; draw < 20000; ++draw) {
            const std::int32_t ms = presentation::markTimeForFlash(settings, generator);
            QVERIFY2(ms >= lowest && ms <= highest, qPrintable(QString::number(ms)));
            seenLowest = std::min(seenLowest, ms);
            seenHighest = std::max(seenHighest, ms);
        }
        QCOMPARE(seenLowest, lowest);
        QCOMPARE(seenHighest, highest);
    }

    void markTimeWithoutVariation()
    {
        TPresentationSettings settings;
        settings.fixationMark = true;
        settings.fixationMarkMS = 640;
        std::mt19937 generator(1);
        // Comparing generators compares their whole state, so this copy reveals even a single
        // number drawn.
        const std::mt19937 before = generator;
        QCOMPARE(presentation::markTimeForFlash(settings, generator), 640);
        QVERIFY(generator == before); // draws nothing
    }

    // The mark itself stays off, as it is by default: the variation has to work from
    // varyFixationMark alone. Even draws would give about 165 different times, well above the 100
    // asked for.
    void variationSpreadsTheTimes()
    {
        TPresentationSettings settings;
        settings.varyFixationMark = true;
        settings.fixationMarkMS = 500;
        std::mt19937 generator(3);
        QSet<std::int32_t> seen;
        for (int draw = 0; draw < 200; ++draw)
            seen.insert(presentation::markTimeForFlash(settings, generator));
        // 501 possible times: two hundred draws give many different ones.
        QVERIFY2(seen.size() > 100, qPrintable(QString::number(seen.size())));
    }

    void fittingPixelSize_data()
    {
        QTest::addColumn<int>("charactersWide"); // width = size × this / 2
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<int>("available");
        QTest::addColumn<int>("expected"); // 0: fits at no size
        // Room to spare: drawn at the set size, not enlarged to fill it.
        QTest::newRow("fits as it is") << 10 << 120 << 1000 << 120;
        QTest::newRow("fits exactly") << 10 << 120 << 600 << 120;
        QTest::newRow("one pixel too wide") << 10 << 120 << 599 << 119;
        // At 32 the word is 32 × 48 / 2 = 768 wide and fits into 784; at 33 it would be 792.
        QTest::newRow("long word") << 48 << 120 << 784 << 32;
        QTest::newRow("down to the smallest size") << 100 << 120 << 300 << 6;
        // The smallest size, 6, needs 300. With 299 there is no result at all, rather than a size
        // that overflows.
        QTest::newRow("too wide at the smallest size") << 100 << 120 << 299 << 0;
        QTest::newRow("no room") << 10 << 120 << 0 << 0;
    }
    void fittingPixelSize()
    {
        QFETCH(int, charactersWide);
        QFETCH(int, pixelSize);
        QFETCH(int, available);
        QFETCH(int, expected);
        // The rows use even character counts, so the integer division loses nothing.
        const auto widthAt = [charactersWide](int size) {
            return size * charactersWide / 2;
        };
        const std::optional<int> size =
            presentation::fittingPixelSize(widthAt, pixelSize, available, 6);
        QCOMPARE(size.value_or(0), expected);
        if (size) {
            QVERIFY(widthAt(*size) <= available);
            // A reduced size must be the largest that fits, so one pixel more has to overflow. At
            // the full size there is nothing to check, as the word is never enlarged.
            if (*size < pixelSize)
                QVERIFY(widthAt(*size + 1) > available); // just small enough
        }
    }

    // Hinting can make one size a pixel wider than the next larger one; the size
    // found still fits.
    void fittingPixelSizeWithUnevenWidths()
    {
        // Multiples of 3 are 15 wider: size 9 takes 105, but size 10 only 100.
        const auto widthAt = [](int size) {
            return size * 10 + (size % 3 == 0 ? 15 : 0);
        };
        // Size 6 takes 75, so a fitting size exists from the first width on; the last widths also
        // hold the full size, 1215.
        for (int available = 100; available < 1300; available += 7) {
            const std::optional<int> size =
                presentation::fittingPixelSize(widthAt, 120, available, 6);
            // That the next size overflows is not checked, since widths here do not grow steadily.
            QVERIFY(size.has_value());
            QVERIFY2(widthAt(*size) <= available, qPrintable(QString::number(available)));
        }
    }

    void fitWidth()
    {
        QCOMPARE(presentation::fitWidth(800), 800 - 2 * presentation::kFitMargin);
        // A width smaller than both margins gives 0, not a negative number.
        QCOMPARE(presentation::fitWidth(4), 0);
    }
};

QTEST_GUILESS_MAIN(TestPresentation)
#include "tst_presentation.moc"
