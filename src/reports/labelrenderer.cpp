/*
 * Paints a label sheet from a definition and the rows of its data set. paint works out the label
 * rectangles once, then fills them page by page with consecutive rows. paintLabel turns
 * millimetres into device pixels using m_pixelsPerMm, which paint sets, so paint must run before
 * any label is drawn. paintElement draws each element either as fitted text or as a bar code with
 * an optional caption, and paintBarcode scales the symbol's shapes into the box.
 */
#include "labelrenderer.h"
#include "reportrenderer.h"
#include <QFontMetricsF>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPolygonF>
#include <QTextOption>
#include <cmath>

void paintBarcode(QPainter &painter, const Barcode::Symbol &symbol, const QRectF &target)
{
    if (symbol.isEmpty() || target.isEmpty())
        return;
    // These factors map symbol units onto the target; a 1D code is stretched in each direction
    // independently.
    double sx = target.width() / symbol.size.width();
    double sy = target.height() / symbol.size.height();
    QPointF origin = target.topLeft();
    if (symbol.isTwoDimensional()) {
        // Square modules: stretched ones read badly or not at all.
        sx = sy = std::min(sx, sy);
        // The centring takes up the slack. For a 20 × 10 target and a 10 × 10 symbol, both factors
        // become 1 and the symbol moves 5 units right.
        origin += QPointF((target.width() - symbol.size.width() * sx) / 2, (target.height() - symbol.size.height() * sy) / 2);
    }
    painter.save();
    painter.translate(origin);
    painter.scale(sx, sy);
    // With no pen, bars keep their exact width instead of growing by a pen stroke.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const QRectF &bar : symbol.bars)
        painter.drawRect(bar);
    for (const Barcode::Hexagon &h : symbol.hexagons) {
        QPolygonF hexagon;
        for (int i = 0; i < 6; ++i) {
            // The six corners lie every 60° from 30° past the hexagon's rotation, at half its
            // diameter from the centre.
            const double a = (h.rotation + 30 + 60 * i) * M_PI / 180;
            hexagon << h.centre + QPointF(std::cos(a), std::sin(a)) * h.diameter / 2;
        }
        painter.drawPolygon(hexagon);
    }
    for (const Barcode::Circle &c : symbol.circles) {
        // A positive width draws a ring with a pen that thick; otherwise the circle is a filled
        // disc. Background circles are white so they clear what lies beneath.
        if (c.width > 0) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(c.background ? Qt::white : Qt::black, c.width));
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(c.background ? Qt::white : Qt::black);
        }
        painter.drawEllipse(c.centre, c.diameter / 2, c.diameter / 2);
    }
    painter.restore();
}


// m_def and m_data are held by reference, so the renderer must not outlive them.
LabelRenderer::LabelRenderer(const ReportDefinition &definition, const ReportData &data)
    : m_def(definition), m_data(data), m_rows(data.dataSets.value(definition.table.dataSet))
{
}

QPageLayout LabelRenderer::rollPageLayout(const LabelLayout &labels)
{
    // ExactMatch keeps the label's own size instead of snapping it to the nearest standard paper.
    const QPageSize size(QSizeF(labels.width, labels.height), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter);
}

int LabelRenderer::paint(QPagedPaintDevice *device, QPainter &painter)
{
    const LabelLayout &labels = m_def.labels;
    // Logical DPI divided by 25.4 gives pixels per millimetre; at 1200 dpi this is about 47.24.
    m_pixelsPerMm = device->logicalDpiX() / 25.4;
    // The painter starts at the margins' corner; label positions count from the page's corner.
    const QPointF margins = labels.roll ? QPointF() : QPointF(m_def.marginLeft, m_def.marginTop);
    // For a sheet, translating by −margins undoes the offset added here, leaving each rectangle
    // relative to the painter's origin at the margin corner.
    const QList<QRectF> places = labels.labelRects(margins);
    // pageCount is at least 1, so an empty data set still gives one blank page.
    const int pages = labels.pageCount(m_rows.rowCount());
    int row = 0;
    for (int page = 1; page <= pages; ++page) {
        // The painter is already on page 1, so a new page is started only between pages.
        if (page > 1)
            device->newPage();
        for (const QRectF &place : places) {
            // The last page may be only partly filled; its remaining places stay blank.
            if (row >= m_rows.rowCount())
                break;
            paintLabel(painter, place.translated(-margins), row++, page, pages);
        }
    }
    return pages;
}

