#include "stockledger.h"
#include "core/database.h"
#include "core/decimals.h"
#include "documentkinds.h"
#include <QSet>

namespace {
QMap<QString, double> sums(Database &db, const QString &sql)
{
    QMap<QString, double> result;
    QSqlQuery q = db.exec(sql);
    while (q.next())
        result.insert(q.value(0).toString(), q.value(1).toDouble());
    return result;
}
}

QMap<QString, double> StockLedger::recomputed()
{
    QMap<QString, double> stock;
    for (const StockDocumentKind &k : DocumentKinds::movingStock()) {
        const QMap<QString, double> lines = sums(m_db, QStringLiteral(
            "select m.bgypbh, sum(m.sl) from %1 m join %2 h on h.%3 = m.%3 group by m.bgypbh").arg(k.lineTable, k.table, k.numberColumn));
        for (auto it = lines.begin(); it != lines.end(); ++it)
            stock[it.key()] += k.stockEffect * it.value();
    }
    for (auto it = stock.begin(); it != stock.end(); ++it)
        it.value() = Decimals::stored(it.value());
    return stock;
}

QMap<QString, double> StockLedger::stored()
{
    QMap<QString, double> result = sums(m_db, QStringLiteral("select bgypbh, kcsl from bgypkcb"));
    return result;
}

LedgerComparison StockLedger::compare()
{
    const QMap<QString, double> stock = stored(), documents = recomputed();
    QMap<QString, bool> items;  // ordered set of item codes
    for (const QMap<QString, double> *side : {&stock, &documents})
        for (auto it = side->keyBegin(); it != side->keyEnd(); ++it)
            items.insert(*it, true);
    QStringList lineItems;
    for (const StockDocumentKind &k : DocumentKinds::movingStock())
        lineItems << QStringLiteral("select bgypbh from %1").arg(k.lineTable);
    QSqlQuery q = m_db.exec(lineItems.join(QStringLiteral(" union ")));
    while (q.next())
        items.insert(q.value(0).toString(), true);

    LedgerComparison result;
    for (auto it = items.keyBegin(); it != items.keyEnd(); ++it) {
        ++result.compared;
        const double have = Decimals::stored(stock.value(*it)), should = Decimals::stored(documents.value(*it));
        if (have != should)
            result.differences.append({*it, have, should});
    }
    return result;
}

void StockLedger::rebuild()
{
    Transaction tx(m_db);
    // SQLite's write transaction already keeps every save out until the end; a server must be told,
    // or a save committed between the sums and the writes would be lost.
    if (m_db.isServer())
        m_db.exec(QStringLiteral("lock table bgypkcb in exclusive mode"));
    const QMap<QString, double> stock = recomputed();
    // Only the rows that differ are written: a ledger that agrees is left as it is (its units and
    // its movement counts with it), and the save waiting behind the rebuild waits for the sums only.
    QList<LedgerDifference> differences;
    QStringList without;  // items with a stock row but no documents
    QSet<QString> rowed;
    QSqlQuery q = m_db.exec(QStringLiteral("select bgypbh, kcsl from bgypkcb"));
    while (q.next()) {
        const QString item = q.value(0).toString();
        rowed.insert(item);
        const auto should = stock.constFind(item);
        if (should == stock.constEnd())
            without << item;
        else if (q.value(1).isNull() || Decimals::stored(q.value(1).toDouble()) != *should)
            differences.append({item, q.value(1).toDouble(), *should});
    }
    for (auto it = stock.begin(); it != stock.end(); ++it)
        if (!rowed.contains(it.key()))
            differences.append({it.key(), 0, it.value()});
    correct(differences);
    PreparedStatement remove(m_db, QStringLiteral("delete from bgypkcb where bgypbh = :b"));
    for (const QString &item : std::as_const(without))
        remove.exec({{"b", item}});
    tx.commit();
}

void StockLedger::correct(const QList<LedgerDifference> &differences)
{
    Transaction tx(m_db);
    // A corrected row counts as moved, like any other change of its stock.
    PreparedStatement update(m_db, QStringLiteral("update bgypkcb set kcsl = :k, bdcs = coalesce(bdcs, 0) + 1 where bgypbh = :b"));
    PreparedStatement insert(m_db, QStringLiteral("insert into bgypkcb (bgypbh, kcsl, sydwbh, bdcs) values (:b, :k, '00000000', 1)"));
    for (const LedgerDifference &d : differences) {
        const QVariantMap row{{"b", d.item}, {"k", d.recomputed}};
        if (update.change(row) == 0)
            insert.exec(row);
    }
    tx.commit();
}
