/*
 * Builds the equipment search as one statement with bound values and runs it, supplies the lists
 * the search window chooses from, formats label rows, and deletes an item with its dependent rows.
 * statement() is static so the text can be built without a database, and run() only executes it.
 * The choice lists for categories and conditions come from EquipmentRegistration, so both windows
 * offer the same entries.
 */
#include "equipmentquery.h"
#include "core/commands.h"
#include "core/database.h"
#include "equipmentregistration.h"
#include <QDateTime>

namespace {
const QString selectFrom = QStringLiteral(
    "select zcb.zcbh, zcb.zcmc, zcb.zcgg, zclbb.lbmc, mxlbb.mxlbmc, jldwb.jldwmc, zcb.sl, zcb.yz, zcb.jz, zcb.gjrq, "
    "zcb.synx, sybmb.sybmmc, syrb.syrmc, zczkb.zczkmc, zcb.cwbh, zcb.zczkbh, zcb.cfwz, zcb.gzdw, zcb.wxdw\n"
    "from zcb join zclbb on zcb.zclbbh = zclbb.lbbh join mxlbb on zcb.mxlbbh = mxlbb.mxlbbh "
    "join jldwb on zcb.jldwbh = jldwb.jldwbh join sybmb on zcb.sybmbh = sybmb.sybmbh "
    "join syrb on zcb.syrbh = syrb.syrbh join zczkb on zcb.zczkbh = zczkb.zczkbh");

// "包含" finds the typed text as it is: its % and _ are not wildcards. '!' is the escape
// character (a backslash would depend on the server's string settings).
QString containsPattern(const QString &typed)
{
    QString escaped = typed;
    // '!' is doubled first, because escaping it after % and _ would double the escapes just added:
    // typed 5%_ becomes the pattern %5!%!_%.
    escaped.replace('!', QStringLiteral("!!")).replace('%', QStringLiteral("!%")).replace('_', QStringLiteral("!_"));
    return '%' + escaped + '%';
}

QString comparisonSql(DetailComparison c)
{
    switch (c) {
    case DetailComparison::Equal: return QStringLiteral("mxlbxmzb.lbxmz = :value");
    // Latin letters in either case match, as users have always found them.
    case DetailComparison::Contains: return QStringLiteral("lower(mxlbxmzb.lbxmz) like lower(:value) escape '!'");
    case DetailComparison::Greater: return QStringLiteral("mxlbxmzb.lbxmz > :value");
    case DetailComparison::Less: return QStringLiteral("mxlbxmzb.lbxmz < :value");
    case DetailComparison::GreaterOrEqual: return QStringLiteral("mxlbxmzb.lbxmz >= :value");
    case DetailComparison::LessOrEqual: return QStringLiteral("mxlbxmzb.lbxmz <= :value");
    }
    return {};
}
}

QStringList EquipmentQuery::comparisonTexts()
{
    return {QStringLiteral("等于"), QStringLiteral("包含"), QStringLiteral("大于"),
            QStringLiteral("小于"), QStringLiteral("大于等于"), QStringLiteral("小于等于")};
}

SqlStatement EquipmentQuery::statement(const EquipmentFilter &f)
{
    // With 'where 1 = 1' in place, every condition, including the first, can begin with 'and'.
    QStringList lines = {selectFrom, QStringLiteral("where 1 = 1")};
    SqlStatement s;
    const auto condition = [&](const QString &column, const QString &name, const QString &value) {
        // An empty value adds no condition and binds no name, so only placeholders that appear in
        // the text are bound.
        if (value.isEmpty())
            return;
        lines << QStringLiteral("and %1 = :%2").arg(column, name);
        s.values.insert(name, value);
    };
    condition(QStringLiteral("zcb.sybmbh"), QStringLiteral("department"), f.department);
    condition(QStringLiteral("zcb.syrbh"), QStringLiteral("person"), f.person);
    condition(QStringLiteral("zcb.zclbbh"), QStringLiteral("category"), f.category);
    condition(QStringLiteral("zcb.mxlbbh"), QStringLiteral("subcategory"), f.subcategory);
    condition(QStringLiteral("zcb.cwbh"), QStringLiteral("finance"), f.financeNumber.trimmed());
    condition(QStringLiteral("zcb.zcbh"), QStringLiteral("code"), f.code.trimmed());
    if (f.condition.isEmpty()) {
        // With no condition chosen, every item whose condition code begins with the final mark is
        // hidden; choosing a condition shows exactly its items, final or not.
        lines << QStringLiteral("and substr(zcb.zczkbh, 1, 1) <> :finalMark");  // the mark is one character
        s.values.insert(QStringLiteral("finalMark"), QString(EquipmentRegistration::FinalConditionMark));
    } else
        condition(QStringLiteral("zcb.zczkbh"), QStringLiteral("condition"), f.condition);
    if (f.byPurchaseDate) {
        // Before the day after the last one: a purchase date stored with a time of day on that
        // last day still counts.
        lines << QStringLiteral("and zcb.gjrq >= :from and zcb.gjrq < :after");
        s.values.insert(QStringLiteral("from"), f.from);
        s.values.insert(QStringLiteral("after"), f.to.addDays(1));
    }
    if (!f.detailItem.isEmpty()) {
        // The subquery keeps items that have a mxlbxmzb row for the chosen detail item satisfying
        // the comparison, and the one :value placeholder serves every comparison.
        lines << QStringLiteral("and zcb.zcbh in (select mxlbxmzb.zcbh from mxlbxmzb where mxlbxmzb.lbxmbh = :detailItem and ")
                + comparisonSql(f.comparison) + ')';
        s.values.insert(QStringLiteral("detailItem"), f.detailItem);
        // Only Contains wraps the value in % and escapes it; the other comparisons bind it as
        // typed, untrimmed.
        s.values.insert(QStringLiteral("value"),
                        f.comparison == DetailComparison::Contains ? containsPattern(f.detailValue) : f.detailValue);
    }
    lines << QStringLiteral("order by zcb.zcbh");
    s.text = lines.join('\n');
    return s;
}

