#include "movementstatement.h"
#include "core/database.h"
#include "core/decimals.h"
#include "documentkinds.h"
#include <algorithm>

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

namespace {
// A stretch of days as the totals and the lines hold it: days of one month (Days), whole months
// first..last of one year (Months), or whole years first..last (Years).
struct Piece {
    enum Kind { Days, Months, Years } kind;
    QDate from, to;       // Days
    int first, last, year; // Months: months of year; Years: years
};

// Before any year a store holds, even one whose dates were written by hand.
constexpr int EarliestYear = -1000000;

// The six numbers of a piece's rows under the names the sums read (v0 … v5).
QString named(const QStringList &columns)
{
    QStringList named;
    for (int i = 0; i < columns.size(); ++i)
        named << QStringLiteral("%1 as v%2").arg(columns[i]).arg(i);
    return named.join(QStringLiteral(", "));
}

QDate monthEnd(const QDate &d)
{
    return QDate(d.year(), d.month(), d.daysInMonth());
}

// from..to (both included) as the fewest pieces: the cut days at either end, the whole months up
// to a year's edge, and the whole years between.
QList<Piece> piecesOf(QDate from, QDate to)
{
    QList<Piece> pieces;
    if (from > to)
        return pieces;
    if (from.day() != 1) {  // the days of the first month
        const QDate end = std::min(to, monthEnd(from));
        pieces.append({Piece::Days, from, end, 0, 0, 0});
        from = end.addDays(1);
    }
    if (from > to)
        return pieces;
    if (to != monthEnd(to)) {  // the days of the last month
        const QDate start = std::max(from, QDate(to.year(), to.month(), 1));
        pieces.append({Piece::Days, start, to, 0, 0, 0});
        to = start.addDays(-1);
    }
    // Whole months from..to remain (from the 1st, to a month's end).
    if (from > to)
        return pieces;
    if (from.year() == to.year() && !(from.month() == 1 && to.month() == 12)) {
        pieces.append({Piece::Months, {}, {}, from.month(), to.month(), from.year()});
        return pieces;
    }
    int firstYear = from.year(), lastYear = to.year();
    if (from.month() != 1) {
        pieces.append({Piece::Months, {}, {}, from.month(), 12, from.year()});
        ++firstYear;
    }
    if (to.month() != 12) {
        pieces.append({Piece::Months, {}, {}, 1, to.month(), to.year()});
        --lastYear;
    }
    if (firstYear <= lastYear)
        pieces.append({Piece::Years, {}, {}, firstYear, lastYear, 0});
    return pieces;
}
}

