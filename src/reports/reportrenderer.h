// Lays a report definition out on pages and paints it on a printer, a PDF file or a preview.
#pragma once
#include "reportdata.h"
#include "reportdefinition.h"
#include <QPageLayout>

class QFont;
class QPagedPaintDevice;
class QPainter;

// The font of every report text (preview, print and PDF) at a size in points.
QFont reportFont(double points, bool bold);
// The horizontal alignment a definition names ("left", "center", "right").
Qt::Alignment alignmentOf(const QString &align);

class ReportRenderer {
public:
    ReportRenderer(const ReportDefinition &definition, const ReportData &data);

    QPageLayout pageLayout() const;
    // Paints every page on the device (whose page layout it sets first). Returns the page count;
    // 0 (nothing painted) for an empty definition or one with values outside ReportLimits.
    int print(QPagedPaintDevice *device);
    // Writes the report to a PDF file, replacing it only once complete; false when it cannot be
    // written.
    bool writePdf(const QString &path);

private:
    struct Placed {
        enum Kind { Line, ColumnHeader, Row, Totals, Figure } kind;
        const ReportLine *line = nullptr;
        int row = -1;
        int y = 0;
        int height = 0;
    };
    struct Page {
        QList<Placed> items;
    };

    QList<Page> paginate(QPainter &painter, const QRect &area);
    int lineHeight(QPainter &painter, const ReportLine &line, int width, int page, int pages) const;
    int tableRowHeight(QPainter &painter, Placed::Kind kind, int row, int width) const;
    void paintLine(QPainter &painter, const ReportLine &line, const QRect &rect, int page, int pages) const;
    void paintTableRow(QPainter &painter, Placed::Kind kind, int row, const QRect &rect) const;
    QList<int> columnWidths(int width) const;
    QString cellText(Placed::Kind kind, int row, int column) const;
    QString totalText(int column) const;

    const ReportDefinition &m_def;
    const ReportData &m_data;
    RowSet m_rows;
};
