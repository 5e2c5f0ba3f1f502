#include "purchasesuggestions.h"
#include "core/database.h"
#include "core/decimals.h"
#include <QMap>
#include <QSet>
#include <functional>
#include <cmath>
#include <stdexcept>

namespace {
const QStringList Columns = {"gysbh", "gysmc", "bgypbh", "bgypmc", "bgypgg", "jldwmc", "kcsl", "kcxx",
                             "kcsx", "rjyl", "yjkc", "jysl", "dj", "je", "xj"};

// The items that may need buying, with their stock and what went out in the usage window. Only
// a lower limit above 0 can be fallen below; the decision itself is made in code, by the one
// rounding rule, so both engines decide alike.
QString candidates(bool oneCategory)
{
    return QStringLiteral(
               "select b.bgypbh, b.bgypmc, b.bgypgg, u.jldwmc, k.kcsl, b.kcxx, b.kcsx, c.sl as ysl\n"
               "from bgypb b\n"
               "left outer join bgjldwb u on u.jldwbh = b.jldwbh\n"
               "left outer join bgypkcb k on k.bgypbh = b.bgypbh\n"
               "left outer join (select m.bgypbh, sum(m.sl) as sl from bgypckzb h\n"
               "  inner join bgypckmx m on m.ckbh = h.ckbh\n"
               "  where h.cksj >= :from and h.cksj <= :today group by m.bgypbh) c on c.bgypbh = b.bgypbh\n"
               "where (b.zt <> '9' or b.zt is null) and b.kcxx > 0%1\n"
               "order by b.bgypbh")
        .arg(oneCategory ? QStringLiteral(" and b.bgyplbbh = :category") : QString());
}

// Which of a batch of items were ever bought in: the placeholders :i0, :i1 … stand for the items.
constexpr int Batch = 100;
QString boughtAmong(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QStringLiteral(":i%1").arg(i);
    return QStringLiteral("select distinct bgypbh from bgyprkmx where bgypbh in (%1)").arg(names.join(QStringLiteral(", ")));
}

// The latest stock-in line of each of a batch of items, ranked over all its dated lines (an undated
// stock-in belongs to no day, as in the monthly totals): what the last few items cost once the
// spans below have found the rest.
QString latestOf(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QStringLiteral(":i%1").arg(i);
    return QStringLiteral(
               "select x.bgypbh, x.rkbh, x.gysbh, g.gysmc, x.dj from (\n"
               "  select m.bgypbh, h.rkbh, h.gysbh, m.dj,\n"
               "   row_number() over (partition by m.bgypbh order by h.rksj desc, h.rkbh desc) as n\n"
               "  from bgyprkmx m inner join bgyprkzb h on h.rkbh = m.rkbh\n"
               "  where m.bgypbh in (%1) and h.rksj is not null) x\n"
               "left outer join gysb g on g.gysbh = x.gysbh\n"
               "where x.n = 1")
        .arg(names.join(QStringLiteral(", ")));
}

// The lines of each item's latest stock-in date within a span of dates, with their supplier and
// price. The lines' own dates live in their headers, so finding an item's latest line over all
// time means reading every line of it; reading spans of stock-ins back from the newest instead
// stops as soon as every wanted item has turned up, which on a busy store is a few weeks.
const QString LatestInSpan = QStringLiteral(
    "select m.bgypbh, h.rkbh, h.gysbh, g.gysmc, m.dj\n"
    "from bgyprkzb h\n"
    "inner join bgyprkmx m on m.rkbh = h.rkbh\n"
    "inner join (select m2.bgypbh, max(h2.rksj) as rksj from bgyprkzb h2\n"
    "  inner join bgyprkmx m2 on m2.rkbh = h2.rkbh\n"
    "  where h2.rksj > :from and h2.rksj <= :to group by m2.bgypbh) x on x.bgypbh = m.bgypbh and x.rksj = h.rksj\n"
    "left outer join gysb g on g.gysbh = h.gysbh\n"
    "where h.rksj > :from and h.rksj <= :to");

struct LastStockIn {
    QString number, supplier, supplierName;
    QVariant price;
};

// Runs a statement for items in batches of Batch, the placeholders :i0, :i1 … bound to the items.
void inBatches(Database &db, const QStringList &items, QString (*statement)(int), const std::function<void(QSqlQuery &)> &row)
{
    for (qsizetype start = 0; start < items.size(); start += Batch) {
        const int count = int(std::min<qsizetype>(Batch, items.size() - start));
        QVariantMap codes;
        for (int i = 0; i < count; ++i)
            codes.insert(QStringLiteral("i%1").arg(i), items[start + i]);
        QSqlQuery q = db.exec(statement(count), codes);
        while (q.next())
            row(q);
    }
}

// The latest stock-in line (by date, then number) of each wanted item; items never bought in are missing.
QHash<QString, LastStockIn> lastStockIns(Database &db, const QStringList &items)
{
    QSet<QString> wanted(items.cbegin(), items.cend());
    QHash<QString, LastStockIn> found;
    QSqlQuery range = db.exec(QStringLiteral("select min(rksj), max(rksj) from bgyprkzb"));
    range.next();
    const QDate oldest = range.value(0).toDate();
    QDate to = range.value(1).toDate();
    // Spans back from the newest stock-in, doubling, while many items are missing; an item never
    // bought in would send them back to the first stock-in, so once a few hundred are left those
    // are checked, and the last batch is ranked item by item.
    bool checked = false;
    for (int days = 32; wanted.size() > Batch && to.isValid() && to >= oldest; days *= 2) {
        const QDate from = to.addDays(-days);
        QHash<QString, LastStockIn> inSpan;
        QSqlQuery q = db.exec(LatestInSpan, {{"from", from}, {"to", to}});
        while (q.next()) {
            const QString item = q.value(0).toString();
            if (!wanted.contains(item))
                continue;
            LastStockIn &best = inSpan[item];
            if (best.number.isNull() || q.value(1).toString() > best.number)
                best = {q.value(1).toString(), q.value(2).toString(), q.value(3).toString(), q.value(4)};
        }
        for (auto it = inSpan.cbegin(); it != inSpan.cend(); ++it) {
            found.insert(it.key(), it.value());
            wanted.remove(it.key());
        }
        to = from;
        if (!checked && wanted.size() <= 10 * Batch) {
            QSet<QString> bought;
            inBatches(db, QStringList(wanted.cbegin(), wanted.cend()), boughtAmong,
                      [&](QSqlQuery &q) { bought.insert(q.value(0).toString()); });
            wanted = bought;
            checked = true;
        }
    }
    inBatches(db, QStringList(wanted.cbegin(), wanted.cend()), latestOf, [&](QSqlQuery &q) {
        found.insert(q.value(0).toString(), {q.value(1).toString(), q.value(2).toString(), q.value(3).toString(), q.value(4)});
    });
    return found;
}
}

