/*
 * Maintains the bgypyhz table of per-item monthly and yearly sums, and checks it against the stock
 * documents. Each row holds eight numbers in the order that columns() gives: a quantity and amount
 * pair for each of the in, out, gain and loss slots. add() applies saved movements as batched
 * upserts. recomputed() derives the same rows from document lines with SQL built by
 * movementLines(), and stored() reads the table. compare() matches the two after both pass through
 * rounded(), while settle() and rebuildAll() delete rows and reinsert them from the documents.
 */
#include "monthlytotals.h"
#include "core/database.h"
#include "core/decimals.h"
#include "documentkinds.h"
#include <QSqlQuery>
#include <algorithm>
#include <optional>

namespace MonthlyTotals {
namespace {
// Eight numbers per row, two per StockFlow value; this must match the size of columns() and of
// Sums.
constexpr int Slots = 8;

// YYYYMM of a date column, as an integer.
QString monthOf(const Database &db, const QString &column)
{
    // Both dialects yield an integer such as 202403 for a date in March 2024. Callers split it
    // into year and month with / 100 and % 100.
    return db.isServer() ? QStringLiteral("cast(to_char(%1, 'YYYYMM') as integer)").arg(column)
                         : QStringLiteral("cast(strftime('%Y%m', %1) as integer)").arg(column);
}

// Every line that moves stock as one row of the eight columns (b, ym, rksl … pkje), for all items
// or for the one bound as :b. Lines whose header is gone do not count, as in the ledger's
// recomputation, nor those of a document without a date, which no period holds; a stock-take's
// adjustments count on the day it was posted.
QString movementLines(const Database &db, bool oneItem)
{
    const QString only = oneItem ? QStringLiteral(" and m.bgypbh = :b") : QString();
    QStringList parts;
    // Builds one select for one kind of line. sign+coalesce(m.sl, 0) fills column 2*slot and the
    // amount fills 2*slot+1, with zeros elsewhere, so all parts line up under union all. For
    // example, slot 1 fills cksl and ckje and leaves the other six at 0.
    const auto part = [&](const QString &lineTable, const QString &table, const QString &key, const QString &date, int slot,
                          const QString &where, const QString &sign) {
        QStringList values;
        for (int i = 0; i < Slots; ++i)
            // A line without a quantity or amount (older data) adds nothing, never a null that would
            // swallow every later movement of its month.
            values << (i == 2 * slot ? sign + QStringLiteral("coalesce(m.sl, 0)") : i == 2 * slot + 1 ? sign + QStringLiteral("coalesce(m.je, 0)") : QStringLiteral("0"))
                          + QStringLiteral(" as ") + columns()[i];
        parts << QStringLiteral("select m.bgypbh as b, %1 as ym, %2 from %3 m join %4 h on h.%5 = m.%5 where h.%6 is not null and %7%8")
                     .arg(monthOf(db, QStringLiteral("h.") + date), values.join(QStringLiteral(", ")), lineTable, table, key, date, where, only);
    };
    const StockDocumentKind &in = DocumentKinds::of(DocumentKind::StockIn), &out = DocumentKinds::of(DocumentKind::StockOut),
                            &take = DocumentKinds::of(DocumentKind::StockTake);
    part(in.lineTable, in.table, in.numberColumn, in.dateColumn, 0, QStringLiteral("1 = 1"), {});
    part(out.lineTable, out.table, out.numberColumn, out.dateColumn, 1, QStringLiteral("1 = 1"), {});
    // Stock-take lines are split by the sign of sl and dated by gzrq. Gains go to slot 2; losses
    // go to slot 3, negated so that sl -3 becomes pksl 3. Lines with sl = 0 fall into neither
    // slot.
    part(take.lineTable, take.table, take.numberColumn, QStringLiteral("gzrq"), 2, QStringLiteral("m.sl > 0"), {});
    part(take.lineTable, take.table, take.numberColumn, QStringLiteral("gzrq"), 3, QStringLiteral("m.sl < 0"), QStringLiteral("-"));
    // Union all keeps identical rows from different lines, which must each be counted.
    return parts.join(QStringLiteral(" union all "));
}

QString sumsOfColumns(const QString &prefix = {})
{
    QStringList sums;
    for (const QString &c : columns())
        sums << QStringLiteral("sum(%1%2)").arg(prefix, c);
    return sums.join(QStringLiteral(", "));
}

// Even indices are quantities, rounded to 2 decimals; odd indices are amounts, passed through
// Decimals::stored. Zero entries stay 0.
Sums rounded(const Sums &s)
{
    Sums r{};
    for (int i = 0; i < Slots; ++i)
        if (s[i] != 0)
            r[i] = i % 2 == 0 ? Decimals::round(s[i], 2) : Decimals::stored(s[i]);
    return r;
}

bool isZero(const Sums &s)
{
    // Exact zero test: add() uses it to drop keys whose movements cancel, such as a movement and
    // its undone() in one call.
    return std::all_of(s.begin(), s.end(), [](double v) { return v == 0; });
}

// Reads rows of (item, year, month, eight numbers) into result, rounded.
void readInto(QSqlQuery &q, Rows &result)
{
    while (q.next()) {
        Sums s{};
        for (int i = 0; i < Slots; ++i)
            s[i] = q.value(3 + i).toDouble();
        result.insert({q.value(0).toString(), q.value(1).toInt(), q.value(2).toInt()}, rounded(s));
    }
}

// The month rows of the documents and the year rows they add up to.
void recomputeInto(Database &db, const QString &sql, const QVariantMap &binds, Rows &result)
{
    QSqlQuery q = db.exec(sql, binds);
    Rows years;
    while (q.next()) {
        const int ym = q.value(1).toInt();
        // ym 202403 splits into year 2024 and month 3.
        const Key month{q.value(0).toString(), ym / 100, ym % 100};
        Sums s{};
        for (int i = 0; i < Slots; ++i)
            s[i] = q.value(2 + i).toDouble();
        // QHash's operator[] creates a zeroed Sums on first use. Each year row adds up the
        // unrounded month sums and is rounded once at the end, not summed from rounded months.
        Sums &year = years[{month.item, month.year, WholeYear}];
        for (int i = 0; i < Slots; ++i)
            year[i] += s[i];
        result.insert(month, rounded(s));
    }
    for (auto it = years.cbegin(); it != years.cend(); ++it)
        result.insert(it.key(), rounded(it.value()));
}

QString recomputeSql(Database &db, bool oneItem)
{
    return QStringLiteral("select b, ym, %1 from (%2) u group by b, ym").arg(sumsOfColumns(), movementLines(db, oneItem));
}

// Month rows from the documents, then the year rows from them; for all items or the one bound as :b.
void insertFromDocuments(Database &db, bool oneItem, const QVariantMap &binds)
{
    const QString names = columns().join(QStringLiteral(", "));
    // Month rows come first. The year rows are then summed from them; the filter yf <> 0 keeps any
    // year row out of its own sum.
    db.exec(QStringLiteral("insert into bgypyhz (bgypbh, nf, yf, %1) select b, ym / 100, ym % 100, %2 from (%3) u group by b, ym")
                .arg(names, sumsOfColumns(), movementLines(db, oneItem)),
            binds);
    db.exec(QStringLiteral("insert into bgypyhz (bgypbh, nf, yf, %1) select bgypbh, nf, 0, %2 from bgypyhz where yf <> 0%3 group by bgypbh, nf")
                .arg(names, sumsOfColumns(), oneItem ? QStringLiteral(" and bgypbh = :b") : QString()),
            binds);
}
}

QStringList columns()
{
    // Order matches the Sums indices and StockFlow: slot 2*flow holds the quantity and the next
    // slot the amount.
    return {"rksl", "rkje", "cksl", "ckje", "pysl", "pyje", "pksl", "pkje"};
}

void add(Database &db, const QList<StockMovement> &movements)
{
    QMap<Key, Sums> changes;  // in key order: the order a server takes the rows in
    for (const StockMovement &m : movements) {
        if (!m.date.isValid())  // no period holds it, as the recomputation says
            continue;
        // For example, Out gives slot 2 (cksl), with its amount in 3 (ckje).
        const int slot = 2 * int(m.flow);
        // Each movement adds to both its month row and its year row. For example, 5 units in on
        // 2024-03-10 adds 5 to rksl of (item, 2024, 3) and of (item, 2024, 0).
        for (const int month : {m.date.month(), WholeYear}) {
            Sums &s = changes[{m.item, m.date.year(), month}];
            s[slot] += m.quantity;
            s[slot + 1] += m.amount;
        }
    }
    for (auto it = changes.begin(); it != changes.end();)
        it = isZero(it.value()) ? changes.erase(it) : std::next(it);
    // Many rows to a statement: a save of 100 lines changes 200 rows, and a statement each would
    // cost more than the rest of the save.
    constexpr qsizetype RowsPerStatement = 50;
    QStringList sums;
    for (const QString &c : columns())
        sums << QStringLiteral("%1 = coalesce(bgypyhz.%1, 0) + excluded.%1").arg(c);
    const QString head = QStringLiteral("insert into bgypyhz (bgypbh, nf, yf, %1) values ").arg(columns().join(QStringLiteral(", ")));
    const QString tail = QStringLiteral(" on conflict (bgypbh, nf, yf) do update set ") + sums.join(QStringLiteral(", "));
    // Every full batch has the same text, so it is prepared once and reused. A shorter last batch
    // runs on its own: 120 rows give two prepared runs of 50 and one run of 20.
    std::optional<PreparedStatement> full;
    QList<std::pair<Key, Sums>> rows(changes.keyValueBegin(), changes.keyValueEnd());
    for (qsizetype first = 0; first < rows.size(); first += RowsPerStatement) {
        const qsizetype count = std::min(RowsPerStatement, rows.size() - first);
        QStringList tuples;
        QVariantMap binds;
        for (qsizetype r = 0; r < count; ++r) {
            const auto &[key, values] = rows[first + r];
            // Placeholders are numbered by position within the batch, so a statement's text
            // depends only on its row count.
            QStringList names{QStringLiteral(":b%1").arg(r), QStringLiteral(":n%1").arg(r), QStringLiteral(":y%1").arg(r)};
            binds.insert(QStringLiteral("b%1").arg(r), key.item);
            binds.insert(QStringLiteral("n%1").arg(r), key.year);
            binds.insert(QStringLiteral("y%1").arg(r), key.month);
            for (int i = 0; i < Slots; ++i) {
                names << QStringLiteral(":v%1_%2").arg(r).arg(i);
                binds.insert(QStringLiteral("v%1_%2").arg(r).arg(i), Decimals::stored(values[i]));
            }
            tuples << QLatin1Char('(') + names.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        const QString sql = head + tuples.join(QStringLiteral(", ")) + tail;
        if (count == RowsPerStatement) {
            if (!full)
                full.emplace(db, sql);
            full->exec(binds);
        } else {
            db.exec(sql, binds);
        }
    }
}

Rows recomputed(Database &db, const QStringList &items)
{
    Rows result;
    // An empty list means every item in one query. Otherwise the same per-item SQL runs once for
    // each name, and a repeated name just overwrites its own keys.
    if (items.isEmpty()) {
        recomputeInto(db, recomputeSql(db, false), {}, result);
        return result;
    }
    const QString sql = recomputeSql(db, true);
    for (const QString &item : items)
        recomputeInto(db, sql, {{"b", item}}, result);
    return result;
}

Rows stored(Database &db, const QStringList &items)
{
    Rows result;
    const QString sql = QStringLiteral("select bgypbh, nf, yf, %1 from bgypyhz").arg(columns().join(QStringLiteral(", ")));
    if (items.isEmpty()) {
        QSqlQuery q = db.exec(sql);
        readInto(q, result);
        return result;
    }
    // Rows read here go through rounded() as well, so compare sees both sides at the same
    // precision.
    PreparedStatement one(db, sql + QStringLiteral(" where bgypbh = :b"));
    for (const QString &item : items)
        readInto(one.exec({{"b", item}}), result);
    return result;
}

Comparison compare(const Rows &stored, const Rows &recomputed)
{
    Comparison result;
    // Exact comparison of doubles, which relies on both sides being rounded. QHash::value gives
    // zeros for a missing key, so a stored all-zero row with no counterpart adds no difference.
    const auto differ = [&](const Key &key, const Sums &have, const Sums &should) {
        if (have != should)
            result.differences.append({key, have, should});
    };
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        differ(it.key(), it.value(), recomputed.value(it.key()));
    // Rows that only the documents give are compared against an all-zero Sums.
    for (auto it = recomputed.cbegin(); it != recomputed.cend(); ++it)
        if (!stored.contains(it.key()))
            differ(it.key(), {}, it.value());
    // Sorted by Key: item, then year, then month, so each year row comes before the months of that
    // year.
    std::sort(result.differences.begin(), result.differences.end(), [](const Difference &a, const Difference &b) { return a.key < b.key; });
    return result;
}

Comparison compare(Database &db)
{
    Rows have, should;
    readAtOneMoment(db, [&] {
        have = stored(db);
        should = recomputed(db);
    });
    return compare(have, should);
}

void settle(Database &db, const QStringList &items)
{
    // Each item's rows are deleted and rebuilt from its documents alone. An item with no documents
    // is left with no rows.
    PreparedStatement remove(db, QStringLiteral("delete from bgypyhz where bgypbh = :b"));
    for (const QString &item : items) {
        remove.exec({{"b", item}});
        insertFromDocuments(db, true, {{"b", item}});
    }
}

void rebuildAll(Database &db)
{
    if (db.isServer()) {
        QStringList tables;
        for (const StockDocumentKind &k : DocumentKinds::movingStock())
            tables << k.table << k.lineTable;
        // Takes a share-mode lock on the header and line table of each stock-moving kind before
        // the delete and reinsert.
        db.exec(QStringLiteral("lock table %1 in share mode").arg(tables.join(QStringLiteral(", "))));
    }
    db.exec(QStringLiteral("delete from bgypyhz"));
    insertFromDocuments(db, false, {});
}

QString describe(const Key &key)
{
    // WholeYear selects the whole-year wording; any other month is printed with its number.
    return key.month == WholeYear ? QStringLiteral("物料 %1 %2年全年").arg(key.item).arg(key.year)
                                  : QStringLiteral("物料 %1 %2年%3月").arg(key.item).arg(key.year).arg(key.month);
}
}
