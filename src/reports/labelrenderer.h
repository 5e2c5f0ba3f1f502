// Paints a label sheet: one label per row of the definition's data set, page after page.
#pragma once
#include "barcode.h"
#include "reportdata.h"
#include "reportdefinition.h"
#include <QFont>
#include <QPageLayout>

class QPagedPaintDevice;
class QPainter;

// Draws a bar code's shapes filling target (a 2D code keeps its square, centred): vectors, so
// the bars stay sharp in the preview, on paper and in a PDF at any size.
void paintBarcode(QPainter &painter, const Barcode::Symbol &symbol, const QRectF &target);

class LabelRenderer {
public:
    LabelRenderer(const ReportDefinition &definition, const ReportData &data);

    // The page of a roll: exactly one label, no margins.
    static QPageLayout rollPageLayout(const LabelLayout &labels);
    // Paints every page on a painter begun on device (whose page layout is set); returns the page count.
    int paint(QPagedPaintDevice *device, QPainter &painter);

private:
    void paintLabel(QPainter &painter, const QRectF &labelMm, int row, int page, int pages) const;
    void paintElement(QPainter &painter, const LabelElement &element, const QRectF &box, int row, int page, int pages) const;
    void paintFittedText(QPainter &painter, const QString &text, QFont font, const LabelElement &element, const QRectF &box) const;

    const ReportDefinition &m_def;
    const ReportData &m_data;
    RowSet m_rows;
    double m_pixelsPerMm = 1;
};
