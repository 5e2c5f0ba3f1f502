// The monthly totals bgypyhz: for each item, the stock-ins, stock-outs (returns already taken off
// them), stock-take gains and losses of each month in quantity and amount, and the same for each
// whole year (yf = 0). Like the stock ledger they are a cache of the documents, changed in the
// transaction of every movement: statements over whole months and years read a few rows per item
// instead of every line. They are recomputed from the documents, compared and rebuilt.
#pragma once
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <array>
#include <tuple>

class Database;

// Where a movement counts: a stock-in, a stock-out (a return is a negative one of its stock-out's
// date), or a stock-take's gain or loss (both positive quantities) of its posting date.
enum class StockFlow { In, Out, Gain, Loss };

struct StockMovement {
    QString item;
    QDate date;
    StockFlow flow = StockFlow::In;
    double quantity = 0, amount = 0;  // negative undoes an earlier movement
    // What the movement does to the item's stock.
    double stockDelta() const { return flow == StockFlow::In || flow == StockFlow::Gain ? quantity : -quantity; }
    StockMovement undone() const { return {item, date, flow, -quantity, -amount}; }
};

namespace MonthlyTotals {
// The eight numbers of one row, in the order of the columns rksl, rkje, cksl, ckje, pysl, pyje,
// pksl, pkje.
using Sums = std::array<double, 8>;
constexpr int WholeYear = 0;

struct Key {
    QString item;
    int year = 0, month = 0;  // month WholeYear: the year's row
    bool operator<(const Key &o) const
    {
        return std::tie(item, year, month) < std::tie(o.item, o.year, o.month);
    }
    bool operator==(const Key &o) const = default;
};
inline size_t qHash(const Key &key, size_t seed = 0)
{
    return qHashMulti(seed, key.item, key.year, key.month);
}
using Rows = QHash<Key, Sums>;

struct Difference {
    Key key;
    Sums stored{}, recomputed{};
};

struct Comparison {
    QList<Difference> differences;  // in key order
    bool agrees() const { return differences.isEmpty(); }
};

QStringList columns();
// Adds movements to the rows of their months and years, inside the caller's transaction and after
// the stock rows of the same items are held (every writer of an item's totals holds its stock row
// first, so two saves never wait for each other in a circle). Rows are taken in key order.
void add(Database &db, const QList<StockMovement> &movements);
// The totals as the documents give them, for every item or for the items named; quantities
// rounded to 2 decimals and amounts to 6, so sums added in another order agree.
Rows recomputed(Database &db, const QStringList &items = {});
Rows stored(Database &db, const QStringList &items = {});
// Rows missing on one side count as zeros; an all-zero row is no difference.
Comparison compare(const Rows &stored, const Rows &recomputed);
// Both sides read at one moment, without holding up any writer.
Comparison compare(Database &db);
// Inside the caller's transaction: the rows of the items named are replaced by what their documents
// give (items without documents lose theirs).
void settle(Database &db, const QStringList &items);
// Inside the caller's transaction: every row replaced by what the documents give (a restore, the
// upgrade that brings the table). On a server the document tables are held (share mode) first, so
// no save of a workstation not yet upgraded falls between the reading and the commit.
void rebuildAll(Database &db);
// "物料 X 2024年3月" / "物料 X 2024年全年"
QString describe(const Key &key);
}
