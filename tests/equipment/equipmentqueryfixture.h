// The small equipment register the query tests read, written straight into the tables.
#pragma once
#include "core/database.h"

namespace EquipmentQueryFixture {
// Items (code, name, department/person, category/subcategory, condition, purchase date, finance number):
//   2024010001 电脑甲  D1 办公室/P1 张三  L1/S1  01 在用  2024-01-10  C1   内存 "95",  型号 "DDR4 8G"
//   2024010002 电脑乙  D2 车间/P2 李四    L1/S1  02 闲置  2024-02-15  C2   内存 "100", 型号 "ddr3 4%"
//   2024010003 桌子    D1 办公室/P2 李四  L2/S2  01 在用  2024-03-01  C'3  内存 "150", 型号 "DDR_4"
//   2024010004 旧电脑  D1 办公室/P1 张三  L1/S1  91 报废  2023-12-31  C4   内存 "95"
//   2024010005 孤儿    its unit U9 does not exist, so no query finds it
inline void fill(Database &db)
{
    const QStringList statements = {
        "insert into sybmb (sybmbh, sybmmc) values ('D1', '办公室')",
        "insert into sybmb (sybmbh, sybmmc) values ('D2', '车间')",
        "insert into sybmb (sybmbh, sybmmc, zt) values ('D9', '撤销部门', '9')",
        "insert into syrb (syrbh, syrmc, sybmbh) values ('P1', '张三', 'D1')",
        "insert into syrb (syrbh, syrmc, sybmbh) values ('P2', '李四', 'D2')",
        "insert into jldwb (jldwbh, jldwmc) values ('U1', '台')",
        "insert into zclbb (lbbh, lbmc) values ('L1', '电脑')",
        "insert into zclbb (lbbh, lbmc) values ('L2', '家具')",
        "insert into zclbb (lbbh, lbmc, zt) values ('L9', '旧类', '9')",
        "insert into mxlbb (mxlbbh, mxlbmc, lbbh) values ('S1', '台式机', 'L1')",
        "insert into mxlbb (mxlbbh, mxlbmc, lbbh) values ('S2', '桌子', 'L2')",
        "insert into mxlbb (mxlbbh, mxlbmc, lbbh, zt) values ('S9', '旧小类', 'L1', '9')",
        "insert into mxlbxmb (lbxmbh, lbxmmc, mxlbbh) values ('X1', '内存', 'S1')",
        "insert into mxlbxmb (lbxmbh, lbxmmc, mxlbbh) values ('X2', '型号', 'S1')",
        "insert into mxlbxmb (lbxmbh, lbxmmc, mxlbbh, zt) values ('X9', '停用项目', 'S1', '9')",
        "insert into zczkb (zczkbh, zczkmc) values ('01', '在用')",
        "insert into zczkb (zczkbh, zczkmc) values ('02', '闲置')",
        "insert into zczkb (zczkbh, zczkmc) values ('91', '报废')",
        "insert into zcb (zcbh, zcmc, zcgg, zclbbh, mxlbbh, jldwbh, sl, gjrq, synx, sybmbh, syrbh, yz, jz, cwbh, zczkbh) "
        "values ('2024010001', '电脑甲', 'T1', 'L1', 'S1', 'U1', 1, '2024-01-10', 5, 'D1', 'P1', 5000, 4000.5, 'C1', '01')",
        "insert into zcb (zcbh, zcmc, zcgg, zclbbh, mxlbbh, jldwbh, sl, gjrq, synx, sybmbh, syrbh, yz, jz, cwbh, zczkbh) "
        "values ('2024010002', '电脑乙', 'T2', 'L1', 'S1', 'U1', 2, '2024-02-15', 5, 'D2', 'P2', 3000, 2000, 'C2', '02')",
        "insert into zcb (zcbh, zcmc, zcgg, zclbbh, mxlbbh, jldwbh, sl, gjrq, synx, sybmbh, syrbh, yz, jz, cwbh, zczkbh) "
        "values ('2024010003', '桌子', '', 'L2', 'S2', 'U1', 3, '2024-03-01', 10, 'D1', 'P2', 600, 500, 'C''3', '01')",
        "insert into zcb (zcbh, zcmc, zcgg, zclbbh, mxlbbh, jldwbh, sl, gjrq, synx, sybmbh, syrbh, yz, jz, cwbh, zczkbh) "
        "values ('2024010004', '旧电脑', '', 'L1', 'S1', 'U1', 1, '2023-12-31', 5, 'D1', 'P1', 4000, 0, 'C4', '91')",
        "insert into zcb (zcbh, zcmc, zcgg, zclbbh, mxlbbh, jldwbh, sl, gjrq, synx, sybmbh, syrbh, yz, jz, cwbh, zczkbh) "
        "values ('2024010005', '孤儿', '', 'L1', 'S1', 'U9', 1, '2024-01-10', 5, 'D1', 'P1', 1, 1, 'C5', '01')",
        "insert into mxlbxmzb (zcbh, lbxmbh, lbxmz) values ('2024010001', 'X1', '95')",
        "insert into mxlbxmzb (zcbh, lbxmbh, lbxmz) values ('2024010002', 'X1', '100')",
        "insert into mxlbxmzb (zcbh, lbxmbh, lbxmz) values ('2024010003', 'X1', '150')",
        "insert into mxlbxmzb (zcbh, lbxmbh, lbxmz) values ('2024010004', 'X1', '95')",
        "insert into mxlbxmzb (zcbh, lbxmbh, lbxmz) values ('2024010001', 'X2', 'DDR4 8G')",
        "insert into mxlbxmzb (zcbh, lbxmbh, lbxmz) values ('2024010002', 'X2', 'ddr3 4%')",
        "insert into mxlbxmzb (zcbh, lbxmbh, lbxmz) values ('2024010003', 'X2', 'DDR_4')",
        "insert into zksmb (zcbh, zksm) values ('2024010001', '运行正常')",
        "insert into zksmb (zcbh, zksm) values ('2024010002', '待修')",
        "insert into tpb (lsh, lsh1, tpmc, lx) values (1, '2024010001', '正面', 'ZCZP')",
        "insert into tpb (lsh, lsh1, tpmc, lx) values (2, '2024010002', '正面', 'ZCZP')",
        // A material item's picture that happens to carry the same code is not the equipment's.
        "insert into tpb (lsh, lsh1, tpmc, lx) values (3, '2024010001', '物料图', 'BGYPZP')",
    };
    for (const QString &s : statements)
        db.exec(s);
}

inline int count(Database &db, const QString &table, const QString &where)
{
    return db.scalar("select count(*) from " + table + " where " + where).toInt();
}
}
