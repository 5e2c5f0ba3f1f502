/*
 * Converts report definitions to and from their JSON text and checks them against ReportLimits.
 * toJson writes the page, the four bands and the table under a format tag, plus a labels object
 * for label sheets only. fromJson checks that tag and reads the same keys through the
 * DefinitionJson helpers. It finishes by running problem(), so every definition it returns passes
 * the same checks the designer applies on OK. problem() walks the paper, margins, bands, labels
 * and table columns in that order and returns the first complaint as a sentence for the user.
 */
#include "reportdefinition.h"
#include "definitionjson.h"
#include "reportchoices.h"
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace DefinitionJson;

namespace {
// Written into every definition and required verbatim on reading; text carrying any other tag is
// refused.
const QString formatName = QStringLiteral("karvel-report/1");

// A band is stored as an array of lines, each an array of text objects, so the grouping into lines
// survives the round trip.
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

// key names the band being read and is passed along with each nested value. Each field read passes
// the member's default from a fresh ReportText alongside its key.
ReportBand bandFromJson(const QJsonObject &root, const char *key)
{
    ReportBand band;
    for (const QJsonValue &lineValue : array(root, key)) {
        ReportLine line;
        for (const QJsonValue &itemValue : arrayIn(lineValue, key)) {
            const QJsonObject o = objectIn(itemValue, key);
            ReportText t;
            t.text = string(o, "text", t.text);
            t.align = string(o, "align", t.align);
            t.size = number(o, "size", t.size);
            t.bold = boolean(o, "bold", t.bold);
            t.width = number(o, "width", t.width);
            line.append(t);
        }
        band.append(line);
    }
    return band;
}

QString bandProblem(const QString &bandName, const ReportBand &band)
{
    using namespace ReportLimits;
    // Only the first offending text is reported. l + 1 gives the 1-based line number, so a fault
    // on the title's first line begins "报表标题第 1 行：".
    for (qsizetype l = 0; l < band.size(); ++l)
        for (const ReportText &t : band[l]) {
            const QString where = QStringLiteral("%1第 %2 行：").arg(bandName).arg(l + 1);
            if (!within(t.size, minFontSize, maxFontSize))
                return where + QStringLiteral("字号应在 %1 到 %2 之间。").arg(minFontSize).arg(maxFontSize);
            if (!within(t.width, minShare, maxShare))
                return where + QStringLiteral("宽度应在 %1 到 %2 之间。").arg(minShare).arg(maxShare);
            if (!ReportChoices::alignments().contains(t.align))
                return where + QStringLiteral("对齐方式不正确。");
        }
    return {};
}
}

QStringList ReportDefinition::pageSizeNames()
{
    return {"A4", "A5", "B5", "A3", "Letter"};
}

QSizeF ReportDefinition::pageSizeMm(const QString &name)
{
    static const QHash<QString, QSizeF> sizes = {{"A4", {210, 297}}, {"A5", {148, 210}}, {"B5", {176, 250}},
                                                 {"A3", {297, 420}}, {"Letter", {215.9, 279.4}}};
    // An unknown name gives a default QSizeF, whose negative sides make isEmpty() true in
    // problem().
    return sizes.value(name);
}

QString ReportDefinition::problem() const
{
    using namespace ReportLimits;
    const QSizeF paper = pageSizeMm(pageSize);
    if (paper.isEmpty())
        return QStringLiteral("纸张“%1”不可用，可选：%2。").arg(pageSize, pageSizeNames().join(QStringLiteral("、")));
    for (const double m : {marginLeft, marginTop, marginRight, marginBottom})
        if (!within(m, 0, maxMargin))
            return QStringLiteral("页边距应在 0 到 %1 毫米之间。").arg(maxMargin);
    // Sizes are held in portrait order, so landscape swaps them before the printable check: A4
    // becomes 297 by 210.
    const QSizeF page = landscape ? paper.transposed() : paper;
    // Example: A4 landscape with a 100 mm top and a 95 mm bottom margin leaves 210 − 195 = 15 mm,
    // under minPrintableMm's 20. It is refused even though each margin is within maxMargin.
    if (page.width() - marginLeft - marginRight < minPrintableMm || page.height() - marginTop - marginBottom < minPrintableMm)
        return QStringLiteral("页边距太大，纸张上留不下打印的地方。");
    const QList<std::pair<QString, const ReportBand *>> bands = {{QStringLiteral("报表标题"), &title},
        {QStringLiteral("页眉"), &pageHeader}, {QStringLiteral("表尾"), &summary}, {QStringLiteral("页脚"), &pageFooter}};
    for (const auto &[name, band] : bands)
        if (const QString p = bandProblem(name, *band); !p.isEmpty())
            return p;
    // A label sheet is measured against the oriented page and margins computed above. The bands
    // and the table are still checked for it below.
    if (labels.enabled)
        if (const QString p = labels.problem(page, marginLeft, marginTop, marginRight, marginBottom); !p.isEmpty())
            return p;
    if (!within(table.fontSize, minFontSize, maxFontSize))
        return QStringLiteral("表格字号应在 %1 到 %2 之间。").arg(minFontSize).arg(maxFontSize);
    // i + 1 numbers columns from 1, as the designer's table lists them.
    for (qsizetype i = 0; i < table.columns.size(); ++i) {
        const ReportColumn &c = table.columns[i];
        const QString where = QStringLiteral("表格列第 %1 列：").arg(i + 1);
        if (!within(c.width, minShare, maxShare))
            return where + QStringLiteral("宽度应在 %1 到 %2 之间。").arg(minShare).arg(maxShare);
        if (!within(c.decimals, minDecimals, maxDecimals))
            return where + QStringLiteral("小数位应在 %1 到 %2 之间（-1 表示按原值）。").arg(minDecimals).arg(maxDecimals);
        if (!ReportChoices::alignments().contains(c.align))
            return where + QStringLiteral("对齐方式不正确。");
        if (!ReportChoices::totals().contains(c.total))
            return where + QStringLiteral("合计方式不正确。");
    }
    return {};
}