RowSet EquipmentQuery::run(const EquipmentFilter &f)
{
    const SqlStatement s = statement(f);
    return m_db.rows(s.text, s.values);
}

void EquipmentQuery::deleteItem(const QString &code)
{
    const QVariantMap item = {{QStringLiteral("code"), code}};
    Transaction tx(m_db);
    // The summary is read before the deletes, while the item's row still exists, and inside the
    // transaction so that it matches what is deleted.
    const QString summary = EquipmentRegistration::summaryOf(EquipmentRegistration(m_db).loggedFields(code), true);
    m_db.changeRow(QStringLiteral("delete from zcb where zcbh = :code"), item);
    m_db.exec(QStringLiteral("delete from mxlbxmzb where zcbh = :code"), item);
    m_db.exec(QStringLiteral("delete from zksmb where zcbh = :code"), item);
    // Only pictures of type ZCZP tied to the code are removed; their count is added to the log
    // text, so three pictures append '；图片 3 张' to the summary.
    const int pictures = m_db.change(QStringLiteral("delete from tpb where lsh1 = :code and lx = 'ZCZP'"), item);
    OperationLog::append(m_db, {Commands::EquipmentQuery, QStringLiteral("删除"), code,
                                pictures > 0 ? summary + QStringLiteral("；图片 %1 张").arg(pictures) : summary});
    // commit() comes last, after the log entry, so the deletes and their log record are kept or
    // dropped together.
    tx.commit();
}

RowSet EquipmentQuery::categories()
{
    return EquipmentRegistration(m_db).categories();  // the same choice as where items are registered
}

RowSet EquipmentQuery::subcategories()
{
    // The is-null test is needed: zt <> '9' alone is unknown for a null zt and would drop rows
    // that were never given a status.
    return m_db.rows(QStringLiteral("select mxlbbh, mxlbmc from mxlbb where zt <> '9' or zt is null order by mxlbbh"));
}

RowSet EquipmentQuery::conditions()
{
    return EquipmentRegistration(m_db).conditions();
}

RowSet EquipmentQuery::detailItems(const QString &subcategory)
{
    return m_db.rows(QStringLiteral("select lbxmbh, lbxmmc from mxlbxmb where mxlbbh = :s and (zt <> '9' or zt is null) order by lbxmbh"),
                {{QStringLiteral("s"), subcategory}});
}

QStringList EquipmentQuery::labelFields()
{
    return {QStringLiteral("zcbh"), QStringLiteral("zcmc"), QStringLiteral("zcgg"), QStringLiteral("sybmmc"),
            QStringLiteral("gjrq")};
}

QString EquipmentQuery::dateText(const QVariant &stored)
{
    // A server date or timestamp is reduced to its date. Text from the data file keeps its first
    // ten characters, so 'YYYY-MM-DD hh:mm:ss' gives just the day.
    if (stored.typeId() == QMetaType::QDate)
        return stored.toDate().toString(Qt::ISODate);
    if (stored.typeId() == QMetaType::QDateTime)
        return stored.toDateTime().date().toString(Qt::ISODate);
    return stored.toString().left(10);
}

QVariantList EquipmentQuery::label(const RowSet &rows, int row)
{
    // Values follow the order of labelFields(), and the date goes through dateText() so that both
    // engines print it the same way.
    return {rows.text(row, QStringLiteral("zcbh")), rows.text(row, QStringLiteral("zcmc")),
            rows.text(row, QStringLiteral("zcgg")), rows.text(row, QStringLiteral("sybmmc")),
            dateText(rows.value(row, QStringLiteral("gjrq")))};
}
