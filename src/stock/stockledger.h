// The stock ledger bgypkcb is a cached balance of the documents: what it should hold is
// recomputed from the stock-in and stock-out lines, and can be rebuilt from them.
#pragma once
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

class Database;

// One item whose stored stock is not what its documents add up to.
struct LedgerDifference {
    QString item;
    double stored = 0;
    double recomputed = 0;
};

// The ledger compared with the documents: how many items were compared and where they differ.
struct LedgerComparison {
    int compared = 0;
    QList<LedgerDifference> differences;  // in item code order
    bool agrees() const { return differences.isEmpty(); }
};

class StockLedger {
public:
    explicit StockLedger(Database &db) : m_db(db) {}

    // Item code → stock from the documents: the quantities of its stock-in lines minus the
    // current quantities of its stock-out lines (each return has already lowered those, so
    // returns need no term of their own). Only lines whose document header exists count. Every
    // item with a line of either kind is listed, so an item only ever given out keeps its negative
    // stock. Values rounded by the one rule for stored results.
    QMap<QString, double> recomputed();
    // Item code → kcsl as bgypkcb holds it now.
    QMap<QString, double> stored();
    // Compares stored() with recomputed() for every item with a stock row or any document line (a
    // line whose header is gone still names the item). A missing side counts as 0; both sides are
    // rounded by the stored-result rule, so binary noise is never a difference. Reads only.
    LedgerComparison compare();
    // Brings bgypkcb to recomputed(): rows that differ are corrected, missing ones added and those
    // of items without documents removed, in one transaction that holds no writer up for the sums
    // over all lines; a failure keeps the old ledger. A corrected row counts as moved (bdcs). The
    // monthly totals of items whose totals differ from their documents are made anew with them.
    void rebuild();
    // Sets the stored stock of each item of differences to its recomputed value (adding the row of an
    // item that has none), in one transaction; the other rows stay as they are.
    void correct(const QList<LedgerDifference> &differences);

private:
    // Puts the rows of items right from their own lines, in one transaction, in item order, and
    // the monthly totals of those in totalsWrong.
    void settle(const QStringList &items, const QSet<QString> &totalsWrong);
    Database &m_db;
};
