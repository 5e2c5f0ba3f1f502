// The movement statement of every item over a period, read from the documents alone (never from
// the stock ledger, so it also checks the ledger): the balance before the period, the stock-ins and
// stock-outs within it and the balance at its end, each in quantity and amount.
#pragma once
#include "core/rowset.h"
#include "core/sqlstatement.h"
#include <QDate>

class Database;

class MovementStatement {
public:
    explicit MovementStatement(Database &db) : m_db(db) {}

    // One row per item of bgypb (retired items too), ordered by bgypbh, with the columns bgypbh,
    // bgypmc, bgypgg, jldwmc, qcsl, qcje, rksl, rkje, cksl, ckje, qmsl, qmje. Documents dated on
    // from and on to count in the period. Stock-outs count with their current quantities and
    // amounts, so a return lowers the stock-out of its stock-out document's date. A posted
    // stock-take's gains count as stock-in and its losses as stock-out of its posting date. A
    // missing movement is 0: every number is present.
    SqlStatement statement(const QDate &from, const QDate &to) const;
    // Runs statement(); the numbers are rounded by the rule for stored results, so sums of many
    // lines never show binary noise.
    RowSet run(const QDate &from, const QDate &to);

    static QStringList numberColumns();

private:
    Database &m_db;
};
