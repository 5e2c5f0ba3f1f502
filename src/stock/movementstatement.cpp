#include "movementstatement.h"
#include "core/database.h"
#include "core/decimals.h"
#include "documentkinds.h"

namespace {
// The sums of one line table per item: the lines of documents dated before the period (the
// opening balance) and those dated within it, in one pass over the lines up to the period's end.
// Lines whose header is missing do not count, as in the ledger's recomputation.
QString movements(DocumentKind kind)
{
    const StockDocumentKind &k = DocumentKinds::of(kind);
    const QString before = QStringLiteral("h.%1 < :from").arg(k.dateColumn);
    return QStringLiteral("select m.bgypbh,"
                          " sum(case when %1 then m.sl else 0 end) as qcsl,"
                          " sum(case when %1 then m.je else 0 end) as qcje,"
                          " sum(case when %1 then 0 else m.sl end) as sl,"
                          " sum(case when %1 then 0 else m.je end) as je"
                          " from %2 m inner join %3 h on h.%4 = m.%4"
                          " where h.%5 <= :to group by m.bgypbh")
        .arg(before, k.lineTable, k.table, k.numberColumn, k.dateColumn);
}
}

QStringList MovementStatement::numberColumns()
{
    return {"qcsl", "qcje", "rksl", "rkje", "cksl", "ckje", "qmsl", "qmje"};
}

SqlStatement MovementStatement::statement(const QDate &from, const QDate &to) const
{
    // Outer joins throughout: an item without documents, or whose unit is gone, still has its row.
    const QString text = QStringLiteral(
        "select b.bgypbh, b.bgypmc, b.bgypgg, u.jldwmc,\n"
        " coalesce(rk.qcsl, 0) - coalesce(ck.qcsl, 0) as qcsl,\n"
        " coalesce(rk.qcje, 0) - coalesce(ck.qcje, 0) as qcje,\n"
        " coalesce(rk.sl, 0) as rksl, coalesce(rk.je, 0) as rkje,\n"
        " coalesce(ck.sl, 0) as cksl, coalesce(ck.je, 0) as ckje,\n"
        " coalesce(rk.qcsl, 0) - coalesce(ck.qcsl, 0) + coalesce(rk.sl, 0) - coalesce(ck.sl, 0) as qmsl,\n"
        " coalesce(rk.qcje, 0) - coalesce(ck.qcje, 0) + coalesce(rk.je, 0) - coalesce(ck.je, 0) as qmje\n"
        "from bgypb b\n"
        "left outer join bgjldwb u on u.jldwbh = b.jldwbh\n"
        "left outer join (%1) rk on rk.bgypbh = b.bgypbh\n"
        "left outer join (%2) ck on ck.bgypbh = b.bgypbh\n"
        "order by b.bgypbh")
        .arg(movements(DocumentKind::StockIn), movements(DocumentKind::StockOut));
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
