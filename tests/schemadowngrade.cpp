#include "schemadowngrade.h"
#include "core/schema.h"

namespace SchemaDowngrade {
// A new step of the chain needs its undoing here, or the older stores made below would be of no
// version at all.
static_assert(Schema::currentVersion == 12, "undo the new upgrade step in makeVersion");

void makeVersion(Database &db, int version)
{
    if (version < 12) {
        // Before 12 there were no monthly totals nor automatic backups, and nothing read the flag qx33.
        for (const char *table : {"bgypyhz", "zdbf"})
            db.exec(QString("drop table %1").arg(table));
        db.exec("update czyb set qx33 = '1'");
    }
    if (version < 11) {
        // Before 11 there was no operation log, and nothing read the flag qx32.
        for (const char *table : {"czrz", "czrzt", "czrzgd"})
            db.exec(QString("drop table %1").arg(table));
        db.exec("update czyb set qx32 = '1'");
    }
    if (version < 10) {
        // Before 10 there was no stock-take, and nothing read the flag qx31.
        for (const char *table : {"pdzb", "pdmx", "pdjl", "pdtz"})
            db.exec(QString("drop table %1").arg(table));
        db.exec("alter table bgypkcb drop column bdcs");
        db.exec("update czyb set qx31 = '1'");
    }
    if (version < 9) {
        // Before 9 the report catalogue was a file of each workstation.
        db.exec("drop table report");
        db.exec("drop table report_offered");
    }
    if (version < 8) {
        // Before 8 no record of the numbers issued was kept, and codes were looked up as typed.
        db.exec("drop table djbhb");
        for (const char *index : {"bgypb_bgypbh_lower", "bgypb_txm_lower", "bgypckzb_ckbh_lower"})
            db.exec(QString("drop index %1").arg(index));
    }
    if (version < 7) {
        // Before 7 the pictures had no key of their own (and the index over their owners came with 5).
        db.exec("drop table tpb");
        db.exec(Schema::forEngine(db, "create table tpb (lsh integer, lsh1 varchar(20), tpmc varchar(50), tp blob, lx varchar(10))"));
        db.exec("create index tpb_owner on tpb (lsh1, lx)");
    }
    if (version < 6)
        for (const char *index : {"bgyprkmx_movement", "bgypckmx_movement", "bgyprkzb_movement", "bgypckzb_movement"})
            db.exec(QString("drop index %1").arg(index));
    if (version < 5) {
        for (const char *index : {"bgyprkzb_rksj", "bgypckzb_cksj", "ckthzb_thsj", "ckthzb_ckbh", "bgyprkmx_bgypbh",
                                  "bgypckmx_bgypbh", "ckthmx_bgypbh", "bgypb_bgyplbbh", "syrb_sybmbh", "mxlbb_lbbh",
                                  "mxlbxmb_mxlbbh", "zcb_cwbh", "zksmb_zcbh", "tpb_owner", "byxxgb_czybh"})
            db.exec(QString("drop index %1").arg(index));
        db.exec("update czyb set kl = '8530'");
    }
    if (version < 4) {
        db.exec("drop table publxb");
        db.exec("alter table zcb drop column gzdw");
    }
    if (version < 3)
        db.exec("drop table tpb");
    if (version < 2)
        db.exec("alter table zcb drop column cfwz");
    if (version < 1) {
        db.exec("alter table bgypb drop column dj");
        db.exec("alter table bgypkcb drop column dj");
        db.exec("alter table bgypkcb drop column je");
    }
    db.exec("update sysset set dbver = :v", {{"v", version}});
}
}
