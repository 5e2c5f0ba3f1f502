-- Indexes the queries rely on: document dates, item codes on line tables, parent codes of lists.
-- Created with the schema and by the upgrade to version 5.

create index if not exists bgyprkzb_rksj on bgyprkzb (rksj);

create index if not exists bgypckzb_cksj on bgypckzb (cksj);

create index if not exists ckthzb_thsj on ckthzb (thsj);

create index if not exists ckthzb_ckbh on ckthzb (ckbh);

create index if not exists bgyprkmx_bgypbh on bgyprkmx (bgypbh);

create index if not exists bgypckmx_bgypbh on bgypckmx (bgypbh);

create index if not exists ckthmx_bgypbh on ckthmx (bgypbh);

create index if not exists bgypb_bgyplbbh on bgypb (bgyplbbh);

create index if not exists syrb_sybmbh on syrb (sybmbh);

create index if not exists mxlbb_lbbh on mxlbb (lbbh);

create index if not exists mxlbxmb_mxlbbh on mxlbxmb (mxlbbh);

create index if not exists zcb_cwbh on zcb (cwbh);

create index if not exists zksmb_zcbh on zksmb (zcbh);

create index if not exists tpb_owner on tpb (lsh1, lx);

create index if not exists byxxgb_czybh on byxxgb (czybh);

-- The movement sums per item (the comprehensive query, the ledger's recomputation) read every line
-- in item order with its header's date: covering indexes let them do so without a table lookup
-- per line. Created with the schema and by the upgrade to version 6.

create index if not exists bgyprkmx_movement on bgyprkmx (bgypbh, rkbh, sl, je);

create index if not exists bgypckmx_movement on bgypckmx (bgypbh, ckbh, sl, je);

create index if not exists bgyprkzb_movement on bgyprkzb (rkbh, rksj);

create index if not exists bgypckzb_movement on bgypckzb (ckbh, cksj);