RowSet PurchaseSuggestions::run(int days, const QString &categoryCode, const QDate &today)
{
    if (days < 1 || days > MaxDays)
        throw std::invalid_argument("purchase suggestions: days out of range");
    QVariantMap binds{{"from", today.addDays(1 - UsageDays)}, {"today", today}};
    if (!categoryCode.isEmpty())
        binds.insert("category", categoryCode);
    const RowSet items = m_db.rows(candidates(!categoryCode.isEmpty()), binds);

    struct Suggestion {
        int row;
        double dailyUse, projected, quantity;
    };
    QList<Suggestion> suggestions;
    for (int r = 0; r < items.rowCount(); ++r) {
        const double lower = items.value(r, "kcxx").toDouble();
        if (!(lower > 0))
            continue;
        const double used = items.value(r, "ysl").toDouble();
        // The use of `days` days, multiplied before dividing so whole numbers stay whole.
        const double use = Decimals::stored(used * days / UsageDays);
        const double projected = Decimals::stored(items.value(r, "kcsl").toDouble() - use);
        if (!(projected < lower))
            continue;
        const double upper = items.value(r, "kcsx").toDouble();
        const double wanted = Decimals::stored((upper > 0 ? upper : use) - projected);
        if (!(wanted > 0))
            continue;
        suggestions.append({r, Decimals::stored(used / UsageDays), projected, std::ceil(wanted)});
    }

    QStringList suggested;
    for (const Suggestion &s : suggestions)
        suggested << items.text(s.row, "bgypbh");
    const QHash<QString, LastStockIn> last = lastStockIns(m_db, suggested);

    // Groups by supplier code; the items never bought in sort after every code.
    const QString neverBoughtKey = QStringLiteral("\x01");
    QMap<QString, QList<int>> groups;  // key → positions in suggestions, in item order
    for (qsizetype i = 0; i < suggestions.size(); ++i) {
        const auto it = last.constFind(items.text(suggestions[i].row, "bgypbh"));
        groups[it == last.constEnd() ? neverBoughtKey : QStringLiteral("\x02") + it->supplier].append(int(i));
    }
    // QMap orders "\x01" first: move the never-bought group to the end.
    QList<QString> keys = groups.keys();
    if (!keys.isEmpty() && keys.first() == neverBoughtKey)
        keys.append(keys.takeFirst());

    RowSet rows(Columns);
    for (const QString &key : keys) {
        const bool bought = key != neverBoughtKey;
        const QString supplier = bought ? key.mid(1) : QString();
        QString name = NeverBought;
        double quantity = 0, amount = 0;
        for (const int i : groups[key]) {
            const Suggestion &s = suggestions[i];
            const int r = s.row;
            QVariant price, lineAmount;
            if (bought) {
                const LastStockIn &in = *last.constFind(items.text(r, "bgypbh"));
                name = !in.supplierName.isEmpty() ? in.supplierName : !in.supplier.isEmpty() ? in.supplier : NoSupplier;
                if (!in.price.isNull()) {
                    price = in.price.toDouble();
                    lineAmount = Decimals::stored(s.quantity * in.price.toDouble());
                    amount += lineAmount.toDouble();
                }
            }
            quantity += s.quantity;
            rows.append({supplier, name, items.value(r, "bgypbh"), items.value(r, "bgypmc"), items.value(r, "bgypgg"),
                         items.value(r, "jldwmc"), items.value(r, "kcsl").toDouble(), items.value(r, "kcxx").toDouble(),
                         items.value(r, "kcsx").toDouble(), s.dailyUse, s.projected, s.quantity, price, lineAmount,
                         QString()});
        }
        rows.append({supplier, name, QVariant(), SubtotalText, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                     QVariant(), QVariant(), Decimals::stored(quantity), QVariant(), Decimals::stored(amount),
                     QStringLiteral("1")});
    }
    return rows;
}

QString PurchaseSuggestions::categoryName(const QString &categoryCode)
{
    if (categoryCode.isEmpty())
        return QStringLiteral("全部");
    const QVariant name = m_db.scalar(QStringLiteral("select bgyplbmc from bgyplbb where bgyplbbh = :c"), {{"c", categoryCode}});
    return name.isValid() ? name.toString() : categoryCode;
}

bool PurchaseSuggestions::isItem(const RowSet &rows, int row)
{
    return rows.text(row, QStringLiteral("xj")).isEmpty();
}

PurchaseSuggestions::Totals PurchaseSuggestions::totals(const RowSet &rows)
{
    const int quantity = rows.columnIndex(QStringLiteral("jysl")), amount = rows.columnIndex(QStringLiteral("je"));
    Totals t;
    for (int r = 0; r < rows.rowCount(); ++r)
        if (isItem(rows, r)) {
            ++t.items;
            t.quantity += rows.value(r, quantity).toDouble();
            t.amount += rows.value(r, amount).toDouble();
        }
    t.quantity = Decimals::stored(t.quantity);
    t.amount = Decimals::stored(t.amount);
    return t;
}
