-- The data file's tables, version 5. One statement per paragraph, each ending with ';'.
-- Widths count bytes of GBK text; the program checks them before every write.
-- Later changes go through the upgrade chain, never by editing this file's old statements.

create table sysset (bbh integer, dbver integer, db varchar(20));

create table lshb (zclsh integer, rylsh integer, mxlblsh integer, mxlbxmlsh integer);

create table tmp (id integer);

create table czyb (
  czybh varchar(4) primary key, czyxm varchar(8), kl varchar(128),
  qx1 char(1), qx2 char(1), qx3 char(1), qx4 char(1), qx5 char(1), qx6 char(1), qx7 char(1), qx8 char(1), qx9 char(1),
  qx10 char(1), qx11 char(1), qx12 char(1), qx13 char(1), qx14 char(1), qx15 char(1), qx16 char(1), qx17 char(1),
  qx18 char(1), qx19 char(1), qx20 char(1), qx21 char(1), qx22 char(1), qx23 char(1), qx24 char(1), qx25 char(1),
  qx26 char(1), qx27 char(1), qx28 char(1), qx29 char(1), qx30 char(1), qx31 char(1), qx32 char(1), qx33 char(1),
  qx34 char(1), qx35 char(1), qx36 char(1),
  ssdw varchar(8), tybz char(1), bjta varchar(255));

create table byxxgb (czybh varchar(4), xmbh varchar(4));

create table xgxmb (xmbh varchar(4) primary key, xmmc varchar(50), xm varchar(50));

create table sydwb (sydwbh varchar(8) primary key, sydwmc varchar(50), sydwjc varchar(4));

create table sybmb (sybmbh varchar(20) primary key, sybmmc varchar(50), sydwbh varchar(8), zt char(1));

create table syrb (syrbh varchar(8) primary key, syrmc varchar(30), sybmbh varchar(20), sydwbh varchar(8), zt char(1));

create table zclbb (lbbh varchar(10) primary key, lbmc varchar(50), zt char(1));

create table mxlbb (mxlbbh varchar(10) primary key, mxlbmc varchar(50), lbbh varchar(10), zt char(1));

create table mxlbxmb (
  lbxmbh varchar(10) primary key, lbxmmc varchar(50), mxlbbh varchar(10), txsm varchar(200), zdbz char(1), zt char(1));

create table jldwb (jldwbh varchar(4) primary key, jldwmc varchar(50), sydwbh varchar(8), zt char(1));

create table zczkb (zczkbh varchar(4) primary key, zczkmc varchar(50));

create table zcb (
  zcbh varchar(20) primary key, zcmc varchar(255), zcgg varchar(255), zclbbh varchar(10), mxlbbh varchar(10),
  jldwbh varchar(4), sl double precision, gjrq date, synx double precision, sydwbh varchar(8), sybmbh varchar(20),
  syrbh varchar(8), zclxbh varchar(10), czybh varchar(4), yz double precision, jz double precision, cwbh varchar(50),
  zczkbh varchar(4), xtsj timestamp, xgsj timestamp, cfwz varchar(100), gzdw varchar(100), wxdw varchar(255));

create table zksmb (zcbh varchar(20), zksm text);

create table mxlbxmzb (zcbh varchar(20), lbxmbh varchar(10), lbxmz varchar(255), primary key (zcbh, lbxmbh));

create table tpb (lsh integer, lsh1 varchar(20), tpmc varchar(50), tp blob, lx varchar(10));

create table publxb (lxbh varchar(20), lxmc varchar(100), sslx varchar(4), zt char(1));

create table bgyplbb (bgyplbbh varchar(20) primary key, bgyplbmc varchar(50), sydwbh varchar(8), zt char(1));

create table bgjldwb (jldwbh varchar(10) primary key, jldwmc varchar(50), sydwbh varchar(8), zt char(1));

create table gysb (
  gysbh varchar(20) primary key, gysmc varchar(50), dz varchar(100), fzr varchar(20), dh varchar(20), cz varchar(20),
  sj varchar(20), sm varchar(100), bz varchar(100), sydwbh varchar(8), zt char(1));

create table bgypb (
  bgypbh varchar(20) primary key, bgypmc varchar(50), bgypgg varchar(50), jldwbh varchar(10),
  kcsx double precision, kcxx double precision, cskc double precision, bgyplbbh varchar(20), sydwbh varchar(8),
  zt char(1), txm varchar(20), zjm varchar(50), dj numeric(18, 2));

create table bgypkcb (bgypbh varchar(20) primary key, kcsl double precision, sydwbh varchar(8), dj numeric(18, 2), je numeric(18, 2));

create table bgyprkzb (
  rkbh varchar(20) primary key, gysbh varchar(20), rksj date, fpbh varchar(50), bz varchar(255), sydwbh varchar(8),
  czybh varchar(4));

create table bgyprkmx (
  rkbh varchar(20), bgypbh varchar(20), sl double precision, dj double precision, je double precision,
  rksl double precision, thsl double precision, primary key (rkbh, bgypbh));

create table bgypckzb (
  ckbh varchar(20) primary key, cksj date, sydwbh varchar(8), sybmbh varchar(20), lyrbh varchar(8), syrbh varchar(8),
  czybh varchar(4), bz varchar(255), scdbh varchar(50), sy varchar(255));

create table bgypckmx (
  ckbh varchar(20), bgypbh varchar(20), sl double precision, dj double precision, je double precision,
  lysl double precision, thsl double precision, primary key (ckbh, bgypbh));

create table ckthzb (
  thdbh varchar(20) primary key, ckbh varchar(20), thsj date, thyy varchar(255), sydwbh varchar(8), czybh varchar(4),
  bz varchar(255), zt char(1));

create table ckthmx (
  thdbh varchar(20), bgypbh varchar(20), sl double precision, dj double precision, je double precision,
  lysl double precision, thsl double precision, primary key (thdbh, bgypbh));
