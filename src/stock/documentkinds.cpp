/*
 * Holds the fixed description of each stock document kind: its header table with number and date
 * columns, its line table, a signed stock effect, its entry and query command names and the word
 * for its movement. DocumentKinds::of finds a kind's description, and movingStock keeps only the
 * kinds whose stockEffect is not zero.
 */
#include "documentkinds.h"
#include <stdexcept>

const QList<StockDocumentKind> &DocumentKinds::all()
{
    // Built once on the first call; of() hands out references into this list, which stay valid for
    // the rest of the program.
    static const QList<StockDocumentKind> kinds = {
        {{'I', QStringLiteral("bgyprkzb"), QStringLiteral("rkbh"), QStringLiteral("rksj")}, DocumentKind::StockIn,
         QStringLiteral("bgyprkmx"), 1, QStringLiteral("物料入库登记"), QStringLiteral("物料入库查询"), QStringLiteral("入库")},
        {{'C', QStringLiteral("bgypckzb"), QStringLiteral("ckbh"), QStringLiteral("cksj")}, DocumentKind::StockOut,
         QStringLiteral("bgypckmx"), -1, QStringLiteral("物料出库登记"), QStringLiteral("物料出库查询"), QStringLiteral("出库")},
        {{'O', QStringLiteral("ckthzb"), QStringLiteral("thdbh"), QStringLiteral("thsj")}, DocumentKind::Return,
         QStringLiteral("ckthmx"), 0, QStringLiteral("物料出库退回"), QStringLiteral("物料出库退回查询"), QStringLiteral("退回")},
        {{'P', QStringLiteral("pdzb"), QStringLiteral("pdbh"), QStringLiteral("pdrq")}, DocumentKind::StockTake,
         QStringLiteral("pdtz"), 1, QStringLiteral("库存盘点"), QStringLiteral("库存盘点"), QStringLiteral("调整")},
    };
    return kinds;
}

const StockDocumentKind &DocumentKinds::of(DocumentKind kind)
{
    // A linear search over the four entries; the first one with a matching kind wins.
    for (const StockDocumentKind &k : all())
        if (k.kind == kind)
            return k;
    // Every enumerator has its entry; a kind without one must never fall back to another kind's
    // tables (deletions and the ledger read them).
    throw std::logic_error("document kind without its description");
}

QList<StockDocumentKind> DocumentKinds::movingStock()
{
    QList<StockDocumentKind> kinds;
    // Returns copies in table order; a kind with a zero stockEffect is left out.
    for (const StockDocumentKind &k : all())
        if (k.stockEffect != 0)
            kinds.append(k);
    return kinds;
}
