/*
 * Turns a QueryFilter into one parameterised SQL statement over the stored lines of one stock
 * document kind, runs it, and holds the fixed QueryDescription each query window is built from.
 * description() builds the stock-in, stock-out and return descriptions once and hands out
 * references to them. statement() starts from the chosen summary type's select list and joins the
 * kind's lines (m) to their headers (h), then to the item and its unit, plus the joins sqlOf()
 * gives the kind. It then adds a date range, the optional equality conditions and the summary's
 * group by and order by, binding every filter value by name.
 */
#include "documentqueries.h"
#include "core/database.h"
#include "documentkinds.h"

namespace {
// The filter parts of one kind. Its lines are m, their headers h (both from the kind's tables),
// each with the item (bgypb) and its unit (bgjldwb).
struct KindSql {
    QString joins;  // the kind's own tables beyond those
    QString partyColumn, personColumn;  // empty: the kind has no such filter
};

// The extra joins and filter columns of each kind, each built on the first call and kept. Return
// and StockTake both get the entry with nothing in it, so statement() adds no party or person
// condition for them.
const KindSql &sqlOf(DocumentKind kind)
{
    // Stock-in reaches the supplier name (gysb.gysmc) through the header's supplier code, which is
    // also the column its supplier list filters on.
    static const KindSql stockIn{QStringLiteral("join gysb on h.gysbh = gysb.gysbh"), QStringLiteral("h.gysbh"), {}};
    // Stock-out joins both the department and the person tables, so its selects can show sybmmc
    // and syrmc, and it filters on both codes.
    static const KindSql stockOut{QStringLiteral("join sybmb on h.sybmbh = sybmb.sybmbh join syrb on h.syrbh = syrb.syrbh"),
                                  QStringLiteral("h.sybmbh"), QStringLiteral("h.syrbh")};
    static const KindSql returns{{}, {}, {}};
    switch (kind) {
    case DocumentKind::StockIn: return stockIn;
    case DocumentKind::StockOut: return stockOut;
    case DocumentKind::Return:
    case DocumentKind::StockTake: break;
    }
    return returns;
}

// The kind's tables are joined on its number column; stock-in's number column is rkbh, so its
// lines and headers meet on m.rkbh = h.rkbh. The kind's own joins come after these because they
// refer to h.
QString fromClause(DocumentKind kind)
{
    const StockDocumentKind &k = DocumentKinds::of(kind);
    QString from = QStringLiteral("from %1 m join %2 h on m.%3 = h.%3 "
                                  "join bgypb on m.bgypbh = bgypb.bgypbh join bgjldwb on bgypb.jldwbh = bgjldwb.jldwbh")
                       .arg(k.lineTable, k.table, k.numberColumn);
    const QString &joins = sqlOf(kind).joins;
    return joins.isEmpty() ? from : from + ' ' + joins;
}

// The item of a line as every kind lists and groups it, and the sums of its lines.
const QString Item = QStringLiteral("m.bgypbh, bgypb.bgypmc, bgypb.bgypgg, bgjldwb.jldwmc");
// The sums keep the names sl and je, so a summary fills the same grid columns and footer totals as
// the line-by-line list.
const QString Sums = QStringLiteral("sum(m.sl) as sl, sum(m.je) as je");

QStringList fieldsOf(const QList<QueryColumn> &columns)
{
    QStringList fields;
    for (const QueryColumn &c : columns)
        fields << c.field;
    return fields;
}

// An amount is a quantity (2 decimals) times a price (4 decimals): shown with all six it can have,
// as stored, never rounded to the cent.
constexpr int AmountDecimals = 6;

// A decimals value of -1 marks a text column; the columns made by number() are shown rounded to
// their decimals.
QueryColumn text(const QString &title, const QString &field, int width) { return {title, field, -1, width}; }
QueryColumn number(const QString &title, const QString &field, int decimals, int width) { return {title, field, decimals, width}; }

// The item columns every kind shows the same way.
QList<QueryColumn> itemColumns()
{
    return {text(QStringLiteral("名称"), "bgypmc", 130), text(QStringLiteral("规格"), "bgypgg", 90),
            text(QStringLiteral("计量单位"), "jldwmc", 70)};
}

// Stock-in's window has supplier, category and item lists but no person list (personLabel stays
// empty). It has four ways of listing and allows deletion.
QueryDescription stockInDescription()
{
    QueryDescription d{DocumentKind::StockIn};
    d.caption = QStringLiteral("物料入库查询");
    d.objectName = QStringLiteral("frmrkcx");
    d.numberField = DocumentKinds::of(d.kind).numberColumn;
    d.movementWord = QStringLiteral("入库");
    d.partyLabel = QStringLiteral("供 货 商：");
    d.partyControl = QStringLiteral("ghs1");
    d.categoryLabel = QStringLiteral("类    别：");
    d.itemLabel = QStringLiteral("物    料：");
    d.columns = {text(QStringLiteral("入库编号"), "rkbh", 130), text(QStringLiteral("入库时间"), "rksj", 90)};
    d.columns += itemColumns();
    // With quantity at 2 decimals and price at 4, an amount such as 1.25 × 3.1234 = 3.90425 needs
    // up to six places, and it is shown whole.
    d.columns += {number(QStringLiteral("数量"), "sl", 2, 70), number(QStringLiteral("单价"), "dj", 4, 80),
                  number(QStringLiteral("金额"), "je", AmountDecimals, 90), text(QStringLiteral("供货商"), "gysmc", 130),
                  text(QStringLiteral("发票编号"), "fpbh", 100), text(QStringLiteral("备注"), "bz", 120)};
    // 物料汇总 gives the average price; a quantity total of 0 has none (empty rather than a division by zero).
    d.summaries = {
        {QStringLiteral("明细数据"),
         QStringLiteral("select m.rkbh, h.rksj, gysb.gysmc, h.fpbh, ") + Item + QStringLiteral(", m.sl, m.dj, m.je, h.bz"),
         QStringLiteral("order by m.rkbh, m.bgypbh"), fieldsOf(d.columns), QStringLiteral("物料入库明细表")},
        {QStringLiteral("物料汇总"),
         QStringLiteral("select ") + Item + QStringLiteral(", sum(m.sl) as sl, sum(m.je) / nullif(sum(m.sl), 0) as dj, sum(m.je) as je"),
         QStringLiteral("group by ") + Item + QStringLiteral(" order by m.bgypbh"),
         {"bgypmc", "bgypgg", "jldwmc", "sl", "dj", "je"}, QStringLiteral("物料入库商品汇总表")},
        {QStringLiteral("供货商汇总"), QStringLiteral("select gysb.gysmc, ") + Sums,
         QStringLiteral("group by h.gysbh, gysb.gysmc order by h.gysbh"), {"sl", "je", "gysmc"},
         QStringLiteral("物料入库供应商汇总表")},
        {QStringLiteral("供货商物料汇总"), QStringLiteral("select ") + Item + QStringLiteral(", gysb.gysmc, ") + Sums,
         QStringLiteral("group by ") + Item + QStringLiteral(", h.gysbh, gysb.gysmc order by m.bgypbh, h.gysbh"),
         {"bgypmc", "bgypgg", "jldwmc", "sl", "je", "gysmc"}, QStringLiteral("物料入库供应商物料汇总表")}};
    d.countField = QStringLiteral("rksj");
    d.sumFields = {QStringLiteral("sl"), QStringLiteral("je")};
    d.partyVariable = QStringLiteral("供应商");
    d.deletes = true;
    return d;
}

// Stock-out's window has department and person lists besides category and item, six ways of
// listing, and allows deletion.
QueryDescription stockOutDescription()
{
    QueryDescription d{DocumentKind::StockOut};
    d.caption = QStringLiteral("物料出库查询");
    d.objectName = QStringLiteral("frmckcx");
    d.numberField = DocumentKinds::of(d.kind).numberColumn;
    d.movementWord = QStringLiteral("出库");
    d.partyLabel = QStringLiteral("领用部门：");
    d.partyControl = QStringLiteral("bm1");
    d.personLabel = QStringLiteral("领用人：");
    d.personControl = QStringLiteral("ry1");
    d.categoryLabel = QStringLiteral("类    别：");
    d.itemLabel = QStringLiteral("物料名称：");
    d.columns = {text(QStringLiteral("出库编号"), "ckbh", 120), text(QStringLiteral("出库时间"), "cksj", 90)};
    d.columns += itemColumns();
    d.columns += {number(QStringLiteral("数量"), "sl", 2, 70), number(QStringLiteral("单价"), "dj", 4, 80),
                  number(QStringLiteral("金额"), "je", AmountDecimals, 80), text(QStringLiteral("领用部门"), "sybmmc", 90),
                  text(QStringLiteral("领用人"), "syrmc", 80), text(QStringLiteral("领用原因"), "sy", 90),
                  text(QStringLiteral("生产单编号"), "scdbh", 90), text(QStringLiteral("备注"), "bz", 100)};
    const QString groupByItem = QStringLiteral("group by ") + Item;
    d.summaries = {
        {QStringLiteral("明细数据"),
         QStringLiteral("select m.ckbh, h.cksj, ") + Item
             + QStringLiteral(", m.sl, m.dj, m.je, sybmb.sybmmc, syrb.syrmc, h.bz, h.sy, h.scdbh"),
         QStringLiteral("order by m.ckbh, m.bgypbh"), fieldsOf(d.columns), QStringLiteral("物料出库明细表")},
        {QStringLiteral("物料汇总"), QStringLiteral("select ") + Item + ", " + Sums, groupByItem + QStringLiteral(" order by m.bgypbh"),
         {"bgypmc", "bgypgg", "jldwmc", "sl", "je"}, QStringLiteral("物料出库商品汇总表")},
        {QStringLiteral("部门汇总"), QStringLiteral("select sybmb.sybmmc, ") + Sums,
         QStringLiteral("group by h.sybmbh, sybmb.sybmmc order by h.sybmbh"), {"sl", "je", "sybmmc"},
         QStringLiteral("物料出库部门汇总表")},
        {QStringLiteral("人员汇总"), QStringLiteral("select syrb.syrmc, ") + Sums,
         QStringLiteral("group by h.syrbh, syrb.syrmc order by h.syrbh"), {"sl", "je", "syrmc"},
         QStringLiteral("物料出库人员汇总表")},
        {QStringLiteral("部门物料汇总"), QStringLiteral("select ") + Item + QStringLiteral(", sybmb.sybmmc, ") + Sums,
         groupByItem + QStringLiteral(", h.sybmbh, sybmb.sybmmc order by m.bgypbh, h.sybmbh"),
         {"bgypmc", "bgypgg", "jldwmc", "sl", "je", "sybmmc"}, QStringLiteral("物料出库部门物料汇总表")},
        {QStringLiteral("人员物料汇总"), QStringLiteral("select ") + Item + QStringLiteral(", syrb.syrmc, ") + Sums,
         groupByItem + QStringLiteral(", h.syrbh, syrb.syrmc order by m.bgypbh, h.syrbh"),
         {"bgypmc", "bgypgg", "jldwmc", "sl", "je", "syrmc"}, QStringLiteral("物料出库人员物料汇总表")}};
    d.countField = QStringLiteral("cksj");
    d.sumFields = {QStringLiteral("sl"), QStringLiteral("je")};
    d.partyVariable = QStringLiteral("部门");
    d.deletes = true;
    return d;
}

// Return's window has no party or person list and no 删除. It has a single way of listing, so the
// window builds no summary choice and always asks for position 0.
QueryDescription returnDescription()
{
    QueryDescription d{DocumentKind::Return};
    d.caption = QStringLiteral("物料出库退回查询");
    d.objectName = QStringLiteral("frmckthcx");
    d.numberField = DocumentKinds::of(d.kind).numberColumn;
    d.categoryLabel = QStringLiteral("类    别：");
    d.itemLabel = QStringLiteral("物料名称：");
    d.columns = {text(QStringLiteral("出库编号"), "ckbh", 130), text(QStringLiteral("退回单编号"), "thdbh", 130),
                 text(QStringLiteral("退回时间"), "thsj", 90), text(QStringLiteral("退回原因"), "thyy", 130)};
    d.columns += itemColumns();
    d.columns += {number(QStringLiteral("数量"), "sl", 2, 70), text(QStringLiteral("备注"), "bz", 130)};
    // A return writes a line for every line of its stock-out document, returned or not: they are
    // all listed, with the quantity returned by that return.
    d.summaries = {{QStringLiteral("明细数据"),
                    QStringLiteral("select h.thdbh, h.ckbh, h.thsj, ") + Item + QStringLiteral(", m.thsl as sl, h.bz, h.thyy"),
                    QStringLiteral("order by h.thdbh, m.bgypbh"), fieldsOf(d.columns), QStringLiteral("物料出库退回明细表")}};
    d.countField = QStringLiteral("thsj");
    // Only the quantity is summed, because return lines carry no price or amount here.
    d.sumFields = {QStringLiteral("sl")};
    // The return report has a department heading like the stock-out one; there is no such filter.
    d.partyVariable = QStringLiteral("部门");
    d.deletes = false;
    return d;
}
}

