/*
 * Breaks a report into pages of positioned items and paints them on a device. The constructor does
 * all the measuring: the add methods put items on the last page and move FY, the next free
 * position, downwards, while need() starts a new page when a block does not fit. paintPage() then
 * only draws the stored items and adds the footer, whose page total is known because the layout is
 * complete. Positions are in the device's own pixels, so a layout suits only the device it was
 * made for. paintHistoryReport() joins both steps, and historyReportPdf() runs it on a writer in
 * memory.
 */
#include "frmHistory/THistoryReportLayout.h"

#include "frmHistory/THistoryChart.h"

#include <QBuffer>
#include <QChart>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QLocale>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

namespace {

// Indexes into FFonts, stored as plain int in the items. A new font goes before kFontCount, which
// sizes the list, and needs its own entry in the constructor.
enum TFont
{
    kBody,
    kTitle,
    kHeading,
    kSmall,
    kSmallBold,
    kFooter,
    kFontCount
};

// The chart is laid out at this size in its own units and scaled onto the page.
constexpr double kChartWidth = 720;
// Only the ratio to the width affects the height on the page: an area 7200 pixels wide gives a
// chart 3400 high.
constexpr double kChartHeight = 340;

QFont reportFont(double points, bool bold)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    // The same line breaks on a screen, a printer and in a PDF file.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

} // namespace

THistoryReportLayout::THistoryReportLayout(const THistoryReport &report, QPaintDevice &device)
    : FDevice(device), FFooter(report.footer)
{
    FFonts.resize(kFontCount);
    FFonts[kBody] = reportFont(10, false);
    FFonts[kTitle] = reportFont(16, true);
    FFonts[kHeading] = reportFont(12, true);
    FFonts[kSmall] = reportFont(8.5, false);
    FFonts[kSmallBold] = reportFont(8.5, true);
    FFonts[kFooter] = reportFont(8, false);
    // Turns points into device pixels: at 1200 dpi a point is 1200 / 72, about 16.7 pixels, so a
    // gap of 4 points is about 67.
    FUnit = device.logicalDpiY() / 72.0;
    FWidth = device.width();
    // The body ends 2.5 footer lines above the page's end. paintPage() uses the lowest line for
    // the footer text and draws its rule 1.5 lines up, which leaves one line free above the rule.
    FBottom = device.height() - 2.5 * lineHeight(kFooter);
    FPages.emplace_back();

    addParagraph(report.title, kTitle, 0);
    FY += 4 * FUnit;
    for (const QString &fact : report.facts)
        addParagraph(fact, kBody, 0);

    // The height passed with a heading is what must fit below it on the same page, here the first
    // line of text.
    addHeading(QStringLiteral("Zusammenfassung"), lineHeight(kBody));
    for (const QString &sentence : report.summary)
        addParagraph(sentence, kBody, 3 * FUnit);

    if (report.hasSessions()) {
        FChart = makeHistoryChart(report.sessions);
        FChart->setBackgroundRoundness(0);
        FChart->setDropShadowEnabled(false);
        FChart->resize(kChartWidth, kChartHeight);
        FScene = std::make_unique<QGraphicsScene>();
        // The scene takes ownership of the chart, so FChart is a plain pointer that is valid as
        // long as FScene lives and must not be deleted separately.
        FScene->addItem(FChart);
        FScene->setSceneRect(0, 0, kChartWidth, kChartHeight);
        // Asks for the chart's full height, so the heading and the chart move to a new page
        // together.
        addHeading(QStringLiteral("Schwelle und Anteil richtig"),
                   FWidth * kChartHeight / kChartWidth);
        addChart();

        // Six small lines cover the three-line table header, its gaps and a first row of 1.3
        // lines, so the heading is not parted from the start of its table.
        addHeading(QStringLiteral("Sitzungen"), 6 * lineHeight(kSmall));
        std::vector<QStringList> rows;
        for (const THistoryReportRow &row : report.rows)
            rows.push_back({row.date, row.list, row.words, row.shareRight, row.threshold,
                            row.startTime, row.endTime, row.timing});
        // Widths and alignments go by position and must match the order and number of the cells
        // pushed above. These widths add up to 100, so each reads as a percentage of the page.
        addTable(historyReportColumnTitles(), rows, {16, 22, 8, 10, 10, 10, 10, 14},
                 {false, false, true, true, true, true, true, false});

        addHeading(QStringLiteral("Am häufigsten falsch gelesen"), 6 * lineHeight(kSmall));
        if (report.wrongWords.empty()) {
            addParagraph(QStringLiteral("Kein Wort wurde falsch gelesen."), kBody, 0);
        } else {
            const QLocale german(QLocale::German, QLocale::Germany);
            rows.clear();
            for (const THistoryWordCount &word : report.wrongWords)
                rows.push_back({word.word, german.toString(word.count)});
            addTable({QStringLiteral("Wort"), QStringLiteral("falsch gelesen")}, rows, {40, 15},
                     {false, true});
        }

        addHeading(QStringLiteral("Verwendete Wortlisten"), lineHeight(kBody));
        for (const THistoryListUse &list : report.lists)
            addParagraph(QStringLiteral("%1 (%2)").arg(
                             list.listFile.isEmpty() ? QStringLiteral("ohne Liste") : list.listFile,
                             list.sessions == 1
                                 ? QStringLiteral("1 Sitzung")
                                 : QStringLiteral("%1 Sitzungen").arg(list.sessions)),
                         kBody, 0);
    }

    if (!report.remarks.isEmpty()) {
        addHeading(QStringLiteral("Bemerkungen"), lineHeight(kBody));
        // Each typed line becomes its own paragraph; an empty one still takes up a line's height.
        for (const QString &line : report.remarks.split(QLatin1Char('\n')))
            addParagraph(line, kBody, 0);
    }
}

