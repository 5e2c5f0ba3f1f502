#include "movementstatement.h"
#include "core/database.h"
#include "core/decimals.h"
#include "documentkinds.h"

namespace {
// The sums of one kind of line per item: the lines of documents dated before the period (the
// opening balance) and those dated within it, in one pass over the lines up to the period's end.
// Lines whose header is missing do not count, as in the ledger's recomputation. sign turns a
// stock-take's losses (negative adjustments) into the positive quantities of a stock-out.
QString movements(const StockDocumentKind &k, const QString &dateColumn, const QString &only = {}, const QString &sign = {})
{
    const QString before = QStringLiteral("h.%1 < :from").arg(dateColumn);
    const QString sl = sign + QStringLiteral("m.sl"), je = sign + QStringLiteral("m.je");
    return QStringLiteral("select m.bgypbh,"
                          " sum(case when %1 then %6 else 0 end) as qcsl,"
                          " sum(case when %1 then %7 else 0 end) as qcje,"
                          " sum(case when %1 then 0 else %6 end) as sl,"
                          " sum(case when %1 then 0 else %7 end) as je"
                          " from %2 m inner join %3 h on h.%4 = m.%4"
                          " where h.%5 <= :to%8 group by m.bgypbh")
        .arg(before, k.lineTable, k.table, k.numberColumn, dateColumn, sl, je, only);
}

QString movements(DocumentKind kind)
{
    const StockDocumentKind &k = DocumentKinds::of(kind);
    return movements(k, k.dateColumn);
}

// A column of both sides of a movement: the documents' and the stock-takes' (coalesce(rk.sl, 0) +
// coalesce(pg.sl, 0)).
QString both(const QString &documents, const QString &stockTakes, const QString &column)
{
    return QStringLiteral("(coalesce(%1.%3, 0) + coalesce(%2.%3, 0))").arg(documents, stockTakes, column);
}
}

QStringList MovementStatement::numberColumns()
{
    return {"qcsl", "qcje", "rksl", "rkje", "cksl", "ckje", "qmsl", "qmje"};
}

SqlStatement MovementStatement::statement(const QDate &from, const QDate &to) const
{
    // A stock-take's gain counts as a stock-in and its loss as a stock-out of the day it was
    // posted, so every row still adds up: opening + in - out = closing.
    const StockDocumentKind &take = DocumentKinds::of(DocumentKind::StockTake);
    const QString gains = movements(take, QStringLiteral("gzrq"), QStringLiteral(" and m.sl > 0"));
    const QString losses = movements(take, QStringLiteral("gzrq"), QStringLiteral(" and m.sl < 0"), QStringLiteral("-"));
    const auto in = [](const QString &c) { return both(QStringLiteral("rk"), QStringLiteral("pg"), c); };
    const auto out = [](const QString &c) { return both(QStringLiteral("ck"), QStringLiteral("pk"), c); };
    // Outer joins throughout: an item without documents, or whose unit is gone, still has its row.
    const QString text = QStringLiteral(
        "select b.bgypbh, b.bgypmc, b.bgypgg, u.jldwmc,\n"
        " %1 - %2 as qcsl,\n"
        " %3 - %4 as qcje,\n"
        " %5 as rksl, %6 as rkje,\n"
        " %7 as cksl, %8 as ckje,\n"
        " %1 - %2 + %5 - %7 as qmsl,\n"
        " %3 - %4 + %6 - %8 as qmje\n"
        "from bgypb b\n"
        "left outer join bgjldwb u on u.jldwbh = b.jldwbh\n"
        "left outer join (%9) rk on rk.bgypbh = b.bgypbh\n"
        "left outer join (%10) ck on ck.bgypbh = b.bgypbh\n"
        "left outer join (%11) pg on pg.bgypbh = b.bgypbh\n"
        "left outer join (%12) pk on pk.bgypbh = b.bgypbh\n"
        "order by b.bgypbh")
        .arg(in("qcsl"), out("qcsl"), in("qcje"), out("qcje"), in("sl"), in("je"), out("sl"), out("je"))
        .arg(movements(DocumentKind::StockIn), movements(DocumentKind::StockOut), gains, losses);
    return {text, {{"from", from}, {"to", to}}};
}

RowSet MovementStatement::run(const QDate &from, const QDate &to)
{
    const SqlStatement s = statement(from, to);
    QSqlQuery q = m_db.exec(s.text, s.values);
    RowSet rows = RowSet::fromQuery(q);
    QList<int> numbers;
    for (const QString &column : numberColumns())
        numbers << rows.columnIndex(column);
    for (int r = 0; r < rows.rowCount(); ++r)
        for (const int c : numbers)
            rows.setValue(r, c, Decimals::stored(rows.at(r, c).toDouble()));
    return rows;
}