// A position outside the list falls back to entry 0, so on the return description's single entry
// both 3 and -1 give the line-by-line list. Every description built here has at least one entry,
// which at(0) needs.
const SummaryType &QueryDescription::summary(int position) const
{
    return summaries.at(position >= 0 && position < summaries.size() ? position : 0);
}

// The movement word names the kind in the question. The return description leaves it empty, but it
// is only asked where deletes is set.
QString QueryDescription::wholeDocumentQuestion(const QString &number) const
{
    return QStringLiteral("您确定要删除%1编号为[%2]的整笔单据吗？此操作将删除整个单据所包含的所有商品。").arg(movementWord, number);
}

QString QueryDescription::lineQuestion(const QString &itemName) const
{
    return QStringLiteral("您确定要删除当前[%1]的%2记录吗？此操作将删除当前所选择商品的本次%2记录。").arg(itemName, movementWord);
}

DocumentQueries::DocumentQueries(Database &db, DocumentKind kind) : m_db(db), m_kind(kind) {}

// Each description is built on the first call and lives as long as the program, so a window may
// keep the reference. Return and StockTake both get the return description.
const QueryDescription &DocumentQueries::description(DocumentKind kind)
{
    static const QueryDescription stockIn = stockInDescription(), stockOut = stockOutDescription(),
                                  returns = returnDescription();
    switch (kind) {
    case DocumentKind::StockIn: return stockIn;
    case DocumentKind::StockOut: return stockOut;
    case DocumentKind::Return:
    case DocumentKind::StockTake: break;
    }
    return returns;
}