// Defined here, where QGraphicsScene is a complete type, because the header only declares it and
// the unique_ptr needs the full type to delete it.
THistoryReportLayout::~THistoryReportLayout() = default;

// Measured for the device, not the screen, so that heights match what is painted there.
double THistoryReportLayout::lineHeight(int font) const
{
    return QFontMetricsF(FFonts[std::size_t(font)], &FDevice).lineSpacing();
}

void THistoryReportLayout::newPage()
{
    FPages.emplace_back();
    FY = 0;
}

// At the top of a page nothing is done, even for a block taller than the page; a break there would
// only leave an empty page behind.
void THistoryReportLayout::need(double height)
{
    if (FY > 0 && FY + height > FBottom)
        newPage();
}

// Wraps the text to the page's width and stores each line as an item of its own, so a long
// paragraph can go on across pages. Blank text only moves FY down by one line, without an item or
// a page check.
void THistoryReportLayout::addParagraph(const QString &text, int font, double spaceBefore)
{
    const double height = lineHeight(font);
    if (text.trimmed().isEmpty()) {
        FY += height;
        return;
    }
    // No space at the top of a page, where there is nothing above to keep apart from.
    if (FY > 0)
        FY += spaceBefore;
    QTextLayout layout(text, FFonts[std::size_t(font)], &FDevice);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set first: it decides how much text the line takes, and the start and
        // length read below depend on it.
        line.setLineWidth(FWidth);
        need(height);
        TItem item;
        item.rect = QRectF(0, FY, FWidth, height);
        item.text = text.mid(line.textStart(), line.textLength());
        item.font = font;
        item.alignment = Qt::AlignLeft | Qt::AlignVCenter;
        FPages.back().push_back(item);
        FY += height;
    }
    layout.endLayout();
}

void THistoryReportLayout::addHeading(const QString &text, double keepBelow)
{
    const double space = lineHeight(kBody);
    // A heading stays with what follows it.
    need(space + lineHeight(kHeading) + 2 * FUnit + keepBelow);
    addParagraph(text, kHeading, space);
    FY += 2 * FUnit;
}

// Does not check for room; addTable() calls it after need() or on a new page.
void THistoryReportLayout::addTableHeader(const QStringList &titles,
                                          const std::vector<double> &widths,
                                          const std::vector<bool> &rightAligned)
{
    // Titles may take three lines.
    const double height = 3 * lineHeight(kSmallBold);
    double x = 0;
    for (int column = 0; column < titles.size(); ++column) {
        TItem item;
        // Leaves 2 points free on each side of the column, as the cells in addTable() do, so
        // titles and values line up.
        item.rect = QRectF(x + 2 * FUnit, FY, widths[std::size_t(column)] - 4 * FUnit, height);
        item.text = titles[column];
        item.font = kSmallBold;
        item.alignment = (rightAligned[std::size_t(column)] ? Qt::AlignRight : Qt::AlignLeft) |
                         Qt::AlignBottom | Qt::TextWordWrap;
        FPages.back().push_back(item);
        x += widths[std::size_t(column)];
    }
    FY += height + 2 * FUnit;
    TItem rule;
    rule.kind = TKind::Rule;
    // After the loop x is the sum of the column widths, so the rule is as wide as the table, not
    // the page.
    rule.rect = QRectF(0, FY, x, 0);
    FPages.back().push_back(rule);
    FY += 2 * FUnit;
}