SqlStatement MovementStatement::fromTotals(const QDate &from, const QDate &to) const
{
    // Every piece gives rows (bgypbh, qcsl, qcje, rksl, rkje, cksl, ckje): the opening balance is
    // everything before from, the period from..to; a gain counts as a stock-in and a loss as a
    // stock-out, as in statement().
    QStringList parts;
    QVariantMap values;
    const auto place = [&](const QVariant &v) {
        const QString name = QStringLiteral("p%1").arg(values.size());
        values.insert(name, v);
        return QStringLiteral(":") + name;
    };
    const auto add = [&](const QList<Piece> &pieces, bool opening) {
        for (const Piece &p : pieces) {
            if (p.kind == Piece::Days) {
                const QString a = place(p.from), b = place(p.to);
                const auto lines = [&](const StockDocumentKind &k, const QString &date, const QString &only, bool in, const QString &sign) {
                    const QString sl = sign + QStringLiteral("m.sl"), je = sign + QStringLiteral("m.je");
                    // opening: + for in, - for out; period: its own column
                    QStringList cols{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
                    if (opening) {
                        cols[0] = in ? sl : QStringLiteral("-(%1)").arg(sl);
                        cols[1] = in ? je : QStringLiteral("-(%1)").arg(je);
                    } else {
                        cols[in ? 2 : 4] = sl;
                        cols[in ? 3 : 5] = je;
                    }
                    parts << QStringLiteral("select m.bgypbh as bgypbh, %1 from %2 m join %3 h on h.%4 = m.%4 where h.%5 between %6 and %7%8")
                                 .arg(named(cols), k.lineTable, k.table, k.numberColumn, date, a, b, only);
                };
                const StockDocumentKind &take = DocumentKinds::of(DocumentKind::StockTake);
                lines(DocumentKinds::of(DocumentKind::StockIn), DocumentKinds::of(DocumentKind::StockIn).dateColumn, {}, true, {});
                lines(DocumentKinds::of(DocumentKind::StockOut), DocumentKinds::of(DocumentKind::StockOut).dateColumn, {}, false, {});
                lines(take, QStringLiteral("gzrq"), QStringLiteral(" and m.sl > 0"), true, {});
                lines(take, QStringLiteral("gzrq"), QStringLiteral(" and m.sl < 0"), false, QStringLiteral("-"));
                continue;
            }
            const QString where = p.kind == Piece::Months
                                      ? QStringLiteral("nf = %1 and yf between %2 and %3").arg(place(p.year), place(p.first), place(p.last))
                                      : QStringLiteral("yf = 0 and nf between %1 and %2").arg(place(p.first), place(p.last));
            const QString in = QStringLiteral("coalesce(rksl, 0) + coalesce(pysl, 0)"), inAmount = QStringLiteral("coalesce(rkje, 0) + coalesce(pyje, 0)");
            const QString out = QStringLiteral("coalesce(cksl, 0) + coalesce(pksl, 0)"), outAmount = QStringLiteral("coalesce(ckje, 0) + coalesce(pkje, 0)");
            const QStringList cols = opening ? QStringList{QStringLiteral("%1 - (%2)").arg(in, out), QStringLiteral("%1 - (%2)").arg(inAmount, outAmount),
                                                           QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")}
                                             : QStringList{QStringLiteral("0"), QStringLiteral("0"), in, inAmount, out, outAmount};
            parts << QStringLiteral("select bgypbh, %1 from bgypyhz where %2").arg(named(cols), where);
        }
    };
    // The opening ends the day before from, or at to when the period is empty (to before from), as
    // statement() reads it; it starts before any year the data holds.
    const QDate openingEnd = std::min(from.addDays(-1), to);
    add(QList<Piece>{{Piece::Years, {}, {}, EarliestYear, openingEnd.year() - 1, 0}} + piecesOf(QDate(openingEnd.year(), 1, 1), openingEnd), true);
    add(piecesOf(from, to), false);
    const QString movements = parts.join(QStringLiteral("\n union all "));
    const QString text = QStringLiteral(
        "select b.bgypbh, b.bgypmc, b.bgypgg, u.jldwmc,\n"
        " coalesce(t.qcsl, 0) as qcsl, coalesce(t.qcje, 0) as qcje,\n"
        " coalesce(t.rksl, 0) as rksl, coalesce(t.rkje, 0) as rkje,\n"
        " coalesce(t.cksl, 0) as cksl, coalesce(t.ckje, 0) as ckje,\n"
        " coalesce(t.qcsl, 0) + coalesce(t.rksl, 0) - coalesce(t.cksl, 0) as qmsl,\n"
        " coalesce(t.qcje, 0) + coalesce(t.rkje, 0) - coalesce(t.ckje, 0) as qmje\n"
        "from bgypb b\n"
        "left outer join bgjldwb u on u.jldwbh = b.jldwbh\n"
        "left outer join (select bgypbh, sum(v0) as qcsl, sum(v1) as qcje, sum(v2) as rksl, sum(v3) as rkje, sum(v4) as cksl, sum(v5) as ckje\n"
        " from (%1) x group by bgypbh) t on t.bgypbh = b.bgypbh\n"
        "order by b.bgypbh")
        .arg(movements);
    return {text, values};
}

RowSet MovementStatement::run(const QDate &from, const QDate &to)
{
    return run(fromTotals(from, to));
}

RowSet MovementStatement::run(const SqlStatement &s)
{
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
