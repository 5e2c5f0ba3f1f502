#include "reportdefinition.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <stdexcept>

namespace {
const QString formatName = QStringLiteral("karvel-report/1");

QJsonArray bandToJson(const ReportBand &band)
{
    QJsonArray lines;
    for (const ReportLine &line : band) {
        QJsonArray items;
        for (const ReportText &t : line)
            items.append(QJsonObject{{"text", t.text}, {"align", t.align}, {"size", t.size}, {"bold", t.bold},
                                     {"width", t.width}});
        lines.append(items);
    }
    return lines;
}

ReportBand bandFromJson(const QJsonValue &value)
{
    ReportBand band;
    for (const QJsonValue &lineValue : value.toArray()) {
        ReportLine line;
        for (const QJsonValue &itemValue : lineValue.toArray()) {
            const QJsonObject o = itemValue.toObject();
            ReportText t;
            t.text = o.value("text").toString();
            t.align = o.value("align").toString("left");
            t.size = o.value("size").toDouble(10);
            t.bold = o.value("bold").toBool();
            t.width = o.value("width").toDouble(1);
            line.append(t);
        }
        band.append(line);
    }
    return band;
}
}

bool ReportTable::hasTotals() const
{
    for (const ReportColumn &c : columns)
        if (c.total != QLatin1String("none"))
            return true;
    return false;
}

bool ReportDefinition::isEmpty() const
{
    return title.isEmpty() && pageHeader.isEmpty() && table.columns.isEmpty() && summary.isEmpty() && pageFooter.isEmpty();
}

QByteArray ReportDefinition::toJson() const
{
    QJsonArray columns;
    for (const ReportColumn &c : table.columns)
        columns.append(QJsonObject{{"title", c.title}, {"field", c.field}, {"width", c.width}, {"align", c.align},
                                   {"decimals", c.decimals}, {"total", c.total}, {"totalText", c.totalText}});
    const QJsonObject root{
        {"format", formatName},
        {"page", QJsonObject{{"size", pageSize}, {"orientation", landscape ? "landscape" : "portrait"},
                             {"margins", QJsonArray{marginLeft, marginTop, marginRight, marginBottom}}}},
        {"title", bandToJson(title)},
        {"pageHeader", bandToJson(pageHeader)},
        {"table", QJsonObject{{"dataSet", table.dataSet}, {"fontSize", table.fontSize}, {"columns", columns}}},
        {"summary", bandToJson(summary)},
        {"pageFooter", bandToJson(pageFooter)},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

ReportDefinition ReportDefinition::fromJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (doc.isNull() || !doc.isObject())
        throw std::runtime_error("not a report definition: " + error.errorString().toStdString());
    const QJsonObject root = doc.object();
    if (root.value("format").toString() != formatName)
        throw std::runtime_error("not a report definition of this program");
    ReportDefinition d;
    const QJsonObject page = root.value("page").toObject();
    d.pageSize = page.value("size").toString("A4");
    d.landscape = page.value("orientation").toString() == QLatin1String("landscape");
    const QJsonArray margins = page.value("margins").toArray();
    if (margins.size() == 4) {
        d.marginLeft = margins[0].toDouble();
        d.marginTop = margins[1].toDouble();
        d.marginRight = margins[2].toDouble();
        d.marginBottom = margins[3].toDouble();
    }
    d.title = bandFromJson(root.value("title"));
    d.pageHeader = bandFromJson(root.value("pageHeader"));
    d.summary = bandFromJson(root.value("summary"));
    d.pageFooter = bandFromJson(root.value("pageFooter"));
    const QJsonObject table = root.value("table").toObject();
    d.table.dataSet = table.value("dataSet").toString(QStringLiteral("查询1"));
    d.table.fontSize = table.value("fontSize").toDouble(9);
    for (const QJsonValue &v : table.value("columns").toArray()) {
        const QJsonObject o = v.toObject();
        ReportColumn c;
        c.title = o.value("title").toString();
        c.field = o.value("field").toString();
        c.width = o.value("width").toDouble(1);
        c.align = o.value("align").toString("left");
        c.decimals = o.value("decimals").toInt(-1);
        c.total = o.value("total").toString("none");
        c.totalText = o.value("totalText").toString();
        d.table.columns.append(c);
    }
    return d;
}