void LabelRenderer::paintLabel(QPainter &painter, const QRectF &labelMm, int row, int page, int pages) const
{
    for (const LabelElement &e : m_def.labels.elements) {
        // The box is the label's position plus the element's offset, scaled to pixels. A label at
        // 66 mm with an element at x 2 starts at 68 × m_pixelsPerMm.
        const QRectF box((labelMm.left() + e.x) * m_pixelsPerMm, (labelMm.top() + e.y) * m_pixelsPerMm, e.width * m_pixelsPerMm,
                         e.height * m_pixelsPerMm);
        paintElement(painter, e, box, row, page, pages);
    }
}

void LabelRenderer::paintFittedText(QPainter &painter, const QString &text, QFont font, const LabelElement &e,
                                    const QRectF &box) const
{
    // A long name is made smaller until it fits its box, wrapped if need be, rather than cut off
    // half-way through a line or run into the bars below; at the smallest readable size it ends
    // in "…".
    constexpr double SmallestPoints = 5;
    const int flags = alignmentOf(e.align) | Qt::AlignVCenter | Qt::TextWrapAnywhere;
    // The loop shrinks the font in 0.5 pt steps; from 8 pt it tries 8, 7.5 … 5, seven sizes. A
    // start below 5 pt skips straight to the elided line.
    for (double points = font.pointSizeF(); points >= SmallestPoints; points -= 0.5) {
        font.setPointSizeF(points);
        const QRectF needed = QFontMetricsF(font, painter.device()).boundingRect(box, flags, text);
        // Half a pixel of width slack absorbs rounding in the measured width.
        if (needed.height() <= box.height() && needed.width() <= box.width() + 0.5) {
            painter.setFont(font);
            painter.drawText(box, flags, text);
            return;
        }
    }
    font.setPointSizeF(SmallestPoints);
    painter.setFont(font);
    const QFontMetricsF metrics(font, painter.device());
    // The fallback is a single line without wrapping, cut at the box width with a trailing
    // ellipsis.
    painter.drawText(box, alignmentOf(e.align) | Qt::AlignVCenter, metrics.elidedText(text, Qt::ElideRight, box.width()));
}

void LabelRenderer::paintElement(QPainter &painter, const LabelElement &e, const QRectF &box, int row, int page,
                                 int pages) const
{
    painter.save();
    painter.setClipRect(box);  // a long name stays on its own label
    painter.setPen(Qt::black);
    const QFont font = reportFont(e.size, e.bold);
    painter.setFont(font);
    if (!e.isBarcode()) {
        paintFittedText(painter, ReportExpressions::expand(e.text, m_data, row, page, pages), font, e, box);
        painter.restore();
        return;
    }
    // A bar code names its field; a bracketed text is expanded like any other.
    const QString code = e.text.contains('[') ? ReportExpressions::expand(e.text, m_data, row, page, pages)
                                              : ReportExpressions::format(m_rows.value(row, e.text.trimmed()));
    const Barcode::Symbol symbol = Barcode::encode(code, e.symbology);
    // An empty symbol draws nothing, not even the caption.
    if (!symbol.isEmpty()) {
        QRectF bars = box;
        if (e.caption) {
            // The caption takes one line of the element's font from the bottom. If the box is
            // shorter than that, the bars' rectangle is empty and paintBarcode draws nothing.
            const double captionHeight = QFontMetricsF(font, painter.device()).height();
            bars.setBottom(box.bottom() - captionHeight);
            // The caption shows the symbol's own text, which may differ from the code passed in.
            painter.drawText(QRectF(box.left(), bars.bottom(), box.width(), captionHeight), Qt::AlignHCenter | Qt::AlignVCenter,
                             symbol.text);
        }
        paintBarcode(painter, symbol, bars);
    }
    painter.restore();
}
