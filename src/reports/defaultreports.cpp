/*
 * Builds the built-in report catalogue, where each entry is a name, a description and a definition
 * assembled from small column and text helpers. Most tables go through layout, which adds the
 * title, the labelled values, a 合计： label on the first column, a row count on the second and the
 * page footer; voucher then adds signature cells. A few definitions are changed after layout
 * (totals cleared, title lines added) or are built by hand, and the two label definitions place
 * text and bar-code elements in fixed boxes.
 */
#include "reportcatalogue.h"

namespace DefaultReports {
namespace {
ReportText text(const QString &t, const QString &align = QStringLiteral("left"), double size = 10, bool bold = false,
                double width = 1)
{
    return ReportText{t, align, size, bold, width};
}

ReportColumn column(const QString &title, const QString &field, double width, const QString &total = QStringLiteral("none"))
{
    // Only title, field, width and total are set here; everything else keeps ReportColumn's
    // defaults.
    ReportColumn c;
    c.title = title;
    c.field = field;
    c.width = width;
    c.total = total;
    return c;
}

// An amount as it is stored and shown in the grids: a quantity (2 decimals) times a price (4
// decimals) keeps its six, without trailing zeros (0.9999, not 1.00); so does its total.
ReportColumn money(const QString &title, const QString &field, double width, bool sum = true)
{
    ReportColumn c = column(title, field, width, sum ? QStringLiteral("sum") : QStringLiteral("none"));
    c.align = QStringLiteral("right");
    return c;
}

// An average price (total amount over total quantity): to the cent.
ReportColumn average(const QString &title, const QString &field, double width)
{
    // This uses column's default total of none, so an average never gets a sum; adding per-line
    // averages would not give the average of the totals.
    ReportColumn c = column(title, field, width);
    c.align = QStringLiteral("right");
    c.decimals = 2;
    return c;
}

// A unit price as it was entered (up to 4 decimals), so quantity × price reads as the amount beside it.
ReportColumn price(const QString &title, const QString &field, double width)
{
    // A unit price is never totalled; the amount column beside it carries the sum.
    ReportColumn c = column(title, field, width, QStringLiteral("none"));
    c.align = QStringLiteral("right");
    return c;
}

ReportColumn quantity(const QString &title, const QString &field, double width, bool sum = true)
{
    // Summed by default; callers pass false for per-item figures that do not add up, such as stock
    // limits.
    ReportColumn c = column(title, field, width, sum ? QStringLiteral("sum") : QStringLiteral("none"));
    c.align = QStringLiteral("right");
    return c;
}

// Title, labelled values three to a line, the table with its first column reading 合计：,
// and page numbers at the foot of every page.
ReportDefinition layout(const QString &title, const QStringList &labelledVariables, QList<ReportColumn> columns,
                        bool landscape = false)
{
    ReportDefinition d;
    d.landscape = landscape;
    d.title.append({text(QStringLiteral("[单位名称]") + title, QStringLiteral("center"), 16, true)});
    ReportLine line;
    // Each variable v becomes one cell reading v：[v], and every third cell closes a line. With the
    // four names of period, that gives one full line and then a second line holding one cell.
    for (const QString &v : labelledVariables) {
        line.append(text(v + QStringLiteral("：[") + v + ']'));
        if (line.size() == 3) {
            d.title.append(line);
            line.clear();
        }
    }
    // A short last line is padded with empty cells, so every value line has three cells of width
    // 1. For example, five names give a second line with one empty cell.
    if (!line.isEmpty()) {
        while (line.size() < 3)
            line.append(text({}));
        d.title.append(line);
    }
    // Only a first column that still has no total becomes the 合计： label, and only a second column
    // with none gets the row count. A column that was given sum keeps it.
    if (!columns.isEmpty() && columns[0].total == QLatin1String("none")) {
        columns[0].total = QStringLiteral("text");
        columns[0].totalText = QStringLiteral("合计：");
    }
    if (columns.size() > 1 && columns[1].total == QLatin1String("none"))
        columns[1].total = QStringLiteral("count");
    d.table.columns = columns;
    // The footer holds left, centre and right cells, and the right cell is left empty.
    d.pageFooter.append({text(QStringLiteral("打印日期：[打印日期]")),
                         text(QStringLiteral("第 [页码] 页，共 [总页数] 页"), QStringLiteral("center")),
                         text(QString(), QStringLiteral("right"))});
    return d;
}

ReportDefinition voucher(const QString &title, const QStringList &variables, const QList<ReportColumn> &columns)
{
    ReportDefinition d = layout(title, variables, columns);
    // The summary gets one line of three signature cells.
    d.summary.append({text(QStringLiteral("制单：")), text(QStringLiteral("经手人：")), text(QStringLiteral("审核："))});
    return d;
}

LabelElement labelText(const QString &t, QRectF box, double size, bool bold = false,
                       const QString &align = QStringLiteral("left"))
{
    // Copies the box into the element's own x, y, width and height. kind keeps LabelElement's
    // default, which labelBarcode overrides.
    LabelElement e;
    e.text = t;
    e.x = box.x();
    e.y = box.y();
    e.width = box.width();
    e.height = box.height();
    e.size = size;
    e.bold = bold;
    e.align = align;
    return e;
}

LabelElement labelBarcode(const QString &field, const QString &symbology, QRectF box, bool caption = true)
{
    // The text holds the bare field name instead of a [..] variable; every other setting comes
    // from labelText at size 7.
    LabelElement e = labelText(field, box, 7);
    e.kind = QStringLiteral("barcode");
    e.symbology = symbology;
    e.caption = caption;
    return e;
}

// Shelf bins: a sheet of 3 × 8 labels of 63.5 × 33.9 mm on A4. The bar code is the item's bar
// code, or its code when it has none, in the symbology the code allows.
ReportDefinition itemLabels()
{
    // The margins and eight rows fill A4's height exactly: 2 × 12.9 + 8 × 33.9 = 297 mm. Across
    // the page, 2 × 7.25 + 3 × 63.5 = 205 mm, which leaves 5 mm of the 210.
    ReportDefinition d;
    d.marginLeft = d.marginRight = 7.25;
    d.marginTop = d.marginBottom = 12.9;
    d.labels.enabled = true;
    // Every element stays 3 mm in from each side of the 63.5 mm label (3 + 57.5 = 60.5). The
    // bottom row ends at 32 mm, inside the 33.9 mm height, and the code and the unit split that
    // row at 41 mm.
    d.labels.elements = {
        labelText(QStringLiteral("[查询1.bgypmc] [查询1.bgypgg]"), QRectF(3, 1.5, 57.5, 6), 9, true),
        labelBarcode(QStringLiteral("txm"), QStringLiteral("auto"), QRectF(3, 8, 57.5, 18.5)),
        labelText(QStringLiteral("编号：[查询1.bgypbh]"), QRectF(3, 27, 38, 5), 7),
        labelText(QStringLiteral("单位：[查询1.jldwmc]"), QRectF(41, 27, 19.5, 5), 7, false, QStringLiteral("right")),
    };
    return d;
}

// Equipment: a 50 × 30 mm roll label with the equipment code as QR (any phone reads it) and as
// Code 128 (for line scanners).
ReportDefinition equipmentLabels()
{
    ReportDefinition d;
    d.labels = LabelLayout::roll50x30();
    // On the 50 mm width, the QR square spans 1.5 to 17.5 mm and the Code 128 spans 18.5 to 48.5
    // mm. The QR has no caption, because the Code 128 beside it prints the same zcbh. The
    // department line sits just under the Code 128 (6.5 + 13 = 19.5), and the date line ends at 29
    // of the 30 mm.
    d.labels.elements = {
        labelText(QStringLiteral("[查询1.zcmc] [查询1.zcgg]"), QRectF(2, 1, 46, 5), 8, true),
        labelBarcode(QStringLiteral("zcbh"), QStringLiteral("qr"), QRectF(1.5, 6.5, 16, 16), false),
        labelBarcode(QStringLiteral("zcbh"), QStringLiteral("code128"), QRectF(18.5, 6.5, 30, 13)),
        labelText(QStringLiteral("[查询1.sybmmc]"), QRectF(18.5, 19.5, 30, 4), 6.5),
        labelText(QStringLiteral("购置日期：[查询1.gjrq]"), QRectF(2, 24, 46, 5), 7),
    };
    return d;
}

QList<ReportColumn> itemColumns()
{
    // When these four columns come first, 编号 carries layout's 合计： label and 名称 its row count.
    return {column("编号", "bgypbh", 1.6), column("名称", "bgypmc", 2.4), column("规格", "bgypgg", 1.6),
            column("单位", "jldwmc", 0.8)};
}

QList<ReportColumn> itemColumnsWithoutCode()
{
    // Without the code column, 名称 comes first and takes the 合计： label unless a code column is put
    // ahead of it.
    return {column("名称", "bgypmc", 2.4), column("规格", "bgypgg", 1.6), column("计量单位", "jldwmc", 1)};
}
}

QList<Report> all()
{
    QList<Report> reports;
    // Reports appear in the catalogue in the order they are added.
    const auto add = [&reports](const QString &name, const QString &description, const ReportDefinition &d) {
        reports.append({name, description, d});
    };
    // These are the filters of the outgoing reports; the stock-in reports use stockIn below, which
    // swaps 部门 for 供应商.
    const QStringList period = {"起始日期", "截止日期", "部门", "类别"};

    // In each voucher the quantity and amount columns sum while the price column does not. The
    // five variables give one full title line and one padded line.
    add("物料入库单", "物料入库登记保存后打印的入库单",
        voucher("物料入库单", {"流水号", "入库日期", "供货商", "发票编号", "备注"},
                itemColumns() + QList<ReportColumn>{quantity("数量", "sl", 1), price("单价", "dj", 1), money("金额", "je", 1.2)}));
    add("物料出库单", "物料出库登记保存后打印的出库单",
        voucher("物料出库单", {"流水号", "出库日期", "领用部门", "领用人", "领用原因", "生产单编号", "备注"},
                itemColumns() + QList<ReportColumn>{quantity("数量", "sl", 1), price("单价", "dj", 1), money("金额", "je", 1.2)}));
    // The returns voucher sums its three quantity columns and has no amount column.
    add("物料退回单", "物料出库退回登记保存后打印的退回单",
        voucher("物料退回单", {"流水号", "退回日期", "出库单编号", "退回原因", "备注"},
                itemColumns() + QList<ReportColumn>{quantity("领用数量", "lysl", 1), quantity("当前数量", "sl", 1),
                                                    price("单价", "dj", 1), quantity("退回数量", "thsl", 1)}));
    // The two stock limits pass false, so neither gets a total.
    add("物料信息表", "物料信息列表",
        layout("物料信息表", {"查询条件"},
               itemColumns() + QList<ReportColumn>{quantity("库存上限", "kcsx", 1, false), quantity("库存下限", "kcxx", 1, false),
                                                   column("条形码", "txm", 1.4), column("助记码", "zjm", 1.2)},
               true));
    // The unit price here is a money column with sum false, so it is right-aligned but prints no
    // total.
    add("物料库存表", "物料库存列表",
        layout("物料库存表", {"查询条件"},
               itemColumns() + QList<ReportColumn>{quantity("库存数量", "kcsl", 1), money("单价", "dj", 1, false),
                                                   money("金额", "je", 1.2), column("条形码", "txm", 1.4), column("助记码", "zjm", 1.2)},
               true));
    // The catalogue name differs from the title passed to layout, and that title is the one
    // printed in the heading.
    add("办公用品库存表", "库存提醒：低于库存下限的物料",
        layout("库存不足物料表", {"办公用品类别"},
               itemColumns() + QList<ReportColumn>{quantity("库存数量", "kcsl", 1), quantity("库存下限", "kcxx", 1, false)}));

    const QStringList stockIn = {"起始日期", "截止日期", "供应商", "类别"};
    add("物料入库明细表", "物料入库查询：明细数据",
        layout("物料入库明细表", stockIn,
               {column("入库编号", "rkbh", 1.5), column("入库时间", "rksj", 1.2), column("名称", "bgypmc", 2),
                column("规格", "bgypgg", 1.3), column("计量单位", "jldwmc", 0.9), quantity("数量", "sl", 0.9),
                price("单价", "dj", 0.9), money("金额", "je", 1.1), column("供货商", "gysmc", 1.8),
                column("发票编号", "fpbh", 1.2), column("备注", "bz", 1.2)},
               true));
    // 均价 uses average, so it prints to the cent with no total, while 数量 and 金额 sum. Putting 编号
    // ahead makes it the first column and gives it the 合计： label.
    add("物料入库商品汇总表", "物料入库查询：物料汇总",
        layout("物料入库商品汇总表", stockIn,
               QList<ReportColumn>{column("编号", "bgypbh", 1.5)} + itemColumnsWithoutCode()
                   + QList<ReportColumn>{quantity("数量", "sl", 1), average("均价", "dj", 1), money("金额", "je", 1.2)}));
    // The second column here is 数量, which already sums, so it keeps its sum and this report has no
    // row count.
    add("物料入库供应商汇总表", "物料入库查询：供货商汇总",
        layout("物料入库供应商汇总表", stockIn,
               {column("供货商", "gysmc", 3), quantity("数量", "sl", 1), money("金额", "je", 1.2)}));
    add("物料入库供应商物料汇总表", "物料入库查询：供货商物料汇总",
        layout("物料入库供应商物料汇总表", stockIn,
               itemColumnsWithoutCode() + QList<ReportColumn>{column("供货商", "gysmc", 2), quantity("数量", "sl", 1),
                                                              money("金额", "je", 1.2)}));

    add("物料出库明细表", "物料出库查询：明细数据",
        layout("物料出库明细表", period,
               {column("出库编号", "ckbh", 1.5), column("出库时间", "cksj", 1.2), column("名称", "bgypmc", 2),
                column("规格", "bgypgg", 1.3), column("计量单位", "jldwmc", 0.9), quantity("数量", "sl", 0.9),
                price("单价", "dj", 0.9), money("金额", "je", 1.1), column("领用部门", "sybmmc", 1.3),
                column("领用人", "syrmc", 1), column("领用原因", "sy", 1.2), column("生产单编号", "scdbh", 1.2),
                column("备注", "bz", 1.1)},
               true));
    // Here too, 编号 put ahead of itemColumnsWithoutCode takes the 合计： label, and 名称 takes the row
    // count.
    add("物料出库商品汇总表", "物料出库（退回）查询：物料汇总",
        layout("物料出库商品汇总表", period,
               QList<ReportColumn>{column("编号", "bgypbh", 1.5)} + itemColumnsWithoutCode()
                   + QList<ReportColumn>{quantity("数量", "sl", 1), money("金额", "je", 1.2)}));
    add("物料出库部门汇总表", "物料出库（退回）查询：部门汇总",
        layout("物料出库部门汇总表", period, {column("领用部门", "sybmmc", 3), quantity("数量", "sl", 1), money("金额", "je", 1.2)}));
    add("物料出库人员汇总表", "物料出库（退回）查询：人员汇总",
        layout("物料出库人员汇总表", period, {column("领用人", "syrmc", 3), quantity("数量", "sl", 1), money("金额", "je", 1.2)}));
    add("物料出库部门物料汇总表", "物料出库（退回）查询：部门物料汇总",
        layout("物料出库部门物料汇总表", period,
               itemColumnsWithoutCode() + QList<ReportColumn>{column("领用部门", "sybmmc", 1.8), quantity("数量", "sl", 1),
                                                              money("金额", "je", 1.2)}));
    add("物料出库人员物料汇总表", "物料出库（退回）查询：人员物料汇总",
        layout("物料出库人员物料汇总表", period,
               itemColumnsWithoutCode() + QList<ReportColumn>{column("领用人", "syrmc", 1.5), quantity("数量", "sl", 1),
                                                              money("金额", "je", 1.2)}));
    // The returns detail has one summed quantity column and no amount column.
    add("物料出库退回明细表", "物料出库退回查询：明细数据",
        layout("物料出库退回明细表", period,
               {column("出库编号", "ckbh", 1.5), column("退回单编号", "thdbh", 1.5), column("退回时间", "thsj", 1.2),
                column("退回原因", "thyy", 1.5), column("名称", "bgypmc", 2), column("规格", "bgypgg", 1.3),
                column("计量单位", "jldwmc", 0.9), quantity("数量", "sl", 0.9), column("备注", "bz", 1.2)},
               true));
    // The opening, in, out and closing figures all sum. With two variables, the value line is
    // padded with one empty cell.
    add("物料综合查询表", "物料综合查询：期初、入库、出库、期末",
        layout("物料综合查询表", {"起始日期", "截止日期"},
               QList<ReportColumn>{column("编号", "bgypbh", 1.4)} + itemColumnsWithoutCode()
                   + QList<ReportColumn>{quantity("期初数量", "qcsl", 1), money("期初金额", "qcje", 1.1),
                                         quantity("入库数量", "rksl", 1), money("入库金额", "rkje", 1.1),
                                         quantity("出库数量", "cksl", 1), money("出库金额", "ckje", 1.1),
                                         quantity("期末数量", "qmsl", 1), money("期末金额", "qmje", 1.1)},
               true));

    // Supplier groups close with their subtotal rows among the lines, so a column total would count
    // each line twice: the grand totals come as variables, under the table.
    ReportDefinition suggestions =
        layout("采购建议表", {"日期", "预计天数", "类别"},
               {column("供货商", "gysmc", 1.8), column("编号", "bgypbh", 1.2), column("名称", "bgypmc", 2),
                column("规格", "bgypgg", 1.2), column("单位", "jldwmc", 0.7), quantity("库存数量", "kcsl", 0.9, false),
                quantity("库存下限", "kcxx", 0.9, false), quantity("库存上限", "kcsx", 0.9, false),
                average("日均用量", "rjyl", 0.9), average("预计库存", "yjkc", 0.9), quantity("建议数量", "jysl", 0.9, false),
                price("最近单价", "dj", 0.9), money("金额", "je", 1.1, false)},
               true);
    // This runs after layout, so it also removes the 合计： label and the row count that layout put
    // on the first two columns.
    for (ReportColumn &c : suggestions.table.columns)
        c.total = QStringLiteral("none");
    suggestions.summary.append({text(QStringLiteral("合计：建议数量 [合计数量]，金额 [合计金额]"), QStringLiteral("right"))});
    add("采购建议表", "统计分析：采购建议，按供货商分组的采购清单", suggestions);
    // The pages of 统计分析: the chart is printed between the title and the table.
    const QStringList statistics = {"起始日期", "截止日期", "类别"};
    // zb is an average column, so the share prints to two decimals and has no total.
    add("部门领用统计表", "统计分析：各部门领用金额",
        layout("部门领用统计表", statistics, {column("领用部门", "sybmmc", 3), money("领用金额", "je", 1.4), average("占比(%)", "zb", 1)}));
    add("领用趋势表", "统计分析：每月领用金额和入库金额",
        layout("领用趋势表", statistics, {column("月份", "yf", 2), money("领用金额", "ckje", 1.4), money("入库金额", "rkje", 1.4)}));
    add("物料排行表", "统计分析：领用最多的物料",
        layout("物料排行表", statistics,
               QList<ReportColumn>{column("编号", "bgypbh", 1.4)} + itemColumnsWithoutCode()
                   + QList<ReportColumn>{quantity("领用数量", "sl", 1), money("领用金额", "je", 1.2)}));
    // The stock amount passes false, because adding month-end balances would not give a balance.
    add("库存金额表", "统计分析：各月末的库存金额",
        layout("库存金额表", statistics, {column("日期", "rq", 2), column("月份", "yf", 1.5), money("库存金额", "je", 1.6, false)}));

    const QStringList stockTake = {"盘点单号", "盘点日期", "盘点范围", "盘点方式", "过账日期", "备注"};
    // Both quantity columns pass false. The six stock-take variables fill exactly two title lines,
    // so no padding is needed.
    add("库存盘点表", "库存盘点：盘点表（盲盘时不印账面数量和实盘数量）",
        layout("库存盘点表", stockTake,
               itemColumns() + QList<ReportColumn>{quantity("账面数量", "zmsl", 1, false), quantity("实盘数量", "spsl", 1.2, false)}));
    // Only the difference quantity and the difference amount sum.
    add("盘点差异表", "库存盘点：盘盈、盘亏的物料及金额",
        layout("盘点差异表", stockTake,
               itemColumns() + QList<ReportColumn>{quantity("账面数量", "zmsl", 1, false), quantity("实盘数量", "spsl", 1, false),
                                                   quantity("差异数量", "cysl", 1), column("盘盈/盘亏", "pdlx", 0.9),
                                                   price("单价", "dj", 0.9), money("差异金额", "cyje", 1.1)},
               true));

    // The log's last entry as it stood at printing, and the check run for the print: a printout kept
    // outside the store shows a later rewrite or a cut end of the log.
    ReportDefinition log = layout("操作日志表", {"日志", "起始日期", "截止日期"},
                                  {column("序号", "xh", 0.7), column("时间", "sj", 1.5), column("操作员", "czybh", 0.7),
                                   column("工作站", "gzz", 1.1), column("命令", "ml", 1.2), column("操作", "dz", 0.7),
                                   column("关键字", "gjz", 1.3), column("摘要", "zy", 4)},
                                  true);
    // These lines are appended after the ones layout wrote, so they print below the single full
    // line of the three log variables.
    log.title.append({text("查询条件：[查询条件]")});
    log.title.append({text("当前日志末条：第 [末条序号] 条，校验值 [末条校验值]")});
    log.title.append({text("校验结果：[校验结果]")});
    add("操作日志表", "操作日志：查询到的日志条目，末条校验值和校验结果", log);

    // This definition is built by hand instead of through layout, so its table has no total
    // settings at all, and its values go two to a line.
    ReportDefinition record;
    record.title.append({text("[单位名称]设备档案表", "center", 16, true)});
    const QStringList fields = {"系统编号", "名称", "规格型号", "类别", "明细类别", "数量", "计量单位", "原值", "净值",
                                "购建日期", "使用年限", "使用部门", "使用人", "财务编号", "当前状况", "存放位置",
                                "购置单位", "维修单位"};
    // The loop steps by two and reads fields[i + 1], so the list must keep an even count; its 18
    // names give nine lines.
    for (qsizetype i = 0; i < fields.size(); i += 2)
        record.title.append({text(fields[i] + "：[" + fields[i] + ']'), text(fields[i + 1] + "：[" + fields[i + 1] + ']')});
    record.title.append({text("说明：[说明]")});
    record.title.append({text("详细信息", "left", 11, true)});
    record.table.columns = {column("项目名称", "lbxmmc", 1), column("项目值", "lbxmz", 2)};
    // These are the same three footer cells layout gives, with an empty right cell.
    record.pageFooter.append({text("打印日期：[打印日期]"), text("第 [页码] 页，共 [总页数] 页", "center"), text({})});
    add("设备档案表", "设备登记：一台设备的档案", record);

    // 编号 takes the 合计： label and 名称 the row count, while 数量 and the two money columns sum.
    add("设备明细表", "设备查询结果",
        layout("设备明细表", {"部门", "使用人"},
               {column("编号", "zcbh", 1.3), column("名称", "zcmc", 1.6), column("规格", "zcgg", 1.3),
                quantity("数量", "sl", 0.7), column("计量单位", "jldwmc", 0.8), column("使用部门", "sybmmc", 1.2),
                column("使用人", "syrmc", 0.9), column("存放位置", "cfwz", 1.2), column("设备大类", "lbmc", 1),
                column("设备小类", "mxlbmc", 1), money("购置金额", "yz", 1.1), money("当前价值", "jz", 1.1),
                column("购置日期", "gjrq", 1.1), column("财务编号", "cwbh", 1), column("当前状况", "zczkmc", 1)},
               true));

    add("物料标签", "物料货位标签：名称、规格、条形码、编号", itemLabels());
    add("设备标签", "设备资产标签：设备编号的二维码和条形码", equipmentLabels());
    return reports;
}
}
