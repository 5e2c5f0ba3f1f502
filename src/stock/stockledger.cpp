#include "stockledger.h"
#include "core/database.h"
#include "core/decimals.h"
#include "core/operationlog.h"
#include "documentkinds.h"
#include "documentsave.h"
#include "monthlytotals.h"
#include <QHash>
#include <QSet>
#include <algorithm>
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
const QString logCommand = QStringLiteral("物料库存");
const QString nothingCorrected = QStringLiteral("库存与单据相符，没有校正");
}

void StockLedger::rebuild()
{
    // The sums over every document line take the engine a while on a large store. They and the
    // ledger are read at one moment without holding up the saves, only to find the items whose row
    // may be wrong; each of those is then settled in the write transaction from its own lines.
    QMap<QString, double> should;
    QStringList candidates;
    QSet<QString> totalsWrong;
    readAtOneMoment(m_db, [&] {
        should = recomputed();
        for (const MonthlyTotals::Difference &d : MonthlyTotals::compare(MonthlyTotals::stored(m_db), MonthlyTotals::recomputed(m_db)).differences)
            totalsWrong.insert(d.key.item);
        QSet<QString> rowed;
        QSqlQuery q = m_db.exec(QStringLiteral("select bgypbh, kcsl from bgypkcb"));
        while (q.next()) {
            const QString item = q.value(0).toString();
            rowed.insert(item);
            const auto target = should.constFind(item);
            if (target == should.constEnd() || q.value(1).isNull() || Decimals::stored(q.value(1).toDouble()) != *target)
                candidates << item;
        }
        for (auto it = should.constBegin(); it != should.constEnd(); ++it)
            if (!rowed.contains(it.key()))
                candidates << it.key();
        for (const QString &item : std::as_const(totalsWrong))
            candidates << item;
    });
    if (candidates.isEmpty()) {
        OperationLog::appendAlone(m_db, {logCommand, QStringLiteral("更新库存"), {}, nothingCorrected});
        return;
    }
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    settle(candidates, totalsWrong);
}

void StockLedger::settle(const QStringList &items, const QSet<QString> &totalsWrong)
{
    Transaction tx(m_db);
    // Each row is taken (held on a server) before its lines are summed, in item order as the saves
    // take them: a save that moved the item before is in the sum and in the row alike, one that
    // moves it after adds its change to the value written here. Another workstation's 更新库存 or a
    // restore meanwhile leaves nothing for this one to add twice: the value written is absolute.
    const QString hold = m_db.isServer() ? QStringLiteral(" for update") : QString();
    PreparedStatement row(m_db, QStringLiteral("select kcsl from bgypkcb where bgypbh = :b") + hold);
    QStringList sums;
    for (const StockDocumentKind &k : DocumentKinds::movingStock())
        sums << QStringLiteral("(select count(*) from %1 m join %2 h on h.%3 = m.%3 where m.bgypbh = :b) as n%4, "
                               "(select coalesce(sum(m.sl), 0) from %1 m join %2 h on h.%3 = m.%3 where m.bgypbh = :b) as s%4")
                    .arg(k.lineTable, k.table, k.numberColumn)
                    .arg(sums.size());
    PreparedStatement lines(m_db, QStringLiteral("select ") + sums.join(QStringLiteral(", ")));
    PreparedStatement insert(m_db, QStringLiteral("insert into bgypkcb (bgypbh, kcsl, sydwbh, bdcs) values (:b, :k, '00000000', 1) "
                                                  "on conflict (bgypbh) do nothing"));
    PreparedStatement update(m_db, QStringLiteral("update bgypkcb set kcsl = :k, bdcs = coalesce(bdcs, 0) + 1 where bgypbh = :b"));
    PreparedStatement remove(m_db, QStringLiteral("delete from bgypkcb where bgypbh = :b"));
    const QList<StockDocumentKind> kinds = DocumentKinds::movingStock();
    QStringList corrected;
    const auto correctedTo = [&](const QString &item, const QVariant &from, const QString &to) {
        corrected << QStringLiteral("%1 %2 → %3").arg(item, from.isValid() && !from.isNull() ? OperationLog::quantity(from.toDouble()) : QStringLiteral("（无）"), to);
    };
    for (const QString &item : items) {
        // Twice at most: a save may create the row between the look and the insert.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const QVariant stored = row.scalar({{"b", item}});
            QSqlQuery &q = lines.exec({{"b", item}});
            q.next();
            qint64 count = 0;
            double target = 0;
            for (int k = 0; k < kinds.size(); ++k) {
                count += q.value(2 * k).toLongLong();
                target += kinds[k].stockEffect * q.value(2 * k + 1).toDouble();
            }
            target = Decimals::stored(target);
            if (count == 0) {  // no documents: the row goes
                if (stored.isValid()) {
                    remove.exec({{"b", item}});
                    correctedTo(item, stored, QStringLiteral("（无单据，删除）"));
                } else if (totalsWrong.contains(item)) {
                    // Neither row nor documents, but totals: a row made and removed again holds the
                    // item's key, so a save of it waits until its totals are made anew. A save that
                    // made the row meanwhile has documents: look again.
                    if (insert.change({{"b", item}, {"k", 0.0}}) != 1)
                        continue;
                    remove.exec({{"b", item}});
                }
                break;
            }
            if (stored.isValid()) {
                if (stored.isNull() || Decimals::stored(stored.toDouble()) != target) {
                    update.changeRow({{"b", item}, {"k", target}});
                    correctedTo(item, stored, OperationLog::quantity(target));
                }
                break;
            }
            if (insert.change({{"b", item}, {"k", target}}) == 1) {
                correctedTo(item, {}, OperationLog::quantity(target));
                break;
            }
        }
        // The item's stock row (or its key) is held now, so no save adds to its totals while they
        // are made anew.
        if (totalsWrong.contains(item))
            MonthlyTotals::settle(m_db, {item});
    }
    QStringList said;
    if (!corrected.isEmpty())
        said << QStringLiteral("校正 %1 种物料的库存：%2").arg(corrected.size()).arg(OperationLog::listedBriefly(corrected));
    if (!totalsWrong.isEmpty()) {
        QStringList items(totalsWrong.cbegin(), totalsWrong.cend());
        std::sort(items.begin(), items.end());
        said << QStringLiteral("重算 %1 种物料的月汇总：%2").arg(items.size()).arg(OperationLog::listedBriefly(items));
    }
    const QString summary = said.isEmpty() ? nothingCorrected : said.join(QStringLiteral("；"));
    OperationLog::append(m_db, {logCommand, QStringLiteral("更新库存"), {}, summary});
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
