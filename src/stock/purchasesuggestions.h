// Purchase suggestions: the active items whose stock, used up at the pace of the last 90 days, falls
// below their lower limit within a number of days, with how much to buy, grouped by the supplier
// each item was last bought from — a purchase list to hand over.
#pragma once
#include "core/rowset.h"
#include <QDate>

class Database;

class PurchaseSuggestions {
public:
    static constexpr int DefaultDays = 30;
    static constexpr int MaxDays = 365;
    static constexpr int UsageDays = 90;  // the stock-outs the daily use is averaged over
    // The group of the items never bought in.
    static inline const QString NeverBought = QStringLiteral("（无供货记录）");
    // The group of items whose last stock-in names no supplier.
    static inline const QString NoSupplier = QStringLiteral("（未填供货商）");
    static inline const QString SubtotalText = QStringLiteral("小计");

    explicit PurchaseSuggestions(Database &db) : m_db(db) {}

    // The columns: gysbh, gysmc (the group), bgypbh, bgypmc, bgypgg, jldwmc, kcsl (stock now, 0
    // when the item has no stock row), kcxx, kcsx, rjyl (daily use: the stock-outs of the 90 days
    // up to today, as they stand after returns, over 90), yjkc (the stock projected after `days`),
    // jysl (the suggested quantity, whole units), dj (the price of the last stock-in line, by
    // document date then number), je (jysl × dj; null when never bought) and xj ("1" on a group's
    // subtotal row, empty on an item's).
    //
    // Every active item of the category ('' for all) with a lower limit above 0 whose projected
    // stock is below that limit, and for which the upper limit (or, without one, the use of
    // `days` days) less the projected stock leaves something to buy. The items of a supplier
    // follow each other by item code, closed by a subtotal row that carries the group's jysl and je;
    // suppliers by code, the items never bought last. days must lie in 1..MaxDays.
    RowSet run(int days, const QString &categoryCode, const QDate &today);

    // The category's name for a printout; "全部" for ''.
    QString categoryName(const QString &categoryCode);

    // Whether a row is an item (not a subtotal): what the sums of a list add up.
    static bool isItem(const RowSet &rows, int row);
    // The item rows' count and their sums of jysl and je, as stored results.
    struct Totals {
        int items = 0;
        double quantity = 0, amount = 0;
    };
    static Totals totals(const RowSet &rows);

private:
    Database &m_db;
};
