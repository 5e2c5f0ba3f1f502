#include "stockledger.h"
#include "core/database.h"
#include "core/decimals.h"
#include "documentkinds.h"
#include "documentsave.h"
#include <QHash>
#include <QScopeGuard>
#include <QSqlError>
#include <functional>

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

namespace {
// Runs read at one moment of the data without holding up any writer: a read-only snapshot on a
// server, a read transaction on a data file (the write-ahead log keeps its view while others write).
void readAtOneMoment(Database &db, const std::function<void()> &read)
{
    if (db.isServer()) {
        Transaction tx(db);
        db.exec(QStringLiteral("set transaction isolation level repeatable read, read only"));
        read();
        try {
            tx.commit();
        } catch (const CommitUnknown &) {
            // Everything was read; a read-only transaction has nothing to store.
        }
        return;
    }
    QSqlDatabase handle = db.handle();
    if (!handle.transaction())
        throw DbError(handle.lastError().text());
    const auto end = qScopeGuard([&] { handle.rollback(); });
    read();
}
}

void StockLedger::rebuild()
{
    // The sums over every document line take the engine a while on a large store: they and the
    // ledger are read at one moment without holding up the saves, and only the corrections are
    // written. Each is applied as a change of the row as it stands then: every save since moved its
    // row and its documents alike, so the row still ends where its documents add up to.
    QMap<QString, double> should;
    QHash<QString, QVariant> had;
    readAtOneMoment(m_db, [&] {
        should = recomputed();
        QSqlQuery q = m_db.exec(QStringLiteral("select bgypbh, kcsl from bgypkcb"));
        while (q.next())
            had.insert(q.value(0).toString(), q.value(1));
    });
    QList<std::pair<QString, double>> corrections;
    QStringList without;  // items with a stock row but no documents
    for (auto it = had.constBegin(); it != had.constEnd(); ++it) {
        const double have = Decimals::stored(it.value().toDouble()), target = should.value(it.key());
        if (!should.contains(it.key()))
            without << it.key();
        if (it.value().isNull() || have != target)
            corrections.append({it.key(), target - have});
    }
    for (auto it = should.constBegin(); it != should.constEnd(); ++it)
        if (!had.contains(it.key()))
            corrections.append({it.key(), it.value()});
    if (corrections.isEmpty() && without.isEmpty())
        return;
    Transaction tx(m_db);
    StockBalance::addAll(m_db, corrections);
    // The row of an item that still has no document goes, once it holds nothing.
    QStringList lineTables;
    for (const StockDocumentKind &k : DocumentKinds::movingStock())
        lineTables << QStringLiteral("not exists (select 1 from %1 m where m.bgypbh = :b)").arg(k.lineTable);
    PreparedStatement remove(m_db, QStringLiteral("delete from bgypkcb where bgypbh = :b and kcsl = 0 and ") + lineTables.join(QStringLiteral(" and ")));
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
