/*
 * Builds and runs the ledger query and judges single rows. statement assembles the SQL line by
 * line, adding a bound category condition unless the root code is given and one condition for the
 * chosen stock situation. stock runs that statement, and shortages is stock with BelowLower. level
 * compares a row's stock with its limits for drawing, and quickFind defers to the item list's
 * rule.
 */
#include "ledgerlist.h"
#include "core/database.h"
#include "reference/materialitems.h"

namespace LedgerList {

SqlStatement statement(const QString &categoryCode, Situation situation)
{
    // The inner join with bgypkcb drops items that have no stock row.
    QStringList lines = {
        QStringLiteral("select bgypb.bgypbh, bgypb.txm, bgypb.zjm, bgypb.bgypmc, bgypb.bgypgg, bgjldwb.jldwmc, bgypkcb.kcsl,"
                       " bgypb.kcxx, bgypb.kcsx, bgypb.dj, bgypkcb.kcsl * bgypb.dj as je"),
        QStringLiteral("from bgypb join bgjldwb on bgypb.jldwbh = bgjldwb.jldwbh join bgypkcb on bgypb.bgypbh = bgypkcb.bgypbh"),
        QStringLiteral("where (bgypb.zt <> '9' or bgypb.zt is null)")};
    SqlStatement s;
    // The root code adds no condition, so every category is listed.
    if (categoryCode != AllCategories) {
        lines << QStringLiteral(" and bgypb.bgyplbbh = :category");
        s.values.insert(QStringLiteral("category"), categoryCode);
    }
    switch (situation) {
    case Situation::All:
        break;
    case Situation::WithinLimits:
        // Both bounds are inclusive: stock equal to a limit counts as within.
        lines << QStringLiteral(" and (bgypkcb.kcsl >= bgypb.kcxx and bgypkcb.kcsl <= bgypb.kcsx)");
        break;
    case Situation::BelowLower:
        lines << QStringLiteral(" and bgypkcb.kcsl < bgypb.kcxx");
        break;
    case Situation::AboveUpper:
        lines << QStringLiteral(" and bgypkcb.kcsl > bgypb.kcsx");
        break;
    }
    // Each condition begins with " and", so it continues the where clause whatever was added
    // before.
    lines << QStringLiteral("order by bgypb.bgypbh");
    s.text = lines.join('\n');
    return s;
}

RowSet stock(Database &db, const QString &categoryCode, Situation situation)
{
    const SqlStatement s = statement(categoryCode, situation);
    return db.rows(s.text, s.values);
}

RowSet shortages(Database &db, const QString &categoryCode)
{
    return stock(db, categoryCode, Situation::BelowLower);
}

Level level(const QVariant &stock, const QVariant &lower, const QVariant &upper)
{
    // toDouble() reads null and empty as 0, which is the rule here.
    const double quantity = stock.toDouble();
    // Short is tested first: lower 10, upper 2, stock 5 gives Short. With both limits null and
    // stock 5, 0 > 5 fails and 5 > 0 holds, giving Excess.
    if (lower.toDouble() > quantity)
        return Level::Short;
    if (quantity > upper.toDouble())
        return Level::Excess;
    return Level::Normal;
}

Level level(const RowSet &rows, int row)
{
    return level(rows.value(row, QStringLiteral("kcsl")), rows.value(row, QStringLiteral("kcxx")),
                 rows.value(row, QStringLiteral("kcsx")));
}

int quickFind(const RowSet &rows, const QString &text)
{
    // The item list and the picker find items by the same rule.
    return MaterialItems::quickFind(rows, text);
}
}
