#include "labellayout.h"
#include "barcode.h"
#include "definitionjson.h"
#include <QJsonArray>

using namespace DefinitionJson;

namespace {
// Printers and PDF round millimetres to device pixels; a sheet that fits to a hundredth of a
// millimetre fits.
constexpr double tolerance = 0.01;
const QStringList kindNames = {"text", "barcode"};
const QStringList alignNames = {"left", "center", "right"};
}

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
    const int per = std::max(1, perPage());
    return std::max(1, (labels + per - 1) / per);
}

QList<QRectF> LabelLayout::labelRects(const QPointF &origin) const
{
    if (roll)
        return {QRectF(0, 0, width, height)};
    QList<QRectF> rects;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            rects.append(QRectF(origin.x() + c * (width + horizontalGap), origin.y() + r * (height + verticalGap), width, height));
    return rects;
}

QString LabelLayout::problem(const QSizeF &pageMm, double left, double top, double right, double bottom) const
{
    using namespace LabelLimits;
    if (!within(width, minLabelMm, maxLabelMm) || !within(height, minLabelMm, maxLabelMm))
        return QStringLiteral("标签宽度和高度应在 %1 到 %2 毫米之间。").arg(minLabelMm).arg(maxLabelMm);
    if (!within(columns, 1, maxColumns) || !within(rows, 1, maxRows))
        return QStringLiteral("每行标签数应在 1 到 %1 之间，每页行数应在 1 到 %2 之间。").arg(maxColumns).arg(maxRows);
    if (!within(horizontalGap, 0, maxGapMm) || !within(verticalGap, 0, maxGapMm))
        return QStringLiteral("标签间距应在 0 到 %1 毫米之间。").arg(maxGapMm);
    if (!roll) {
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
        const QString where = QStringLiteral("标签项目第 %1 项：").arg(i + 1);
        if (!kindNames.contains(e.kind))
            return where + QStringLiteral("类型不正确。");
        if (!Barcode::requestNames().contains(e.symbology))
            return where + QStringLiteral("码制不正确。");
        if (!alignNames.contains(e.align))
            return where + QStringLiteral("对齐方式不正确。");
        if (!within(e.size, 4, 72))
            return where + QStringLiteral("字号应在 4 到 72 之间。");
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
    return QJsonObject{{"roll", roll}, {"width", width}, {"height", height}, {"columns", columns}, {"rows", rows},
                       {"gaps", QJsonArray{horizontalGap, verticalGap}}, {"elements", items}};
}

LabelLayout LabelLayout::fromJson(const QJsonObject &o)
{
    LabelLayout l;
    l.enabled = true;
    l.roll = o.value("roll").toBool();
    l.width = number(o, "width", l.width);
    l.height = number(o, "height", l.height);
    l.columns = wholeNumber(o, "columns", l.columns);
    l.rows = wholeNumber(o, "rows", l.rows);
    const QJsonArray gaps = o.value("gaps").toArray();
    if (gaps.size() == 2) {
        if (!gaps[0].isDouble() || !gaps[1].isDouble())
            refuse(QStringLiteral("标签间距应为数字。"));
        l.horizontalGap = gaps[0].toDouble();
        l.verticalGap = gaps[1].toDouble();
    }
    for (const QJsonValue &v : o.value("elements").toArray()) {
        const QJsonObject eo = v.toObject();
        LabelElement e;
        e.kind = eo.value("kind").toString(e.kind);
        e.text = eo.value("text").toString();
        e.symbology = eo.value("symbology").toString(e.symbology);
        const QJsonArray box = eo.value("box").toArray();
        if (box.size() == 4) {
            double *const sides[] = {&e.x, &e.y, &e.width, &e.height};
            for (int i = 0; i < 4; ++i) {
                if (!box[i].isDouble())
                    refuse(QStringLiteral("标签项目的位置和大小应为数字。"));
                *sides[i] = box[i].toDouble();
            }
        }
        e.size = number(eo, "size", e.size);
        e.bold = eo.value("bold").toBool();
        e.align = eo.value("align").toString(e.align);
        e.caption = eo.value("caption").toBool(true);
        l.elements.append(e);
    }
    return l;
}