// As an example, take stock-out with department 01, no person and summary 2 (部门汇总). The statement
// is the department select with the sums, the from clause with the department and person joins,
// the date range on the header's date column, then "and h.sybmbh = :party". The tail groups and
// orders by department, and the values hold from, to and party.
SqlStatement DocumentQueries::statement(const QueryFilter &f) const
{
    const KindSql &sql = sqlOf(m_kind);
    const SummaryType &summary = description().summary(f.summary);
    // Document dates carry no time, so both ends are included as they are.
    QStringList lines = {summary.select, fromClause(m_kind),
                         QStringLiteral("where h.%1 >= :from and h.%1 <= :to").arg(DocumentKinds::of(m_kind).dateColumn)};
    SqlStatement s;
    s.values = {{"from", f.from}, {"to", f.to}};
    // A condition is added only when the kind has a column for it and the list holds a code. An
    // empty code means all, so it adds nothing and binds nothing.
    const auto condition = [&](const QString &column, const QString &name, const QString &code) {
        if (column.isEmpty() || code.isEmpty())
            return;
        lines << QStringLiteral("and %1 = :%2").arg(column, name);
        s.values.insert(name, code);
    };
    condition(sql.partyColumn, QStringLiteral("party"), f.party);
    condition(sql.personColumn, QStringLiteral("person"), f.person);
    condition(QStringLiteral("bgypb.bgyplbbh"), QStringLiteral("category"), f.category);
    condition(QStringLiteral("m.bgypbh"), QStringLiteral("item"), f.item);
    // The group by and order by come after every condition, because SQL needs them after the where
    // clause.
    lines << summary.tail;
    s.text = lines.join('\n');
    return s;
}

RowSet DocumentQueries::run(const QueryFilter &f)
{
    const SqlStatement s = statement(f);
    return m_db.rows(s.text, s.values);
}
