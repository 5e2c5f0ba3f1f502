/*
 * Describes one sheet of labels and answers three questions about it: how many pages a number of
 * labels needs, where each label sits on a page, and whether the sheet fits the page and its own
 * limits. perPage feeds pageCount. labelRects gives the positions the renderer paints at. problem
 * is the only place ranges are enforced; fromJson only checks types. toJson and fromJson use the
 * same keys, with the two gaps as one array and each element's box as four numbers.
 */
#include "labellayout.h"
#include "definitionjson.h"
#include <QJsonArray>
#include "reportchoices.h"
#include "reportdefinition.h"

using namespace DefinitionJson;

namespace {
// Printers and PDF round millimetres to device pixels; a sheet that fits to a hundredth of a
// millimetre fits.
constexpr double tolerance = 0.01;
}

// A roll has one label per page whatever columns and rows say, so the one-cell grid and zero gaps
// only matter if roll is later switched off.
LabelLayout LabelLayout::roll50x30()
{
    LabelLayout l;
    l.enabled = true;
    l.roll = true;
    l.width = 50;
    l.height = 30;
    l.columns = l.rows = 1;
    l.horizontalGap = l.verticalGap = 0;
    return l;
}

int LabelLayout::pageCount(int labels) const
{
    // The max guards the division against a zero or negative grid read before problem() is
    // checked. For 25 labels on 3 × 8: (25 + 23) / 24 = 2 pages. For 0 labels the result is 0,
    // raised to 1.
    const int per = std::max(1, perPage());
    return std::max(1, (labels + per - 1) / per);
}

QList<QRectF> LabelLayout::labelRects(const QPointF &origin) const
{
    // The page of a roll is the label itself, so origin is ignored.
    if (roll)
        return {QRectF(0, 0, width, height)};
    QList<QRectF> rects;
    // Rows outer and columns inner give the across-then-down order. Each step adds the label size
    // plus its gap; with width 63.5 and gap 2.5, column 2 starts 132 mm right of origin.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            rects.append(QRectF(origin.x() + c * (width + horizontalGap), origin.y() + r * (height + verticalGap), width, height));
    return rects;
}

QString LabelLayout::problem(const QSizeF &pageMm, double left, double top, double right, double bottom) const
{
    using namespace LabelLimits;
    // Checks run in order (size, grid, gaps, fit, elements), and only the first failure is
    // reported.
    if (!within(width, minLabelMm, maxLabelMm) || !within(height, minLabelMm, maxLabelMm))
        return QStringLiteral("标签宽度和高度应在 %1 到 %2 毫米之间。").arg(minLabelMm).arg(maxLabelMm);
    if (!within(columns, 1, maxColumns) || !within(rows, 1, maxRows))
        return QStringLiteral("每行标签数应在 1 到 %1 之间，每页行数应在 1 到 %2 之间。").arg(maxColumns).arg(maxRows);
    if (!within(horizontalGap, 0, maxGapMm) || !within(verticalGap, 0, maxGapMm))
        return QStringLiteral("标签间距应在 0 到 %1 毫米之间。").arg(maxGapMm);
    // A roll's page is made from the label size, so its fit against paper and margins is not
    // checked.
    if (!roll) {
        // Gaps count only between labels: 3 × 63.5 + 2 × 2.5 = 195.5 mm. With 7.25 mm margins on a
        // 210 mm page, 7.25 + 195.5 equals 210 − 7.25, so it fits.
        const double across = columns * width + (columns - 1) * horizontalGap;
        const double down = rows * height + (rows - 1) * verticalGap;
        if (left + across > pageMm.width() - right + tolerance || top + down > pageMm.height() - bottom + tolerance)
            return QStringLiteral("标签排不下：%1 × %2 张 %3 × %4 毫米的标签超出了纸张的页边距。")
                .arg(columns).arg(rows).arg(width).arg(height);
    }
    if (elements.size() > maxElements)
        return QStringLiteral("一张标签最多 %1 个项目。").arg(maxElements);
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const LabelElement &e = elements[i];
        // Elements are numbered from 1 in the message.
        const QString where = QStringLiteral("标签项目第 %1 项：").arg(i + 1);
        if (!ReportChoices::labelKinds().contains(e.kind))
            return where + QStringLiteral("类型不正确。");
        if (!ReportChoices::symbologies().contains(e.symbology))
            return where + QStringLiteral("码制不正确。");
        if (!ReportChoices::alignments().contains(e.align))
            return where + QStringLiteral("对齐方式不正确。");
        if (!within(e.size, ReportLimits::minFontSize, ReportLimits::maxFontSize))
            return where + QStringLiteral("字号应在 %1 到 %2 之间。").arg(ReportLimits::minFontSize).arg(ReportLimits::maxFontSize);
        // An element must be at least minElementMm in each direction, start inside the label and
        // end inside it, within tolerance.
        if (!within(e.width, minElementMm, width) || !within(e.height, minElementMm, height) || !within(e.x, 0, width)
            || !within(e.y, 0, height) || e.x + e.width > width + tolerance || e.y + e.height > height + tolerance)
            return where + QStringLiteral("位置和大小应在标签之内（%1 × %2 毫米）。").arg(width).arg(height);
    }
    return {};
}

QJsonObject LabelLayout::toJson() const
{
    QJsonArray items;
    for (const LabelElement &e : elements)
        items.append(QJsonObject{{"kind", e.kind}, {"text", e.text}, {"symbology", e.symbology},
                                 {"box", QJsonArray{e.x, e.y, e.width, e.height}}, {"size", e.size}, {"bold", e.bold},
                                 {"align", e.align}, {"caption", e.caption}});
    // enabled is not written; fromJson sets it true, so any layout read back from JSON is enabled.
    return QJsonObject{{"roll", roll}, {"width", width}, {"height", height}, {"columns", columns}, {"rows", rows},
                       {"gaps", QJsonArray{horizontalGap, verticalGap}}, {"elements", items}};
}

LabelLayout LabelLayout::fromJson(const QJsonObject &o)
{
    LabelLayout l;
    l.enabled = true;
    l.roll = boolean(o, "roll", l.roll);
    l.width = number(o, "width", l.width);
    l.height = number(o, "height", l.height);
    l.columns = wholeNumber(o, "columns", l.columns);
    l.rows = wholeNumber(o, "rows", l.rows);
    // The gaps are read in the order toJson writes them: horizontal, then vertical.
    numbers(o, "gaps", {&l.horizontalGap, &l.verticalGap}, QStringLiteral("标签间距应为两个数字。"));
    // Elements keep their file order, and paintLabel draws them in that order, so later ones paint
    // over earlier ones.
    for (const QJsonValue &v : array(o, "elements")) {
        const QJsonObject eo = objectIn(v, "elements");
        LabelElement e;
        e.kind = string(eo, "kind", e.kind);
        e.text = string(eo, "text", e.text);
        e.symbology = string(eo, "symbology", e.symbology);
        numbers(eo, "box", {&e.x, &e.y, &e.width, &e.height}, QStringLiteral("标签项目的位置和大小应为四个数字。"));
        e.size = number(eo, "size", e.size);
        e.bold = boolean(eo, "bold", e.bold);
        e.align = string(eo, "align", e.align);
        e.caption = boolean(eo, "caption", e.caption);
        l.elements.append(e);
    }
    return l;
}
