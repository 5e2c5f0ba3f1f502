#include "purchasesuggestions.h"
#include "core/database.h"
#include "core/decimals.h"
#include <QMap>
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

// The last stock-in line of each of a batch of items: the placeholders :i0, :i1 … stand for the
// items. Ranking the lines of a few items costs little; ranking every line of the store would not.
constexpr int Batch = 100;
QString lastStockIns(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QStringLiteral(":i%1").arg(i);
    return QStringLiteral(
               "select x.bgypbh, x.gysbh, g.gysmc, x.dj from (\n"
               "  select m.bgypbh, h.gysbh, m.dj,\n"
               "   row_number() over (partition by m.bgypbh order by h.rksj desc, h.rkbh desc) as n\n"
               "  from bgyprkmx m inner join bgyprkzb h on h.rkbh = m.rkbh\n"
               "  where m.bgypbh in (%1)) x\n"
               "left outer join gysb g on g.gysbh = x.gysbh\n"
               "where x.n = 1")
        .arg(names.join(QStringLiteral(", ")));
}

struct LastStockIn {
    QString supplier, supplierName;
    QVariant price;
};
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

    QHash<QString, LastStockIn> last;
    for (qsizetype start = 0; start < suggestions.size(); start += Batch) {
        const int count = int(std::min<qsizetype>(Batch, suggestions.size() - start));
        QVariantMap codes;
        for (int i = 0; i < count; ++i)
            codes.insert(QStringLiteral("i%1").arg(i), items.value(suggestions[start + i].row, "bgypbh"));
        QSqlQuery q = m_db.exec(lastStockIns(count), codes);
        while (q.next())
            last.insert(q.value(0).toString(), {q.value(1).toString(), q.value(2).toString(), q.value(3)});
    }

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
                const LastStockIn &in = last[items.text(r, "bgypbh")];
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
