// The stock ledger as the ledger window and the stock alert list it: the stock of every active item
// with a stock row, by category and stock situation, and the rules both windows share for colouring
// a row and finding one as the user types.
#pragma once
#include "core/rowset.h"
#include "core/sqlstatement.h"

class Database;

namespace LedgerList {
// The tree root stands for every category.
inline const QString AllCategories = QStringLiteral("9898989898989898");

// The positions of the "库存情况：" list.
enum class Situation { All, WithinLimits, BelowLower, AboveUpper };

// The ledger list: bgypbh, txm, zjm, bgypmc, bgypgg, jldwmc, kcsl, kcxx, kcsx, dj, je (= kcsl × dj),
// by item code. Limits are compared in the database, where an empty limit never matches: an item
// without limits is listed under All only.
SqlStatement statement(const QString &categoryCode, Situation situation);
RowSet stock(Database &db, const QString &categoryCode, Situation situation);
// The stock alert's list: the items below their lower limit.
RowSet shortages(Database &db, const QString &categoryCode);

// How a row is drawn. Unlike the list's filter, an empty limit counts as 0 here, so an item without
// an upper limit and with positive stock shows as above its limit although "库存超限" does not list it.
enum class Level { Normal, Short, Excess };
Level level(const QVariant &stock, const QVariant &lower, const QVariant &upper);
Level level(const RowSet &rows, int row);

// The first row, in the rows' order, whose code begins with the trimmed text, else whose bar code,
// mnemonic (in capitals) or name contains it, in that order of precedence; -1 when none or blank.
int quickFind(const RowSet &rows, const QString &text);
}
