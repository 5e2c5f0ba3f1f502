#include "statistics.h"
#include "documentkinds.h"
#include "core/database.h"
#include "core/decimals.h"
#include <QMap>
#include <algorithm>

namespace {
QDate monthEnd(const QDate &d)
{
    return QDate(d.year(), d.month(), d.daysInMonth());
}

// Months counted from year 0, so that a stretch of months is a range of integers.
int monthIndex(const QDate &d)
{
    return d.year() * 12 + d.month() - 1;
}

// A period as the totals and the lines hold it: the days of the first and last month that the
// period cuts (read from the lines), and the whole months between (read from the totals).
struct Span {
    QList<std::pair<QDate, QDate>> cuts;
    int firstMonth = 0, lastMonth = -1;  // monthIndex of the whole months; none when first > last
    bool hasMonths() const { return firstMonth <= lastMonth; }
};

Span spanOf(QDate from, const QDate &periodTo)
{
    Span span;
    QDate to = periodTo;
    if (from > to)
        return span;
    if (from.day() != 1) {
        const QDate end = std::min(to, monthEnd(from));
        span.cuts.append({from, end});
        from = end.addDays(1);
    }
    if (from <= to && to != monthEnd(to)) {
        const QDate start = std::max(from, QDate(to.year(), to.month(), 1));
        span.cuts.append({start, to});
        to = start.addDays(-1);
    }
    if (from <= to) {
        span.firstMonth = monthIndex(from);
        span.lastMonth = monthIndex(to);
    }
    return span;
}

// The whole months of a span as the fewest reads of the totals: the months of a year the span
// covers only in part, and the whole years between as their year rows (yf = 0).
struct MonthRange {
    bool wholeYears = false;
    int year = 0;          // months: their year
    int first = 0, last = 0;  // months of year, or the years
};

QList<MonthRange> wholeMonthsOf(const Span &span)
{
    QList<MonthRange> ranges;
    if (!span.hasMonths())
        return ranges;
    const int firstYear = span.firstMonth / 12, lastYear = span.lastMonth / 12;
    const int firstMonth = span.firstMonth % 12 + 1, lastMonth = span.lastMonth % 12 + 1;
    if (firstYear == lastYear && !(firstMonth == 1 && lastMonth == 12))
        return {{false, firstYear, firstMonth, lastMonth}};
    int yearsFrom = firstYear, yearsTo = lastYear;
    if (firstMonth != 1) {
        ranges.append({false, firstYear, firstMonth, 12});
        ++yearsFrom;
    }
    if (lastMonth != 12) {
        ranges.append({false, lastYear, 1, lastMonth});
        --yearsTo;
    }
    if (yearsFrom <= yearsTo)
        ranges.append({true, 0, yearsFrom, yearsTo});
    return ranges;
}

// The condition on the whole months of a span, over bgypyhz under the alias z. The year range lets
// the engine use the index on (nf, yf).
QString monthsWhere(const Span &span, QVariantMap &values)
{
    values.insert("firstYear", span.firstMonth / 12);
    values.insert("lastYear", span.lastMonth / 12);
    values.insert("firstKey", span.firstMonth / 12 * 100 + span.firstMonth % 12 + 1);
    values.insert("lastKey", span.lastMonth / 12 * 100 + span.lastMonth % 12 + 1);
    return QStringLiteral("z.yf > 0 and z.nf between :firstYear and :lastYear"
                          " and z.nf * 100 + z.yf between :firstKey and :lastKey");
}

// Joins the items of the chosen category to a source of rows whose item code is alias.bgypbh;
// nothing when every category counts.
QString categoryJoin(const QString &category, const QString &alias, QVariantMap &values)
{
    if (category.isEmpty())
        return {};
    values.insert("category", category);
    return QStringLiteral(" join bgypb cb on cb.bgypbh = %1.bgypbh and cb.bgyplbbh = :category").arg(alias);
}

// The amount of one kind's lines dated from..to (bound as :cutFrom and :cutTo), in the category.
double linesAmount(Database &db, const StockDocumentKind &k, const QString &dateColumn, const QString &category,
                   const QDate &from, const QDate &to, const QString &only = {})
{
    QVariantMap values{{"cutFrom", from}, {"cutTo", to}};
    const QString join = categoryJoin(category, QStringLiteral("m"), values);
    const QString sql = QStringLiteral("select coalesce(sum(m.je), 0) from %1 m join %2 h on h.%3 = m.%3%4"
                                       " where h.%5 between :cutFrom and :cutTo%6")
                            .arg(k.lineTable, k.table, k.numberColumn, join, dateColumn, only);
    return db.scalar(sql, values).toDouble();
}

double stockInAmount(Database &db, const QString &category, const QDate &from, const QDate &to)
{
    const StockDocumentKind &k = DocumentKinds::of(DocumentKind::StockIn);
    return linesAmount(db, k, k.dateColumn, category, from, to);
}

double stockOutAmount(Database &db, const QString &category, const QDate &from, const QDate &to)
{
    const StockDocumentKind &k = DocumentKinds::of(DocumentKind::StockOut);
    return linesAmount(db, k, k.dateColumn, category, from, to);
}

// A posted stock-take's adjustments count on their posting day: gains add, losses (negative
// lines) take away, so their plain sum is what they do to the store's value.
double stockTakeAmount(Database &db, const QString &category, const QDate &from, const QDate &to)
{
    // Only gains and losses count, as in the monthly totals and the movement statement.
    return linesAmount(db, DocumentKinds::of(DocumentKind::StockTake), QStringLiteral("gzrq"), category, from, to,
                       QStringLiteral(" and m.sl <> 0"));
}
}

