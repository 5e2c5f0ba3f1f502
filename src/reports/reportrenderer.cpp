/*
 * Lays a report definition out on pages and paints it with a QPainter on any paged device,
 * including a PDF file that replaces its target only once it is complete. print() sets the page
 * layout and then either hands the whole job to LabelRenderer, or calls paginate() and paints the
 * result. paginate() measures the title lines, the optional figure, the table rows, the totals and
 * the summary with the same font and wrapping helpers that later paint them. It records each
 * item's y position on its page. The paint loop then draws each page's header, the placed items
 * and a footer aligned to the bottom, expanding page numbers against the final page count.
 */
#include "reportrenderer.h"
#include "labelrenderer.h"
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextOption>
#include <cmath>

namespace {
// Turned into device pixels by points(), and applied on every side of each table cell, both when
// measuring in tableRowHeight and when painting in paintTableRow, so the two agree.
constexpr int cellPadding = 2;  // in points

// Texts wrap at word boundaries, and anywhere inside a word only when the word alone is wider
// than its box: a long code or mnemonic then takes a second line instead of being cut off.
QTextOption wrapping(Qt::Alignment alignment)
{
    QTextOption option(alignment);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// The box has an effectively unbounded height, so only the wrapping width limits the text. Empty
// text is measured as one space, so an empty cell still gets one line's height. The width is
// clamped to at least 1, so a zero share still measures.
int wrappedHeight(QPainter &painter, const QFont &font, const QString &text, int width)
{
    painter.setFont(font);
    const QRectF box(0, 0, std::max(1, width), 1e7);
    return int(std::ceil(painter.boundingRect(box, text.isEmpty() ? QStringLiteral(" ") : text, wrapping(Qt::AlignLeft)).height()));
}

// Uses the same wrapping option as wrappedHeight, so lines break where the measurement assumed.
// Vertical centring places text that is shorter than its row in the middle.
void drawWrapped(QPainter &painter, const QFont &font, const QRect &box, const QString &text, Qt::Alignment alignment)
{
    painter.setFont(font);
    painter.drawText(QRectF(box), text, wrapping(alignment | Qt::AlignVCenter));
}


// Any name not in the table, including an empty one, gives A4.
QPageSize::PageSizeId pageSizeOf(const QString &name)
{
    static const QHash<QString, QPageSize::PageSizeId> sizes = {
        {"A3", QPageSize::A3}, {"A4", QPageSize::A4}, {"A5", QPageSize::A5}, {"B5", QPageSize::B5},
        {"Letter", QPageSize::Letter}};
    return sizes.value(name, QPageSize::A4);
}

// Converts typographic points (1/72 inch) to pixels at the device's vertical DPI; for example, 2
// pt at 300 dpi gives lround(8.33) = 8.
int points(QPainter &painter, double pt)
{
    return int(std::lround(pt * painter.device()->logicalDpiY() / 72.0));
}
}

QFont reportFont(double points, bool bold)
{
    // One TrueType font for Chinese, Latin letters and digits alike: mixed fonts in one cell sit
    // on different baselines at different sizes, and the CFF font of the windows (Noto CJK) gives
    // PDFs whose text layer names radicals instead of 日 or 页 and drops digits after a letter.
    // The other two are TrueType as well and extract just as exactly.
    QFont f;
    f.setFamilies({"WenQuanYi Micro Hei", "WenQuanYi Zen Hei", "Droid Sans Fallback"});
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// The table's data set is looked up once here; every cell, total and row count reads m_rows.
ReportRenderer::ReportRenderer(const ReportDefinition &definition, const ReportData &data)
    : m_def(definition), m_data(data), m_rows(data.dataSets.value(definition.table.dataSet))
{
}

// Only labels on a roll take LabelRenderer's layout; sheet labels and ordinary reports use the
// definition's page size, orientation and margins in millimetres.
QPageLayout ReportRenderer::pageLayout() const
{
    if (m_def.labels.enabled && m_def.labels.roll)
        return LabelRenderer::rollPageLayout(m_def.labels);
    return QPageLayout(QPageSize(pageSizeOf(m_def.pageSize)), m_def.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(m_def.marginLeft, m_def.marginTop, m_def.marginRight, m_def.marginBottom),
                       QPageLayout::Millimeter);
}

// Shares the width in proportion to the columns' width values, truncating each share; the last
// column takes the remainder, so the widths add up to width exactly. For example, 1000 with
// weights 1, 1, 1 gives 333, 333, 334.
QList<int> ReportRenderer::columnWidths(int width) const
{
    double total = 0;
    for (const ReportColumn &c : m_def.table.columns)
        total += c.width;
    QList<int> widths;
    int used = 0;
    for (qsizetype i = 0; i < m_def.table.columns.size(); ++i) {
        const int w = i + 1 == m_def.table.columns.size() ? width - used : int(width * m_def.table.columns[i].width / total);
        widths << w;
        used += w;
    }
    return widths;
}

// "count" gives the number of data rows, "text" the column's fixed text, and "sum" the field's sum
// formatted with the column's decimals; any other value leaves the cell empty.
QString ReportRenderer::totalText(int column) const
{
    const ReportColumn &c = m_def.table.columns[column];
    if (c.total == QLatin1String("count"))
        return QString::number(m_rows.rowCount());
    if (c.total == QLatin1String("text"))
        return c.totalText;
    if (c.total == QLatin1String("sum"))
        return ReportExpressions::format(ReportExpressions::sum(m_rows, c.field), c.decimals);
    return {};
}

// row is only read for data rows, which is why callers pass -1 for the header and the totals.
QString ReportRenderer::cellText(Placed::Kind kind, int row, int column) const
{
    const ReportColumn &c = m_def.table.columns[column];
    switch (kind) {
    case Placed::ColumnHeader: return c.title;
    case Placed::Totals: return totalText(column);
    default: return ReportExpressions::format(m_rows.value(row, c.field), c.decimals);
    }
}

// Splits the width among the line's texts by their width weights, exactly as paintLine does. It
// returns the tallest expanded text plus 3 pt of spacing. page and pages reach expand(), so
// page-number fields are measured at the length they would print.
int ReportRenderer::lineHeight(QPainter &painter, const ReportLine &line, int width, int page, int pages) const
{
    double share = 0;
    for (const ReportText &t : line)
        share += t.width;
    int height = 0;
    for (const ReportText &t : line) {
        const int w = int(width * t.width / share);
        const QString s = ReportExpressions::expand(t.text, m_data, -1, page, pages);
        height = std::max(height, wrappedHeight(painter, reportFont(t.size, t.bold), s, w));
    }
    return height + points(painter, 3);
}

// Header and totals are bold here as in paintTableRow. The result is the tallest cell's wrapped
// text inside the padding, plus the padding above and below.
int ReportRenderer::tableRowHeight(QPainter &painter, Placed::Kind kind, int row, int width) const
{
    const QFont font = reportFont(m_def.table.fontSize, kind != Placed::Row);
    const QList<int> widths = columnWidths(width);
    const int pad = points(painter, cellPadding);
    int height = 0;
    for (int c = 0; c < widths.size(); ++c)
        height = std::max(height, wrappedHeight(painter, font, cellText(kind, row, c), widths[c] - 2 * pad));
    return height + 2 * pad;
}

QList<ReportRenderer::Page> ReportRenderer::paginate(QPainter &painter, const QRect &area)
{
    const int width = area.width();
    auto bandHeight = [&](const ReportBand &band) {
        int h = 0;
        for (const ReportLine &l : band)
            h += lineHeight(painter, l, width, 9999, 9999);  // room for the widest page numbers
        return h;
    };
    // The body runs from the bottom of the page header band to the top of the footer band on every
    // page.
    const int top = area.top() + bandHeight(m_def.pageHeader);
    const int bottom = area.bottom() - bandHeight(m_def.pageFooter);
    const bool hasTable = !m_def.table.columns.isEmpty();
    const int header = hasTable ? tableRowHeight(painter, Placed::ColumnHeader, -1, width) : 0;

    QList<Page> pages(1);
    int y = top;
    // Starts a new page when the item, plus a column header if one is needed, would pass bottom.
    // It does not do so when y is still at top, so an item taller than the body stays on its page
    // instead of breaking forever. After a break, a data row or the totals gets the column header
    // repeated above it.
    auto place = [&](Placed item, bool needsColumnHeader) {
        const int needed = item.height + (needsColumnHeader ? header : 0);
        if (y + needed > bottom && y > top) {
            pages.append(Page());
            y = top;
            needsColumnHeader = needsColumnHeader || item.kind == Placed::Row || item.kind == Placed::Totals;
        }
        if (needsColumnHeader) {
            pages.last().items.append({Placed::ColumnHeader, nullptr, -1, y, header});
            y += header;
        }
        item.y = y;
        pages.last().items.append(item);
        y += item.height;
    };
    for (const ReportLine &l : m_def.title)
        place({Placed::Line, &l, -1, 0, lineHeight(painter, l, width, 1, 1)}, false);
    if (m_data.figure && m_data.figureHeightMm > 0) {
        // At most a page's room below the header, so it never pushes itself onto page after page.
        const int wanted = int(std::lround(m_data.figureHeightMm * painter.device()->logicalDpiY() / 25.4));
        place({Placed::Figure, nullptr, -1, 0, std::min(wanted, bottom - top - header)}, false);
    }
    if (hasTable) {
        bool first = true;
        for (int r = 0; r < m_rows.rowCount(); ++r) {
            // The first row asks for the column header, and place() counts the header's height
            // with it, so the header never sits alone at the foot of a page.
            place({Placed::Row, nullptr, r, 0, tableRowHeight(painter, Placed::Row, r, width)}, first);
            first = false;
        }
        if (first)  // no rows: the titles still show
            place({Placed::ColumnHeader, nullptr, -1, 0, header}, false);
        if (m_def.table.hasTotals())
            place({Placed::Totals, nullptr, -1, 0, tableRowHeight(painter, Placed::Totals, -1, width)}, false);
    }
    for (const ReportLine &l : m_def.summary)
        place({Placed::Line, &l, -1, 0, lineHeight(painter, l, width, 1, 1)}, false);
    return pages;
}

// Each piece's width is truncated as in lineHeight, so a few pixels may stay unused at the right.
void ReportRenderer::paintLine(QPainter &painter, const ReportLine &line, const QRect &rect, int page, int pages) const
{
    double share = 0;
    for (const ReportText &t : line)
        share += t.width;
    int x = rect.left();
    for (const ReportText &t : line) {
        const int w = int(rect.width() * t.width / share);
        drawWrapped(painter, reportFont(t.size, t.bold), QRect(x, rect.top(), w, rect.height()),
                    ReportExpressions::expand(t.text, m_data, -1, page, pages), alignmentOf(t.align));
        x += w;
    }
}

// The header fill is drawn first, so the cell outlines and text paint over it. Header cells are
// centred, while other cells follow their column's alignment.
void ReportRenderer::paintTableRow(QPainter &painter, Placed::Kind kind, int row, const QRect &rect) const
{
    const QFont font = reportFont(m_def.table.fontSize, kind != Placed::Row);
    if (kind == Placed::ColumnHeader)
        painter.fillRect(rect, QColor(232, 236, 244));
    const QList<int> widths = columnWidths(rect.width());
    const int pad = points(painter, cellPadding);
    int x = rect.left();
    for (int c = 0; c < widths.size(); ++c) {
        const QRect cell(x, rect.top(), widths[c], rect.height());
        painter.drawRect(cell);
        const Qt::Alignment align = kind == Placed::ColumnHeader ? Qt::AlignHCenter : alignmentOf(m_def.table.columns[c].align);
        drawWrapped(painter, font, cell.adjusted(pad, pad, -pad, -pad), cellText(kind, row, c), align);
        x += widths[c];
    }
}

int ReportRenderer::print(QPagedPaintDevice *device)
{
    if (m_def.isEmpty() || !m_def.problem().isEmpty())
        return 0;
    // The layout is set before begin(), so the first page already has it.
    device->setPageLayout(pageLayout());
    QPainter painter;
    if (!painter.begin(device))
        return 0;
    // LabelRenderer paints every page itself and returns its own count; the painter is ended here
    // because the table path below is skipped.
    if (m_def.labels.enabled) {
        const int count = LabelRenderer(m_def, m_data).paint(device, painter);
        painter.end();
        return count;
    }
    const QRect area(0, 0, device->width(), device->height());
    const QList<Page> pages = paginate(painter, area);
    const int count = int(pages.size());
    QPen pen(Qt::black);
    // A half-point line that is never thinner than one pixel; for example, at 300 dpi lround(2.08)
    // gives 2.
    pen.setWidth(std::max(1, points(painter, 0.5)));
    for (int p = 0; p < count; ++p) {
        // begin() already opened the first page, so only later pages start with newPage().
        if (p > 0)
            device->newPage();
        painter.setPen(pen);
        int y = area.top();
        for (const ReportLine &l : m_def.pageHeader) {
            // The header is measured again with the real page number and count, and painted at
            // that height.
            const int h = lineHeight(painter, l, area.width(), p + 1, count);
            paintLine(painter, l, QRect(area.left(), y, area.width(), h), p + 1, count);
            y += h;
        }
        for (const Placed &item : pages[p].items) {
            const QRect rect(area.left(), item.y, area.width(), item.height);
            if (item.kind == Placed::Line) {
                paintLine(painter, *item.line, rect, p + 1, count);
            } else if (item.kind == Placed::Figure) {
                // Saving and restoring keeps any pen, font or transform set by the figure callback
                // from reaching the items after it.
                painter.save();
                m_data.figure(painter, QRectF(rect), reportFont(m_def.table.fontSize, false));
                painter.restore();
            } else {
                paintTableRow(painter, item.kind, item.row, rect);
            }
        }
        // The footer's total height is measured first, so that its last line ends at the bottom of
        // the area.
        int footerHeight = 0;
        for (const ReportLine &l : m_def.pageFooter)
            footerHeight += lineHeight(painter, l, area.width(), p + 1, count);
        y = area.bottom() - footerHeight;
        for (const ReportLine &l : m_def.pageFooter) {
            const int h = lineHeight(painter, l, area.width(), p + 1, count);
            paintLine(painter, l, QRect(area.left(), y, area.width(), h), p + 1, count);
            y += h;
        }
    }
    painter.end();
    return count;
}

bool ReportRenderer::writePdf(const QString &path)
{
    // Written beside the target and renamed over it at the end, so a failure half-way (full disk,
    // a report that cannot be laid out) leaves any earlier file of that name as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    {
        // The writer lives in this block so it is destroyed before commit(). If print() returns 0
        // (an empty or invalid definition, or a painter that cannot begin), the write is
        // cancelled.
        QPdfWriter writer(&file);
        writer.setResolution(300);
        writer.setCreator(QStringLiteral("Karvel"));
        if (print(&writer) == 0) {
            file.cancelWriting();
            return false;
        }
    }
    return file.commit();
}

// Any other value, including an empty one, gives left alignment.
Qt::Alignment alignmentOf(const QString &align)
{
    if (align == QLatin1String("center"))
        return Qt::AlignHCenter;
    if (align == QLatin1String("right"))
        return Qt::AlignRight;
    return Qt::AlignLeft;
}
