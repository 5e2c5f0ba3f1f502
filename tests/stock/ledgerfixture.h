// Items in every stock situation, for the ledger list and the windows over it.
#pragma once
#include "core/database.h"
#include "core/rowset.h"
#include <QStringList>

namespace LedgerFixture {

// Categories L1 "纸张" and L2 "文具" (and "X'%" for a code that must be bound); unit 01 "包".
//   code  category stock  lower upper  price  situation
//   0001  L1         5     10    40    2      below the lower limit (red)
//   0002  L1        50     10    40    1.5    above the upper limit (blue)
//   0003  L2        20     10    40    3      within the limits
//   0004  L2         5     -     -     1      no limits: listed under 全部 only, drawn blue
//   0005  L1        10     10    10    1      on both limits: within them
//   0006  L2        -5      0    10    1      negative stock: below the lower limit
//   0007  X'%        1      -     -     1      a category code with a quote and a percent sign
//   0009  L1         1     10    40    1      retired: never listed
//   0010  L2         -     10    40    1      no stock row: never listed
inline void addItems(Database &db)
{
    db.exec("insert into bgjldwb (jldwbh, jldwmc) values ('01', '包')");
    db.exec("insert into bgyplbb (bgyplbbh, bgyplbmc) values ('L1', '纸张')");
    db.exec("insert into bgyplbb (bgyplbbh, bgyplbmc) values ('L2', '文具')");
    db.exec("insert into bgyplbb (bgyplbbh, bgyplbmc) values ('X''%', '杂项')");
    db.exec("insert into bgyplbb (bgyplbbh, bgyplbmc, zt) values ('L9', '停用类别', '9')");
    struct Item {
        const char *code, *name, *category;
        QVariant stock, lower, upper;
        double price;
        const char *zt;
        const char *barcode, *mnemonic;
    };
    const QVariant none;
    const QList<Item> items = {
        {"0001", "打印纸A4", "L1", 5, 10, 40, 2, nullptr, "6901", "DYZA"},
        {"0002", "复印纸", "L1", 50, 10, 40, 1.5, nullptr, "6902", "FYZ"},
        {"0003", "签字笔", "L2", 20, 10, 40, 3, nullptr, "6903", "QZB"},
        {"0004", "订书钉", "L2", 5, none, none, 1, nullptr, "7004", "DSD"},
        {"0005", "便签纸", "L1", 10, 10, 10, 1, nullptr, "", "BQZ"},
        {"0006", "回形针", "L2", -5, 0, 10, 1, nullptr, "", "HXZ"},
        {"0007", "胶水", "X'%", 1, none, none, 1, nullptr, "", "JS"},
        {"0009", "旧墨盒", "L1", 1, 10, 40, 1, "9", "", "JMH"},
        {"0010", "新笔记本", "L2", none, 10, 40, 1, nullptr, "", "XBJB"},
    };
    for (const Item &i : items) {
        db.exec("insert into bgypb (bgypbh, bgypmc, bgypgg, jldwbh, bgyplbbh, kcxx, kcsx, dj, zt, txm, zjm)"
                " values (:b, :n, '', '01', :l, :lo, :up, :dj, :zt, :txm, :zjm)",
                {{"b", i.code}, {"n", i.name}, {"l", i.category}, {"lo", i.lower}, {"up", i.upper}, {"dj", i.price},
                 {"zt", i.zt ? QVariant(i.zt) : QVariant()}, {"txm", i.barcode}, {"zjm", i.mnemonic}});
        if (!i.stock.isNull())
            db.exec("insert into bgypkcb (bgypbh, kcsl, sydwbh) values (:b, :k, '00000000')", {{"b", i.code}, {"k", i.stock}});
    }
}

inline QStringList codes(const RowSet &rows)
{
    QStringList c;
    for (int r = 0; r < rows.rowCount(); ++r)
        c << rows.text(r, "bgypbh");
    return c;
}
}
