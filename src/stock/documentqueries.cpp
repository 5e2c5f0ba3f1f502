#include "documentqueries.h"
#include "core/database.h"

namespace {
// The statement parts of one kind. Every summary type has its select list and its tail (group by
// and order by); the tails order the rows, so a summary comes out the same on every engine.
struct KindSql {
    QString from;          // the tables and their joins
    QString dateColumn;    // the document date the range applies to
    QString partyColumn, personColumn, itemColumn;  // empty: the kind has no such filter
    QStringList selects, tails;
};

const KindSql &sqlOf(DocumentKind kind)
{
    static const KindSql stockIn{
        QStringLiteral("from bgyprkmx join bgyprkzb on bgyprkmx.rkbh = bgyprkzb.rkbh "
                       "join bgypb on bgyprkmx.bgypbh = bgypb.bgypbh join bgjldwb on bgypb.jldwbh = bgjldwb.jldwbh "
                       "join gysb on bgyprkzb.gysbh = gysb.gysbh"),
        QStringLiteral("bgyprkzb.rksj"),
        QStringLiteral("bgyprkzb.gysbh"),
        {},
        QStringLiteral("bgyprkmx.bgypbh"),
        {QStringLiteral("select bgyprkmx.rkbh, bgyprkzb.rksj, gysb.gysmc, bgyprkzb.fpbh, bgyprkmx.bgypbh, bgypb.bgypmc, "
                        "bgypb.bgypgg, bgjldwb.jldwmc, bgyprkmx.sl, bgyprkmx.dj, bgyprkmx.je, bgyprkzb.bz"),
         // The average price; a quantity total of 0 has none (empty rather than a division by zero).
         QStringLiteral("select bgyprkmx.bgypbh, bgypb.bgypmc, bgypb.bgypgg, bgjldwb.jldwmc, sum(bgyprkmx.sl) as sl, "
                        "sum(bgyprkmx.je) / nullif(sum(bgyprkmx.sl), 0) as dj, sum(bgyprkmx.je) as je"),
         QStringLiteral("select gysb.gysmc, sum(bgyprkmx.sl) as sl, sum(bgyprkmx.je) as je"),
         QStringLiteral("select bgyprkmx.bgypbh, bgypb.bgypmc, bgypb.bgypgg, bgjldwb.jldwmc, gysb.gysmc, "
                        "sum(bgyprkmx.sl) as sl, sum(bgyprkmx.je) as je")},
        {QStringLiteral("order by bgyprkmx.rkbh, bgyprkmx.bgypbh"),
         QStringLiteral("group by bgyprkmx.bgypbh, bgypb.bgypmc, bgypb.bgypgg, bgjldwb.jldwmc order by bgyprkmx.bgypbh"),
         QStringLiteral("group by bgyprkzb.gysbh, gysb.gysmc order by bgyprkzb.gysbh"),
         QStringLiteral("group by bgyprkmx.bgypbh, bgypb.bgypmc, bgypb.bgypgg, bgjldwb.jldwmc, bgyprkzb.gysbh, gysb.gysmc "
                        "order by bgyprkmx.bgypbh, bgyprkzb.gysbh")}};

    static const QString item = QStringLiteral("bgypckmx.bgypbh, bgypb.bgypmc, bgypb.bgypgg, bgjldwb.jldwmc");
    static const QString sums = QStringLiteral("sum(bgypckmx.sl) as sl, sum(bgypckmx.je) as je");
    static const KindSql stockOut{
        QStringLiteral("from bgypckmx join bgypckzb on bgypckmx.ckbh = bgypckzb.ckbh "
                       "join bgypb on bgypckmx.bgypbh = bgypb.bgypbh join bgjldwb on bgypb.jldwbh = bgjldwb.jldwbh "
                       "join sybmb on bgypckzb.sybmbh = sybmb.sybmbh join syrb on bgypckzb.syrbh = syrb.syrbh"),
        QStringLiteral("bgypckzb.cksj"),
        QStringLiteral("bgypckzb.sybmbh"),
        QStringLiteral("bgypckzb.syrbh"),
        QStringLiteral("bgypckmx.bgypbh"),
        {QStringLiteral("select bgypckmx.ckbh, bgypckzb.cksj, ") + item
             + QStringLiteral(", bgypckmx.sl, bgypckmx.dj, bgypckmx.je, sybmb.sybmmc, syrb.syrmc, bgypckzb.bz, bgypckzb.sy, "
                              "bgypckzb.scdbh"),
         QStringLiteral("select ") + item + ", " + sums,
         QStringLiteral("select sybmb.sybmmc, ") + sums,
         QStringLiteral("select syrb.syrmc, ") + sums,
         QStringLiteral("select ") + item + QStringLiteral(", sybmb.sybmmc, ") + sums,
         QStringLiteral("select ") + item + QStringLiteral(", syrb.syrmc, ") + sums},
        {QStringLiteral("order by bgypckmx.ckbh, bgypckmx.bgypbh"),
         QStringLiteral("group by ") + item + QStringLiteral(" order by bgypckmx.bgypbh"),
         QStringLiteral("group by bgypckzb.sybmbh, sybmb.sybmmc order by bgypckzb.sybmbh"),
         QStringLiteral("group by bgypckzb.syrbh, syrb.syrmc order by bgypckzb.syrbh"),
         QStringLiteral("group by ") + item + QStringLiteral(", bgypckzb.sybmbh, sybmb.sybmmc order by bgypckmx.bgypbh, bgypckzb.sybmbh"),
         QStringLiteral("group by ") + item + QStringLiteral(", bgypckzb.syrbh, syrb.syrmc order by bgypckmx.bgypbh, bgypckzb.syrbh")}};

    // A return writes a line for every line of its stock-out document, returned or not: they are
    // all listed, with the quantity returned by that return.
    static const KindSql returns{
        QStringLiteral("from ckthmx join ckthzb on ckthmx.thdbh = ckthzb.thdbh "
                       "join bgypb on ckthmx.bgypbh = bgypb.bgypbh join bgjldwb on bgypb.jldwbh = bgjldwb.jldwbh"),
        QStringLiteral("ckthzb.thsj"),
        {},
        {},
        QStringLiteral("ckthmx.bgypbh"),
        {QStringLiteral("select ckthzb.thdbh, ckthzb.ckbh, ckthzb.thsj, ckthmx.bgypbh, bgypb.bgypmc, bgypb.bgypgg, "
                        "bgjldwb.jldwmc, ckthmx.thsl as sl, ckthzb.bz, ckthzb.thyy")},
        {QStringLiteral("order by ckthzb.thdbh, ckthmx.bgypbh")}};

    switch (kind) {
    case DocumentKind::StockIn: return stockIn;
    case DocumentKind::StockOut: return stockOut;
    case DocumentKind::Return: break;
    }
    return returns;
}

// An amount is a quantity (2 decimals) times a price (4 decimals): shown with all six it can have,
// as stored, never rounded to the cent.
constexpr int AmountDecimals = 6;

QueryColumn text(const QString &title, const QString &field, int width) { return {title, field, -1, width}; }
QueryColumn number(const QString &title, const QString &field, int decimals, int width) { return {title, field, decimals, width}; }

// The item columns every kind shows the same way.
QList<QueryColumn> itemColumns()
{
    return {text(QStringLiteral("名称"), "bgypmc", 130), text(QStringLiteral("规格"), "bgypgg", 90),
            text(QStringLiteral("计量单位"), "jldwmc", 70)};
}

QueryDescription stockInDescription()
{
    QueryDescription d{DocumentKind::StockIn};
    d.caption = QStringLiteral("物料入库查询");
    d.objectName = QStringLiteral("frmrkcx");
    d.numberField = QStringLiteral("rkbh");
    d.movementWord = QStringLiteral("入库");
    d.partyLabel = QStringLiteral("供 货 商：");
    d.partyControl = QStringLiteral("ghs1");
    d.categoryLabel = QStringLiteral("类    别：");
    d.itemLabel = QStringLiteral("物    料：");
    d.summaryTypes = {QStringLiteral("明细数据"), QStringLiteral("物料汇总"), QStringLiteral("供货商汇总"), QStringLiteral("供货商物料汇总")};
    d.columns = {text(QStringLiteral("入库编号"), "rkbh", 130), text(QStringLiteral("入库时间"), "rksj", 90)};
    d.columns += itemColumns();
    d.columns += {number(QStringLiteral("数量"), "sl", 2, 70), number(QStringLiteral("单价"), "dj", 4, 80),
                  number(QStringLiteral("金额"), "je", AmountDecimals, 90), text(QStringLiteral("供货商"), "gysmc", 130),
                  text(QStringLiteral("发票编号"), "fpbh", 100), text(QStringLiteral("备注"), "bz", 120)};
    d.shownColumns = {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {2, 3, 4, 5, 6, 7}, {5, 7, 8}, {2, 3, 4, 5, 7, 8}};
    d.countField = QStringLiteral("rksj");
    d.sumFields = {QStringLiteral("sl"), QStringLiteral("je")};
    d.reportNames = {QStringLiteral("物料入库明细表"), QStringLiteral("物料入库商品汇总表"), QStringLiteral("物料入库供应商汇总表"),
                     QStringLiteral("物料入库供应商物料汇总表")};
    d.partyVariable = QStringLiteral("供应商");
    d.deletes = true;
    return d;
}

QueryDescription stockOutDescription()
{
    QueryDescription d{DocumentKind::StockOut};
    d.caption = QStringLiteral("物料出库查询");
    d.objectName = QStringLiteral("frmckcx");
    d.numberField = QStringLiteral("ckbh");
    d.movementWord = QStringLiteral("出库");
    d.partyLabel = QStringLiteral("领用部门：");
    d.partyControl = QStringLiteral("bm1");
    d.personLabel = QStringLiteral("领用人：");
    d.personControl = QStringLiteral("ry1");
    d.categoryLabel = QStringLiteral("类    别：");
    d.itemLabel = QStringLiteral("物料名称：");
    d.summaryTypes = {QStringLiteral("明细数据"), QStringLiteral("物料汇总"), QStringLiteral("部门汇总"),
                      QStringLiteral("人员汇总"), QStringLiteral("部门物料汇总"), QStringLiteral("人员物料汇总")};
    d.columns = {text(QStringLiteral("出库编号"), "ckbh", 120), text(QStringLiteral("出库时间"), "cksj", 90)};
    d.columns += itemColumns();
    d.columns += {number(QStringLiteral("数量"), "sl", 2, 70), number(QStringLiteral("单价"), "dj", 4, 80),
                  number(QStringLiteral("金额"), "je", AmountDecimals, 80), text(QStringLiteral("领用部门"), "sybmmc", 90),
                  text(QStringLiteral("领用人"), "syrmc", 80), text(QStringLiteral("领用原因"), "sy", 90),
                  text(QStringLiteral("生产单编号"), "scdbh", 90), text(QStringLiteral("备注"), "bz", 100)};
    d.shownColumns = {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {2, 3, 4, 5, 7}, {5, 7, 8}, {5, 7, 9},
                      {2, 3, 4, 5, 7, 8}, {2, 3, 4, 5, 7, 9}};
    d.countField = QStringLiteral("cksj");
    d.sumFields = {QStringLiteral("sl"), QStringLiteral("je")};
    d.reportNames = {QStringLiteral("物料出库明细表"), QStringLiteral("物料出库商品汇总表"), QStringLiteral("物料出库部门汇总表"),
                     QStringLiteral("物料出库人员汇总表"), QStringLiteral("物料出库部门物料汇总表"),
                     QStringLiteral("物料出库人员物料汇总表")};
    d.partyVariable = QStringLiteral("部门");
    d.deletes = true;
    return d;
}

QueryDescription returnDescription()
{
    QueryDescription d{DocumentKind::Return};
    d.caption = QStringLiteral("物料出库退回查询");
    d.objectName = QStringLiteral("frmckthcx");
    d.numberField = QStringLiteral("thdbh");
    d.categoryLabel = QStringLiteral("类    别：");
    d.itemLabel = QStringLiteral("物料名称：");
    d.summaryTypes = {QStringLiteral("明细数据")};
    d.columns = {text(QStringLiteral("出库编号"), "ckbh", 130), text(QStringLiteral("退回单编号"), "thdbh", 130),
                 text(QStringLiteral("退回时间"), "thsj", 90), text(QStringLiteral("退回原因"), "thyy", 130)};
    d.columns += itemColumns();
    d.columns += {number(QStringLiteral("数量"), "sl", 2, 70), text(QStringLiteral("备注"), "bz", 130)};
    d.shownColumns = {{0, 1, 2, 3, 4, 5, 6, 7, 8}};
    d.countField = QStringLiteral("thsj");
    d.sumFields = {QStringLiteral("sl")};
    d.reportNames = {QStringLiteral("物料出库退回明细表")};
    // The return report has a department heading like the stock-out one; there is no such filter.
    d.partyVariable = QStringLiteral("部门");
    d.deletes = false;
    return d;
}
}

