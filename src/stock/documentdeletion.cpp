#include "documentdeletion.h"
#include "documentsave.h"
#include "core/database.h"
#include "core/operationlog.h"
#include <stdexcept>

namespace {
const StockDocumentKind &deletable(DocumentKind kind)
{
    // A return is undone by nothing but the stock-out it belongs to.
    if (kind == DocumentKind::Return)
        throw std::invalid_argument("returns are not deleted on their own");
    // A posted stock-take stands; a correction is another stock-take.
    if (kind == DocumentKind::StockTake)
        throw std::invalid_argument("stock-takes are deleted by their own rules");
    return DocumentKinds::of(kind);
}

// On a server the lines read are held until the end, so a return saved at another workstation
// meanwhile either comes before (and its lowered quantity is what we read) or waits for us.
QString hold(Database &db)
{
    return db.isServer() ? QStringLiteral(" for update") : QString();
}
}

void DocumentDeletion::deleteLine(DocumentKind kind, const QString &number, const QString &item)
{
    const StockDocumentKind &t = deletable(kind);
    Transaction tx(m_db);
    // Only a line whose document exists counts in the stock; the quantity is the stored one, not
    // what a grid showed before a return changed it.
    QVariant quantity, amount;
    QDate date;
    {
        QSqlQuery q = m_db.exec(QStringLiteral("select m.sl, m.je, h.%4 from %1 m join %2 h on h.%3 = m.%3 where m.%3 = :n and m.bgypbh = :b")
                                        .arg(t.lineTable, t.table, t.numberColumn, t.dateColumn)
                                    + hold(m_db),
                                {{"n", number}, {"b", item}});
        if (!q.next())
            throw RecordGone();
        quantity = q.value(0);
        amount = q.value(1);
        date = q.value(2).toDate();
    }
    m_db.changeRow(QStringLiteral("delete from %1 where %2 = :n and bgypbh = :b").arg(t.lineTable, t.numberColumn), {{"n", number}, {"b", item}});
    StockBalance::move(m_db, {StockBalance::ofLine(kind, item, date, quantity.toDouble(), amount.toDouble()).undone()});
    OperationLog::append(m_db, {t.queryCommand, QStringLiteral("删除"), number,
                                QStringLiteral("删除一行：物料 %1，数量 %2，金额 %3")
                                    .arg(item, OperationLog::quantity(quantity.toDouble()), OperationLog::amount(amount.toDouble()))});
    tx.commit();
}

void DocumentDeletion::deleteDocument(DocumentKind kind, const QString &number)
{
    const StockDocumentKind &t = deletable(kind);
    Transaction tx(m_db);
    QList<StockMovement> movements;
    LineTotals totals;
    {
        QSqlQuery q = m_db.exec(QStringLiteral("select m.bgypbh, m.sl, m.je, h.%4 from %1 m join %2 h on h.%3 = m.%3 where h.%3 = :n")
                                        .arg(t.lineTable, t.table, t.numberColumn, t.dateColumn)
                                    + hold(m_db),
                                {{"n", number}});
        while (q.next()) {
            movements.append(StockBalance::ofLine(kind, q.value(0).toString(), q.value(3).toDate(), q.value(1).toDouble(),
                                                  q.value(2).toDouble()).undone());
            totals.add(q.value(1).toDouble(), q.value(2).toDouble());
        }
    }
    m_db.changeRow(QStringLiteral("delete from %1 where %2 = :n").arg(t.table, t.numberColumn), {{"n", number}});
    m_db.exec(QStringLiteral("delete from %1 where %2 = :n").arg(t.lineTable, t.numberColumn), {{"n", number}});
    QString returns;
    if (kind == DocumentKind::StockOut) {
        const StockDocumentKind &r = DocumentKinds::of(DocumentKind::Return);
        m_db.exec(QStringLiteral("delete from %1 where %2 in (select %2 from %3 where ckbh = :n)").arg(r.lineTable, r.numberColumn, r.table),
                  {{"n", number}});
        if (const int n = m_db.change(QStringLiteral("delete from %1 where ckbh = :n").arg(r.table), {{"n", number}}); n > 0)
            returns = QStringLiteral("，连同它的 %1 张退回单").arg(n);
    }
    // Only the document's own items move, each from its stored value under the write lock (a
    // server locks each stock row as it is read), so a save at another workstation is never lost.
    StockBalance::move(m_db, movements);
    OperationLog::append(m_db, {t.queryCommand, QStringLiteral("删除"), number,
                                QStringLiteral("删除整张单据：") + totals.text(t.movement) + returns});
    tx.commit();
}
