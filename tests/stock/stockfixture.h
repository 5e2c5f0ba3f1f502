// Shared set-up of the stock tests: items, a supplier, a department with a person, documents
// saved through the real saves, and the check that the ledger equals its recomputation.
#pragma once
#include "core/database.h"
#include "core/session.h"
#include "stock/stockinsave.h"
#include "stock/stockledger.h"
#include "stock/monthlytotals.h"
#include "stock/stockoutsave.h"
#include <QSqlRecord>
#include <QStringList>
#include <QTest>

namespace StockFixture {

inline const QDate Day{2024, 3, 15};

inline void logIn(const QString &prefix = {})
{
    session().pubczybh = "0001";
    session().pubsydwbh = "00000000";
    session().pubsydwjc = prefix;
}

// Reference rows: unit 01, supplier G1, department D1 with person P1, and items A, B, C.
inline void addReferenceRows(Database &db)
{
    db.exec("insert into bgjldwb (jldwbh, jldwmc) values ('01', '包')");
    db.exec("insert into gysb (gysbh, gysmc) values ('G1', '文具公司')");
    db.exec("insert into sybmb (sybmbh, sybmmc) values ('D1', '办公室')");
    db.exec("insert into syrb (syrbh, syrmc, sybmbh) values ('P1', '张三', 'D1')");
    const QList<std::pair<QString, QString>> items = {{"A", "打印纸A4"}, {"B", "签字笔"}, {"C", "订书钉"}};
    for (const auto &[code, name] : items)
        db.exec("insert into bgypb (bgypbh, bgypmc, bgypgg, jldwbh, dj) values (:c, :n, '', '01', 1)",
                {{"c", code}, {"n", name}});
}

inline SaveResult stockIn(Database &db, const QList<DocumentLine> &lines, const QDate &date = Day)
{
    return StockInSave(db).save({date, "G1", " 发票1 ", " 备注 ", lines});
}

inline SaveResult stockOut(Database &db, const QList<DocumentLine> &lines, const QDate &date = Day)
{
    return StockOutSave(db).save({date, "D1", "P1", " 领用 ", " S-1 ", " 备注 ", lines});
}

// Every row of the tables a stock save writes, as text: equal before and after means nothing was written.
inline QStringList contents(Database &db)
{
    QStringList rows;
    for (const QString table : {"bgyprkzb", "bgyprkmx", "bgypckzb", "bgypckmx", "ckthzb", "ckthmx", "bgypkcb", "bgypb", "djbhb"}) {
        QSqlQuery q = db.exec(QStringLiteral("select * from %1").arg(table));
        while (q.next()) {
            QStringList values;
            for (int c = 0; c < q.record().count(); ++c)
                values << q.value(c).toString();
            rows << table + ": " + values.join('|');
        }
    }
    rows.sort();
    return rows;
}

// Empty when bgypkcb and the monthly totals hold exactly what the documents add up to; otherwise
// what differs.
inline QString ledgerMismatch(Database &db)
{
    StockLedger ledger(db);
    const QMap<QString, double> stored = ledger.stored(), recomputed = ledger.recomputed();
    QStringList text;
    for (const MonthlyTotals::Difference &d : MonthlyTotals::compare(db).differences) {
        QStringList have, should;
        for (int i = 0; i < 8; ++i) {
            have << QString::number(d.stored[i]);
            should << QString::number(d.recomputed[i]);
        }
        text << QStringLiteral("%1 totals %2 recomputed %3").arg(MonthlyTotals::describe(d.key), have.join(' '), should.join(' '));
    }
    if (stored == recomputed)
        return text.join("; ");
    for (const QString &item : QSet<QString>(stored.keyBegin(), stored.keyEnd()) | QSet<QString>(recomputed.keyBegin(), recomputed.keyEnd()))
        if (stored.value(item, qQNaN()) != recomputed.value(item, qQNaN()))
            text << QStringLiteral("%1 stored %2 recomputed %3").arg(item).arg(stored.value(item)).arg(recomputed.value(item));
    return text.join("; ");
}

inline double stockOf(Database &db, const QString &item)
{
    return db.scalar("select kcsl from bgypkcb where bgypbh = :b", {{"b", item}}).toDouble();
}

}
