// The small store the document query tests read, saved through the real saves.
#pragma once
#include "stockfixture.h"
#include "stock/returnsave.h"

namespace QueryFixture {
// The store the queries read:
//   I20240314000 (14th, 文具公司): A 10 at 2, B 5 at 1
//   I20240315000 (15th, 纸业公司): A 6 at 3, C 4 at 0.5
//   C20240315000 (15th, 办公室/张三): A 3 at 2, B 2 at 1
//   C20240316000 (16th, 车间/李四):   A 4 at 2
//   C20240317000 (17th, 办公室/张三): C 1 at 0.5
//   O20240317000 (17th): a return against C20240317000 giving back nothing (one line, quantity 0)
// A and B are of category L1 (纸张), C of L2 (装订).
inline void fillStore(Database &db)
{
    using namespace StockFixture;
    addReferenceRows(db);
    db.exec("insert into gysb (gysbh, gysmc) values ('G2', '纸业公司')");
    db.exec("insert into sybmb (sybmbh, sybmmc) values ('D2', '车间')");
    db.exec("insert into syrb (syrbh, syrmc, sybmbh) values ('P2', '李四', 'D2')");
    db.exec("insert into bgyplbb (bgyplbbh, bgyplbmc) values ('L1', '纸张')");
    db.exec("insert into bgyplbb (bgyplbbh, bgyplbmc) values ('L2', '装订')");
    db.exec("update bgypb set bgyplbbh = 'L1' where bgypbh in ('A', 'B')");
    db.exec("update bgypb set bgyplbbh = 'L2' where bgypbh = 'C'");
    const auto saved = [](const SaveResult &r) {
        if (!r.saved())
            qFatal("fixture save failed: %s", qPrintable(r.message + r.detail));
    };
    saved(stockIn(db, {{"A", 10, 2}, {"B", 5, 1}}, QDate(2024, 3, 14)));
    saved(StockInSave(db).save({QDate(2024, 3, 15), "G2", "", "", {{"A", 6, 3}, {"C", 4, 0.5}}}));
    saved(stockOut(db, {{"A", 3, 2}, {"B", 2, 1}}, QDate(2024, 3, 15)));
    saved(StockOutSave(db).save({QDate(2024, 3, 16), "D2", "P2", "", "", "", {{"A", 4, 2}}}));
    saved(stockOut(db, {{"C", 1, 0.5}}, QDate(2024, 3, 17)));
    saved(ReturnSave(db).save({"C20240317000", QDate(2024, 3, 17), "", "", {}}));
}

}