QString Statistics::monthLabel(int year, int month)
{
    return QStringLiteral("%1-%2").arg(year, 4, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0'));
}

RowSet Statistics::departments(const StatisticsFilter &f)
{
    const StockDocumentKind &k = DocumentKinds::of(DocumentKind::StockOut);
    QVariantMap values{{"from", f.from}, {"to", f.to}};
    const QString join = categoryJoin(f.category, QStringLiteral("m"), values);
    // The period picks the headers through their date index, and each header sums its own lines
    // through their key: no sort of every line by department.
    const QString lines = QStringLiteral("select sum(m.je) from %1 m%2 where m.%3 = h.%3").arg(k.lineTable, join, k.numberColumn);
    const QString sql = QStringLiteral("select x.sybmbh, max(d.sybmmc) as sybmmc, sum(x.je) as je"
                                       " from (select h.sybmbh, (%1) as je from %2 h where h.%3 between :from and :to) x"
                                       " left join sybmb d on d.sybmbh = x.sybmbh group by x.sybmbh")
                            .arg(lines, k.table, k.dateColumn);
    struct Department {
        QString code, name;
        double amount;
    };
    QList<Department> list;
    double whole = 0;
    QSqlQuery q = m_db.exec(sql, values);
    while (q.next()) {
        const double amount = Decimals::stored(q.value(2).toDouble());
        if (amount == 0)
            continue;
        const QString code = q.value(0).toString();
        const QString name = q.value(1).toString();
        list.append({code, name.isEmpty() ? code : name, amount});
        whole += amount;
    }
    std::sort(list.begin(), list.end(), [](const Department &a, const Department &b) {
        return a.amount != b.amount ? a.amount > b.amount : a.code < b.code;
    });
    if (list.size() > departmentsShown) {
        double rest = 0;
        for (qsizetype i = departmentsShown; i < list.size(); ++i)
            rest += list[i].amount;
        list.resize(departmentsShown);
        list.append({QString(), QStringLiteral("其他"), Decimals::stored(rest)});
    }
    RowSet rows({"sybmbh", "sybmmc", "je", "zb"});
    for (const Department &d : list)
        rows.append({d.code, d.name, d.amount, whole == 0 ? 0.0 : Decimals::round(d.amount * 100 / whole, 2)});
    return rows;
}

RowSet Statistics::trend(const StatisticsFilter &f)
{
    const Span span = spanOf(f.from, f.to);
    QMap<int, std::pair<double, double>> months;  // monthIndex → (issued, taken in)
    if (span.hasMonths()) {
        QVariantMap values;
        const QString where = monthsWhere(span, values);
        const QString join = categoryJoin(f.category, QStringLiteral("z"), values);
        QSqlQuery q = m_db.exec(QStringLiteral("select z.nf, z.yf, sum(coalesce(z.ckje, 0)), sum(coalesce(z.rkje, 0))"
                                               " from bgypyhz z%1 where %2 group by z.nf, z.yf")
                                    .arg(join, where),
                                values);
        while (q.next()) {
            auto &m = months[q.value(0).toInt() * 12 + q.value(1).toInt() - 1];
            m.first += q.value(2).toDouble();
            m.second += q.value(3).toDouble();
        }
    }
    for (const auto &[from, to] : span.cuts) {
        auto &m = months[monthIndex(from)];
        m.first += stockOutAmount(m_db, f.category, from, to);
        m.second += stockInAmount(m_db, f.category, from, to);
    }
    RowSet rows({"yf", "ckje", "rkje"});
    bool moved = false;
    for (int i = monthIndex(f.from); i <= monthIndex(f.to); ++i) {
        const auto m = months.value(i);
        const double issued = Decimals::stored(m.first), takenIn = Decimals::stored(m.second);
        moved = moved || issued != 0 || takenIn != 0;
        rows.append({monthLabel(i / 12, i % 12 + 1), issued, takenIn});
    }
    return moved ? rows : RowSet(rows.columns());
}

RowSet Statistics::ranking(const StatisticsFilter &f, RankBy by)
{
    const StockDocumentKind &k = DocumentKinds::of(DocumentKind::StockOut);
    const Span span = spanOf(f.from, f.to);
    QVariantMap values;
    QStringList parts;
    const auto place = [&values](const QVariant &v) {
        const QString name = QStringLiteral("v%1").arg(values.size());
        values.insert(name, v);
        return ':' + name;
    };
    // Whole years read their year rows: a tenth of the rows of their months.
    for (const MonthRange &r : wholeMonthsOf(span)) {
        const QString where = r.wholeYears ? QStringLiteral("z.yf = 0 and z.nf between %1 and %2").arg(place(r.first), place(r.last))
                                           : QStringLiteral("z.nf = %1 and z.yf between %2 and %3").arg(place(r.year), place(r.first), place(r.last));
        parts << QStringLiteral("select z.bgypbh, coalesce(z.cksl, 0) as sl, coalesce(z.ckje, 0) as je from bgypyhz z where %1").arg(where);
    }
    for (const auto &[from, to] : span.cuts)
        parts << QStringLiteral("select m.bgypbh, m.sl, m.je from %1 m join %2 h on h.%3 = m.%3 where h.%4 between %5 and %6")
                     .arg(k.lineTable, k.table, k.numberColumn, k.dateColumn, place(from), place(to));
    RowSet rows({"bgypbh", "bgypmc", "bgypgg", "jldwmc", "sl", "je"});
    if (parts.isEmpty())
        return rows;
    const QString join = categoryJoin(f.category, QStringLiteral("x"), values);
    // Every item with issues comes back (a few thousand rows at most); the order is decided on the
    // rounded sums, so that equal amounts added in another order rank by code alike on both engines.
    const QString sql = QStringLiteral("select x.bgypbh, sum(x.sl), sum(x.je) from (%1) x%2 group by x.bgypbh")
                            .arg(parts.join(QStringLiteral(" union all ")), join);
    struct Ranked {
        QString item;
        double quantity, amount;
    };
    QList<Ranked> ranked;
    QSqlQuery q = m_db.exec(sql, values);
    while (q.next()) {
        const Ranked r{q.value(0).toString(), Decimals::stored(q.value(1).toDouble()), Decimals::stored(q.value(2).toDouble())};
        if ((by == RankBy::Amount ? r.amount : r.quantity) > 0)
            ranked.append(r);
    }
    const auto key = [by](const Ranked &r) { return by == RankBy::Amount ? r.amount : r.quantity; };
    const qsizetype shown = std::min<qsizetype>(itemsRanked, ranked.size());
    std::partial_sort(ranked.begin(), ranked.begin() + shown, ranked.end(), [&key](const Ranked &a, const Ranked &b) {
        return key(a) != key(b) ? key(a) > key(b) : a.item < b.item;
    });
    ranked.resize(shown);
    QVariantMap names;
    for (qsizetype i = 0; i < ranked.size(); ++i)
        names.insert(QStringLiteral("i%1").arg(i), ranked[i].item);
    QHash<QString, QVariantList> described;
    if (!ranked.isEmpty()) {
        QStringList placeholders;
        for (auto it = names.cbegin(); it != names.cend(); ++it)
            placeholders << ':' + it.key();
        QSqlQuery d = m_db.exec(QStringLiteral("select b.bgypbh, b.bgypmc, b.bgypgg, u.jldwmc from bgypb b"
                                               " left join bgjldwb u on u.jldwbh = b.jldwbh where b.bgypbh in (%1)")
                                    .arg(placeholders.join(',')),
                                names);
        while (d.next())
            described.insert(d.value(0).toString(), {d.value(1), d.value(2), d.value(3)});
    }
    for (const Ranked &r : ranked) {
        const QVariantList d = described.value(r.item, {QString(), QString(), QString()});
        rows.append({r.item, d[0], d[1], d[2], r.quantity, r.amount});
    }
    return rows;
}

RowSet Statistics::stockValue(const StatisticsFilter &f)
{
    RowSet rows({"rq", "yf", "je"});
    if (f.from > f.to)
        return rows;
    // One pass: the years before the period's first year as their year rows, then that year's
    // months onwards, added up month by month. Those are most rows of the table, so SQLite reads
    // it straight through (the unary plus keeps it off the indexes, which would cost a look-up of
    // the row for each of them); the server plans as it sees fit.
    const int firstYear = f.from.year();
    const int last = monthIndex(f.to);
    QVariantMap values{{"firstYear", firstYear}, {"lastYear", f.to.year()}, {"lastKey", f.to.year() * 100 + f.to.month()}};
    const QString join = categoryJoin(f.category, QStringLiteral("z"), values);
    QSqlQuery q = m_db.exec(
        QStringLiteral("select z.nf, z.yf, sum(coalesce(z.rkje, 0) + coalesce(z.pyje, 0) - coalesce(z.ckje, 0) - coalesce(z.pkje, 0))"
                       " from bgypyhz z%1 where (+z.yf = 0 and +z.nf < :firstYear) or (+z.yf > 0 and +z.nf between :firstYear and :lastYear"
                       " and z.nf * 100 + z.yf <= :lastKey)"
                       " group by z.nf, z.yf")
            .arg(join),
        values);
    double opening = 0;
    bool moved = false;
    QMap<int, double> months;
    // A month the period's end cuts is read from its lines below: its totals say nothing of the
    // days within the period.
    const bool endCut = f.to.day() != f.to.daysInMonth();
    while (q.next()) {
        const int year = q.value(0).toInt(), month = q.value(1).toInt();
        if (!(endCut && month != 0 && year * 100 + month == f.to.year() * 100 + f.to.month()))
            moved = true;
        if (month == 0)
            opening += q.value(2).toDouble();
        else
            months[year * 12 + month - 1] += q.value(2).toDouble();
    }
    double value = opening;
    for (int i = firstYear * 12; i <= last; ++i) {
        const QDate end = QDate(i / 12, i % 12 + 1, 1).addMonths(1).addDays(-1);
        if (end > f.to) {
            // The period ends within this month: its days up to the end come from the lines.
            const QDate start(i / 12, i % 12 + 1, 1);
            const double days = stockInAmount(m_db, f.category, start, f.to) - stockOutAmount(m_db, f.category, start, f.to)
                                + stockTakeAmount(m_db, f.category, start, f.to);
            moved = moved || Decimals::stored(days) != 0;
            rows.append({f.to, monthLabel(i / 12, i % 12 + 1), Decimals::stored(value + days)});
            break;
        }
        value += months.value(i);
        if (end >= f.from)
            rows.append({end, monthLabel(i / 12, i % 12 + 1), Decimals::stored(value)});
    }
    return moved ? rows : RowSet(rows.columns());
}
