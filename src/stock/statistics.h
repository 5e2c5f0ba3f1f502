// The figures behind the charts of 统计分析: which departments take the most, how issues and
// stock-ins move month by month, which items are issued most, and what the store is worth at each
// month end, over a period and for one category or all. Whole months are read from the monthly
// totals; only the days of a month cut by the period's ends (and the departments, which the totals
// do not know) come from the document lines.
#pragma once
#include "core/rowset.h"
#include <QDate>

class Database;

struct StatisticsFilter {
    QDate from, to;    // both included
    QString category;  // bgyplbbh; empty: every category
};

class Statistics {
public:
    explicit Statistics(Database &db) : m_db(db) {}

    static constexpr int departmentsShown = 10;
    static constexpr int itemsRanked = 20;
    enum class RankBy { Amount, Quantity };

    // Columns sybmbh, sybmmc, je, zb (per cent of the whole): the issue amount of each department
    // (current lines, so returns are taken off), largest first; beyond the first ten one row
    // "其他" holds the rest. Departments whose issues add up to nothing are left out.
    RowSet departments(const StatisticsFilter &filter);
    // Columns yf ("2024-03"), ckje, rkje: one row per month the period touches, in order, each
    // holding only the period's days of it. No rows when nothing moved in the period.
    RowSet trend(const StatisticsFilter &filter);
    // Columns bgypbh, bgypmc, bgypgg, jldwmc, sl, je: the items issued most by amount or by
    // quantity (ties by code), at most itemsRanked, none with nothing issued.
    RowSet ranking(const StatisticsFilter &filter, RankBy by);
    // Columns rq (date), yf ("2024-03"), je: the store's value at the end of each month within the
    // period, and at the period's last day when that is no month end: the movement statement's
    // 期末金额 summed over the items. No rows when nothing ever moved up to the period's end.
    RowSet stockValue(const StatisticsFilter &filter);

    // "2024-03"
    static QString monthLabel(int year, int month);

private:
    Database &m_db;
};
