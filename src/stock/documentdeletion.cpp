#include "documentdeletion.h"
#include "documentsave.h"
#include "core/database.h"
#include <stdexcept>

namespace {
struct Tables {
    QString header, lines, number;
    double sign;  // what deleting a line's quantity does to the stock
};

Tables tablesOf(DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::StockIn: return {QStringLiteral("bgyprkzb"), QStringLiteral("bgyprkmx"), QStringLiteral("rkbh"), -1};
    case DocumentKind::StockOut: return {QStringLiteral("bgypckzb"), QStringLiteral("bgypckmx"), QStringLiteral("ckbh"), 1};
    case DocumentKind::Return: break;
    }
    // A return is undone by nothing but the stock-out it belongs to.
    throw std::invalid_argument("returns are not deleted on their own");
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
    const Tables t = tablesOf(kind);
    Transaction tx(m_db);
    // Only a line whose document exists counts in the stock; the quantity is the stored one, not
    // what a grid showed before a return changed it.
    QVariant quantity;
    {
        QSqlQuery q = m_db.exec(QStringLiteral("select m.sl from %1 m join %2 h on h.%3 = m.%3 where m.%3 = :n and m.bgypbh = :b")
                                        .arg(t.lines, t.header, t.number)
                                    + hold(m_db),
                                {{"n", number}, {"b", item}});
        if (!q.next())
            throw RecordGone();
        quantity = q.value(0);
    }
    m_db.changeRow(QStringLiteral("delete from %1 where %2 = :n and bgypbh = :b").arg(t.lines, t.number), {{"n", number}, {"b", item}});
    StockBalance::add(m_db, item, t.sign * quantity.toDouble());
    tx.commit();
}

void DocumentDeletion::deleteDocument(DocumentKind kind, const QString &number)
{
    const Tables t = tablesOf(kind);
    Transaction tx(m_db);
    QList<std::pair<QString, double>> movements;
    {
        QSqlQuery q = m_db.exec(QStringLiteral("select m.bgypbh, m.sl from %1 m join %2 h on h.%3 = m.%3 where h.%3 = :n")
                                        .arg(t.lines, t.header, t.number)
                                    + hold(m_db),
                                {{"n", number}});
        while (q.next())
            movements.append({q.value(0).toString(), t.sign * q.value(1).toDouble()});
    }
    m_db.changeRow(QStringLiteral("delete from %1 where %2 = :n").arg(t.header, t.number), {{"n", number}});
    m_db.exec(QStringLiteral("delete from %1 where %2 = :n").arg(t.lines, t.number), {{"n", number}});
    if (kind == DocumentKind::StockOut) {
        m_db.exec(QStringLiteral("delete from ckthmx where thdbh in (select thdbh from ckthzb where ckbh = :n)"), {{"n", number}});
        m_db.exec(QStringLiteral("delete from ckthzb where ckbh = :n"), {{"n", number}});
    }
    // Only the document's own items move, each from its stored value under the write lock (a
    // server locks each stock row as it is read), so a save at another workstation is never lost.
    StockBalance::addAll(m_db, movements);
    tx.commit();
}