QString QueryDescription::wholeDocumentQuestion(const QString &number) const
{
    return QStringLiteral("您确定要删除%1编号为[%2]的整笔单据吗？此操作将删除整个单据所包含的所有商品。").arg(movementWord, number);
}

QString QueryDescription::lineQuestion(const QString &itemName) const
{
    return QStringLiteral("您确定要删除当前[%1]的%2记录吗？此操作将删除当前所选择商品的本次%2记录。").arg(itemName, movementWord);
}

DocumentQueries::DocumentQueries(Database &db, DocumentKind kind) : m_db(db), m_kind(kind) {}

const QueryDescription &DocumentQueries::description(DocumentKind kind)
{
    static const QueryDescription stockIn = stockInDescription(), stockOut = stockOutDescription(),
                                  returns = returnDescription();
    switch (kind) {
    case DocumentKind::StockIn: return stockIn;
    case DocumentKind::StockOut: return stockOut;
    case DocumentKind::Return: break;
    }
    return returns;
}

SqlStatement DocumentQueries::statement(const QueryFilter &f) const
{
    const KindSql &sql = sqlOf(m_kind);
    const int summary = f.summary >= 0 && f.summary < sql.selects.size() ? f.summary : 0;
    // Document dates carry no time, so both ends are included as they are.
    QStringList lines = {sql.selects[summary], sql.from,
                         QStringLiteral("where %1 >= :from and %1 <= :to").arg(sql.dateColumn)};
    SqlStatement s;
    s.values = {{"from", f.from}, {"to", f.to}};
    const auto condition = [&](const QString &column, const QString &name, const QString &code) {
        if (column.isEmpty() || code.isEmpty())
            return;
        lines << QStringLiteral("and %1 = :%2").arg(column, name);
        s.values.insert(name, code);
    };
    condition(sql.partyColumn, QStringLiteral("party"), f.party);
    condition(sql.personColumn, QStringLiteral("person"), f.person);
    condition(QStringLiteral("bgypb.bgyplbbh"), QStringLiteral("category"), f.category);
    condition(sql.itemColumn, QStringLiteral("item"), f.item);
    lines << sql.tails[summary];
    s.text = lines.join('\n');
    return s;
}

RowSet DocumentQueries::run(const QueryFilter &f)
{
    const SqlStatement s = statement(f);
    return m_db.rows(s.text, s.values);
}
