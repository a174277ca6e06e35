#pragma once

// The progress report laid out on pages and painted on any paint device: a PDF
// writer, a printer, an image. The chart is the history window's, drawn as
// vector graphics; every page has a footer with the program and "Seite 1 von 2".

#include "history/HistoryReport.h"

#include <QByteArray>
#include <QFont>
#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

class QChart;
class QGraphicsScene;
class QPageLayout;
class QPagedPaintDevice;
class QPaintDevice;
class QPainter;

class THistoryReportLayout
{
public:
    // Lays the report out for pages of the device's size (its whole area: the
    // margins are the device's page layout's).
    THistoryReportLayout(const THistoryReport &report, QPaintDevice &device);
    ~THistoryReportLayout();

    int pageCount() const { return int(FPages.size()); }
    // Paints a page (0-based) with a painter that is active on the device.
    void paintPage(QPainter &painter, int page) const;

private:
    enum class TKind
    {
        Text,
        Rule,
        Chart
    };
    struct TItem
    {
        TKind kind = TKind::Text;
        QRectF rect;
        QString text;
        int font = 0;
        int alignment = 0;
    };
    using TPage = std::vector<TItem>;

    void addParagraph(const QString &text, int font, double spaceBefore);
    void addHeading(const QString &text, double keepBelow);
    void addTable(const QStringList &titles, const std::vector<QStringList> &rows,
                  const std::vector<double> &widths, const std::vector<bool> &rightAligned);
    void addTableHeader(const QStringList &titles, const std::vector<double> &widths,
                        const std::vector<bool> &rightAligned);
    void addChart();
    // A new page when less than height is left on this one.
    void need(double height);
    void newPage();
    double lineHeight(int font) const;

    QPaintDevice &FDevice;
    QString FFooter;
    std::vector<QFont> FFonts;
    double FWidth = 0;
    double FBottom = 0;
    double FY = 0;
    double FUnit = 1; // device pixels per point
    std::vector<TPage> FPages;
    std::unique_ptr<QGraphicsScene> FScene;
    QChart *FChart = nullptr;
};

// Paints every page of the report on a paged device (a QPdfWriter, a QPrinter
// the user chose); false when painting could not start there.
bool paintHistoryReport(const THistoryReport &report, QPagedPaintDevice &device);
// The report as a PDF file's bytes (A4), titled with the report's title.
QByteArray historyReportPdf(const THistoryReport &report);
// The page layout of the report: A4 upright with margins for binding.
QPageLayout historyReportPageLayout();