QString ReportDefinition::blankReason() const
{
    if (const QString p = problem(); !p.isEmpty())
        return p;
    // Reached only when problem() is empty, so a definition that breaks a limit names that limit
    // first.
    if (labels.enabled && labels.elements.isEmpty())
        return QStringLiteral("标签上还没有项目：请在报表编辑器的“标签”页增加文字或条码。");
    return {};
}

bool ReportTable::hasTotals() const
{
    // One column with any total other than "none" is enough.
    for (const ReportColumn &c : columns)
        if (c.total != QLatin1String("none"))
            return true;
    return false;
}

bool ReportDefinition::isEmpty() const
{
    // For a label sheet only its elements count; bands and columns left in the definition are
    // ignored.
    if (labels.enabled)
        return labels.elements.isEmpty();
    return title.isEmpty() && pageHeader.isEmpty() && table.columns.isEmpty() && summary.isEmpty() && pageFooter.isEmpty();
}

QByteArray ReportDefinition::toJson() const
{
    QJsonArray columns;
    for (const ReportColumn &c : table.columns)
        columns.append(QJsonObject{{"title", c.title}, {"field", c.field}, {"width", c.width}, {"align", c.align},
                                   {"decimals", c.decimals}, {"total", c.total}, {"totalText", c.totalText}});
    QJsonObject root{
        {"format", formatName},
        {"page", QJsonObject{{"size", pageSize}, {"orientation", landscape ? "landscape" : "portrait"},
                             {"margins", QJsonArray{marginLeft, marginTop, marginRight, marginBottom}}}},
        {"title", bandToJson(title)},
        {"pageHeader", bandToJson(pageHeader)},
        {"table", QJsonObject{{"dataSet", table.dataSet}, {"fontSize", table.fontSize}, {"columns", columns}}},
        {"summary", bandToJson(summary)},
        {"pageFooter", bandToJson(pageFooter)},
    };
    // Only label sheets carry the key, so every other definition reads and compares as before.
    if (labels.enabled)
        root.insert("labels", labels.toJson());
    // operator== compares this text, so two definitions are equal exactly when this output matches
    // byte for byte.
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

ReportDefinition ReportDefinition::fromJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // A parse error leaves doc null. Valid JSON whose top level is not an object is refused too.
    if (doc.isNull() || !doc.isObject())
        refuse(QStringLiteral("不是报表定义（%1）。").arg(error.errorString()));
    const QJsonObject root = doc.object();
    if (root.value("format").toString() != formatName)
        refuse(QStringLiteral("不是本程序的报表定义。"));
    ReportDefinition d;
    const QJsonObject page = object(root, "page");
    d.pageSize = string(page, "size", d.pageSize);
    // A missing orientation counts as portrait; any word other than the two is refused rather than
    // read as one of them.
    const QString orientation = string(page, "orientation", QStringLiteral("portrait"));
    if (orientation != QLatin1String("portrait") && orientation != QLatin1String("landscape"))
        refuse(QStringLiteral("“orientation”应为 portrait 或 landscape。"));
    d.landscape = orientation == QLatin1String("landscape");
    // The four margins are taken by position into left, top, right and bottom, the order toJson
    // writes them in.
    numbers(page, "margins", {&d.marginLeft, &d.marginTop, &d.marginRight, &d.marginBottom},
            QStringLiteral("页边距应为四个数字。"));
    d.title = bandFromJson(root, "title");
    d.pageHeader = bandFromJson(root, "pageHeader");
    d.summary = bandFromJson(root, "summary");
    d.pageFooter = bandFromJson(root, "pageFooter");
    const QJsonObject table = object(root, "table");
    d.table.dataSet = string(table, "dataSet", d.table.dataSet);
    d.table.fontSize = number(table, "fontSize", d.table.fontSize);
    for (const QJsonValue &v : array(table, "columns")) {
        const QJsonObject o = objectIn(v, "columns");
        ReportColumn c;
        c.title = string(o, "title", c.title);
        c.field = string(o, "field", c.field);
        c.width = number(o, "width", c.width);
        c.align = string(o, "align", c.align);
        // Decimals are read as a whole number, while widths and sizes are read as any number.
        c.decimals = wholeNumber(o, "decimals", c.decimals);
        c.total = string(o, "total", c.total);
        c.totalText = string(o, "totalText", c.totalText);
        d.table.columns.append(c);
    }
    // Only label sheets carry the key; given, it must describe one.
    if (root.contains("labels"))
        d.labels = LabelLayout::fromJson(object(root, "labels"));
    // Last, the assembled definition must pass problem(). Text that parses but names, say, a
    // 200-point font (over maxFontSize's 72) is refused with the same sentence the designer would
    // show.
    if (const QString p = d.problem(); !p.isEmpty())
        refuse(p);
    return d;
}
