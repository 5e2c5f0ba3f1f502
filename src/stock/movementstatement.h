// The movement statement of every item over a period: the balance before the period, the stock-ins
// and stock-outs within it and the balance at its end, each in quantity and amount. Never read from
// the stock ledger: whole months and years come from the monthly totals, the days of a month cut
// by the period's ends from the document lines.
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
    // This statement reads every line up to the period's end; it is what the totals must agree with.
    SqlStatement statement(const QDate &from, const QDate &to) const;
    // The same rows and numbers from the monthly totals and the lines of the cut months only.
    SqlStatement fromTotals(const QDate &from, const QDate &to) const;
    // Runs fromTotals(); the numbers are rounded by the rule for stored results, so sums of many
    // lines never show binary noise.
    RowSet run(const QDate &from, const QDate &to);
    // Runs statement, rounded as run() rounds.
    RowSet run(const SqlStatement &statement);

    static QStringList numberColumns();

private:
    Database &m_db;
};
