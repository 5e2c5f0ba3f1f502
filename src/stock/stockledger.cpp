#include "stockledger.h"
#include "core/database.h"
#include "core/decimals.h"
#include "documentkinds.h"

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
    // or a save committed between the sums and the delete would be lost.
    if (m_db.isServer())
        m_db.exec(QStringLiteral("lock table bgypkcb in exclusive mode"));
    const QMap<QString, double> stock = recomputed();
    m_db.exec(QStringLiteral("delete from bgypkcb"));
    // Many rows to a statement: a round trip per item would keep every save waiting for seconds
    // on a server with thousands of items.
    constexpr int RowsPerStatement = 50;  // more makes binding by name slow (it looks each name up)
    for (auto it = stock.begin(); it != stock.end();) {
        QStringList rows;
        QVariantMap binds;
        for (int i = 0; i < RowsPerStatement && it != stock.end(); ++i, ++it) {
            rows << QStringLiteral("(:b%1, :k%1, '00000000')").arg(i);
            binds.insert(QStringLiteral("b%1").arg(i), it.key());
            binds.insert(QStringLiteral("k%1").arg(i), it.value());
        }
        m_db.exec(QStringLiteral("insert into bgypkcb (bgypbh, kcsl, sydwbh) values ") + rows.join(','), binds);
    }
    tx.commit();
}

void StockLedger::correct(const QList<LedgerDifference> &differences)
{
    Transaction tx(m_db);
    PreparedStatement update(m_db, QStringLiteral("update bgypkcb set kcsl = :k where bgypbh = :b"));
    PreparedStatement insert(m_db, QStringLiteral("insert into bgypkcb (bgypbh, kcsl, sydwbh) values (:b, :k, '00000000')"));
    for (const LedgerDifference &d : differences) {
        const QVariantMap row{{"b", d.item}, {"k", d.recomputed}};
        if (update.change(row) == 0)
            insert.exec(row);
    }
    tx.commit();
}