void THistoryReportLayout::addTable(const QStringList &titles, const std::vector<QStringList> &rows,
                                    const std::vector<double> &widths,
                                    const std::vector<bool> &rightAligned)
{
    double total = 0;
    for (double width : widths)
        total += width;
    // Parts of the page's width; a narrow table (few columns) takes part of it.
    const double share = widths.size() > 2 ? 1.0 : 0.5;
    // With widths 40 and 15 the total is 55 and the share 0.5, so the columns take 40 / 55 / 2,
    // about 36 %, and about 14 % of the page's width.
    std::vector<double> columns;
    for (double width : widths)
        columns.push_back(FWidth * share * width / total);
    const double rowHeight = 1.3 * lineHeight(kSmall);
    const QFontMetricsF metrics(FFonts[kSmall], &FDevice);
    // Room for the header and one row, so that a header does not stand alone at the foot of a
    // page.
    need(3 * lineHeight(kSmallBold) + 4 * FUnit + rowHeight);
    addTableHeader(titles, columns, rightAligned);
    for (const QStringList &cells : rows) {
        if (FY + rowHeight > FBottom) {
            // The header again on every page the table goes on.
            newPage();
            addTableHeader(titles, columns, rightAligned);
        }
        double x = 0;
        for (int column = 0; column < cells.size(); ++column) {
            const double width = columns[std::size_t(column)] - 4 * FUnit;
            TItem item;
            item.rect = QRectF(x + 2 * FUnit, FY, width, rowHeight);
            // A row has a fixed height and does not wrap, so text too long for its column is cut
            // and ends in an ellipsis. The text is measured with the font and device it is painted
            // with.
            item.text = metrics.elidedText(cells[column], Qt::ElideRight, width);
            item.font = kSmall;
            item.alignment = (rightAligned[std::size_t(column)] ? Qt::AlignRight : Qt::AlignLeft) |
                             Qt::AlignVCenter;
            FPages.back().push_back(item);
            x += columns[std::size_t(column)];
        }
        FY += rowHeight;
    }
}

void THistoryReportLayout::addChart()
{
    const double height = FWidth * kChartHeight / kChartWidth;
    need(height);
    TItem item;
    item.kind = TKind::Chart;
    item.rect = QRectF(0, FY, FWidth, height);
    FPages.back().push_back(item);
    FY += height;
}

// Draws one finished page without changing the layout, so pages can be painted in any order. A
// page number out of range draws nothing, and the painter's state is restored at the end.
void THistoryReportLayout::paintPage(QPainter &painter, int page) const
{
    if (page < 0 || page >= pageCount())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(QPen(Qt::black, 0.5 * FUnit));
    for (const TItem &item : FPages[std::size_t(page)]) {
        switch (item.kind) {
        case TKind::Text:
            painter.setFont(FFonts[std::size_t(item.font)]);
            painter.drawText(item.rect, item.alignment, item.text);
            break;
        case TKind::Rule:
            painter.drawLine(item.rect.topLeft(), item.rect.topRight());
            break;
        case TKind::Chart:
            // The scene exists only for a report with sessions. Its own units are scaled to the
            // item's rectangle, which has the same proportions, so the chart fills it.
            if (FScene)
                FScene->render(&painter, item.rect, FScene->sceneRect(), Qt::KeepAspectRatio);
            break;
        }
    }
    // The footer: the program on the left, the page on the right.
    const double footerHeight = lineHeight(kFooter);
    const double top = FDevice.height() - footerHeight;
    painter.setPen(QPen(Qt::darkGray, 0.5 * FUnit));
    painter.drawLine(QPointF(0, top - 0.5 * footerHeight),
                     QPointF(FWidth, top - 0.5 * footerHeight));
    painter.setFont(FFonts[kFooter]);
    const QRectF footer(0, top, FWidth, footerHeight);
    painter.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter, FFooter);
    painter.drawText(footer, Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("Seite %1 von %2").arg(page + 1).arg(pageCount()));
    painter.restore();
}

// The margins are left, top, right and bottom. On A4, 210 by 297 mm, they leave 170 by 264 mm for
// the report and its footer.
QPageLayout historyReportPageLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(22, 18, 18, 15),
                       QPageLayout::Millimeter);
}

bool paintHistoryReport(const THistoryReport &report, QPagedPaintDevice &device)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    // Made for the device as it is now, so its page size and resolution must be set before this
    // call.
    const THistoryReportLayout layout(report, device);
    for (int page = 0; page < layout.pageCount(); ++page) {
        // A paged device starts on its first page, so a new one is asked for only between pages:
        // three pages take two calls. On failure the painter's destructor ends the painting.
        if (page > 0 && !device.newPage())
            return false;
        layout.paintPage(painter, page);
    }
    return painter.end();
}

QByteArray historyReportPdf(const THistoryReport &report)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return {};
    {
        // The inner block destroys the writer before the bytes are returned, while the buffer it
        // writes to still exists. Page layout, title and creator are set before painting begins.
        QPdfWriter writer(&buffer);
        writer.setPageLayout(historyReportPageLayout());
        writer.setTitle(report.title);
        writer.setCreator(report.footer);
        if (!paintHistoryReport(report, writer))
            return {};
    }
    return bytes;
}
