#include "schemaupgrade.h"
#include "database.h"
#include "issuednumbers.h"
#include "operationlog.h"
#include "passwords.h"
#include "schema.h"
#include "stock/monthlytotals.h"
#include <QRandomGenerator>
#include <QSqlQuery>

namespace {
// The stores of version 7 kept no record of the numbers issued: the stored documents are all
// there is to go by.
void seedIssuedNumbers(Database &db)
{
    IssuedNumbers numbers(db);
    numbers.seedFromDocuments({'I', QStringLiteral("bgyprkzb"), QStringLiteral("rkbh"), QStringLiteral("rksj")});
    numbers.seedFromDocuments({'C', QStringLiteral("bgypckzb"), QStringLiteral("ckbh"), QStringLiteral("cksj")});
    numbers.seedFromDocuments({'O', QStringLiteral("ckthzb"), QStringLiteral("thdbh"), QStringLiteral("thsj")});
}

// Like every step, it may run again over a file that has its result (a file that names an older
// version than it holds): the rights are given out once, with the column, and never again over
// what 操作员设置 has changed since.
void addMovementCountsAndRight(Database &db)
{
    if (db.hasColumn(QStringLiteral("bgypkcb"), QStringLiteral("bdcs")))
        return;
    db.exec(QStringLiteral("alter table bgypkcb add bdcs integer"));
    db.exec(QStringLiteral("update czyb set qx31 = case when qx23 = '1' then '1' else '0' end"));
}

// Given once, with the log's table: a step that runs again over its own result finds the table
// holding at least the entry of the upgrade that made it. The store's mark (bsm) goes into every
// backup with the head row, so that the log can be held against the backups of this store only.
void addLogRight(Database &db)
{
    if (db.hasRow(QStringLiteral("select 1 from czrz")))
        return;
    db.exec(QStringLiteral("update czyb set qx32 = case when qx23 = '1' then '1' else '0' end"));
    const quint64 mark[2] = {QRandomGenerator::system()->generate64(), QRandomGenerator::system()->generate64()};
    db.exec(QStringLiteral("update czrzt set bsm = :m where bsm is null"),
            {{"m", QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(mark), sizeof mark).toHex())}});
}

// Given once, with the table: the totals are filled from the documents the store holds, and the
// right to the statistics goes to those who may set up operators.
void addMonthlyTotalsAndRight(Database &db)
{
    if (db.hasTable(QStringLiteral("bgypyhz")))
        return;
    QStringList sums;
    for (const QString &column : MonthlyTotals::columns())
        sums << column + QStringLiteral(" double precision");
    db.exec(QStringLiteral("create table bgypyhz (bgypbh varchar(20), nf integer, yf integer, %1, primary key (bgypbh, nf, yf))")
                .arg(sums.join(QStringLiteral(", "))));
    db.exec(QStringLiteral("create index bgypyhz_month on bgypyhz (nf, yf)"));
    db.exec(QStringLiteral("create index bgypyhz_year on bgypyhz (yf, nf)"));
    // A backup's private copy brought up to date during a restore is left without: the restore
    // makes the totals from the documents it brings in, and a check's time is not spent twice.
    if (!db.config().foreign)
        MonthlyTotals::rebuildAll(db);
    db.exec(QStringLiteral("update czyb set qx33 = case when qx23 = '1' then '1' else '0' end"));
}
}

const QList<SchemaUpgrade::Step> &SchemaUpgrade::steps()
{
    static const QList<Step> chain = {
        {0, {"alter table bgypb add dj numeric(18, 2)", "alter table bgypkcb add dj numeric(18, 2)",
             "alter table bgypkcb add je numeric(18, 2)"}},
        {1, {"alter table zcb add cfwz varchar(100)"}},
        {2, {"create table tpb (lsh integer, lsh1 varchar(20), tpmc varchar(50), tp blob, lx varchar(10))"}},
        {3, {"create table publxb (lxbh varchar(20), lxmc varchar(100), sslx varchar(4), zt char(1))",
             "alter table zcb add gzdw varchar(100)"}},
        // 4 → 5: passwords become hashes, and the query indexes arrive (see hashPlainPasswords).
        {4, {}},
        // 5 → 6: covering indexes for the movement sums per item (see indexes.sql).
        {5, {"create index if not exists bgyprkmx_movement on bgyprkmx (bgypbh, rkbh, sl, je)",
             "create index if not exists bgypckmx_movement on bgypckmx (bgypbh, ckbh, sl, je)",
             "create index if not exists bgyprkzb_movement on bgyprkzb (rkbh, rksj)",
             "create index if not exists bgypckzb_movement on bgypckzb (ckbh, cksj)"}},
        // 6 → 7: pictures get a key of their own; SQLite's row numbers become its values, so the
        // pictures keep their order.
        {6,
         {"create table tpb_keyed (tpid integer primary key, lsh integer, lsh1 varchar(20), tpmc varchar(50), "
          "tp blob, lx varchar(10))",
          "insert into tpb_keyed (tpid, lsh, lsh1, tpmc, tp, lx) select rowid, lsh, lsh1, tpmc, tp, lx from tpb order by rowid",
          "drop table tpb", "alter table tpb_keyed rename to tpb",
          "create index if not exists tpb_owner on tpb (lsh1, lx)"},
         {"alter table tpb add tpid integer primary key"}},
        // 7 → 8: the highest document number issued per kind and date, so that none is handed out
        // twice; and the codes and numbers users type are looked up ignoring their letter case.
        // Like the index steps it may run again over its own result: the seeding never lowers.
        {7,
         {"create table if not exists djbhb (djlx varchar(4), rq date, zdlsh integer, primary key (djlx, rq))",
          "create index if not exists bgypb_bgypbh_lower on bgypb (lower(bgypbh))",
          "create index if not exists bgypb_txm_lower on bgypb (lower(txm))",
          "create index if not exists bgypckzb_ckbh_lower on bgypckzb (lower(ckbh))"},
         {},
         seedIssuedNumbers},
        // 8 → 9: the report designs join the store, so that every backup carries them and every
        // workstation of a server prints the same ones. report_offered names each of the program's
        // own designs once offered to the store, so that one the user renamed or replaced is not
        // offered again.
        {8,
         {"create table if not exists report (id integer primary key, bbm varchar(50), bbwj blob, bbsm varchar(50))",
          "create index if not exists report_bbm on report (bbm)",
          "create table if not exists report_offered (name varchar(50) primary key)"}},
        // 9 → 10: the stock-take. pdzb: one row per stock-take (zt '0' open, '1' posted; mpbz '1'
        // blind); pdmx: its sheet, each item's book quantity at the snapshot (zmsl) with the item's
        // movement count then (bdcs) and what was counted (spsl, null until counted); pdjl: every
        // count entry with who, where and when; pdtz: the adjustments a posting made. bgypkcb.bdcs
        // counts the changes of each stock row, so a sheet can tell the items moved since its
        // snapshot. The new right qx31 goes to those who may set up operators.
        {9,
         {"create table if not exists pdzb (pdbh varchar(20) primary key, pdrq date, lbfw text, bz varchar(255), "
          "mpbz char(1), zt char(1), czybh varchar(4), jlsj timestamp, gzrq date, gzczy varchar(4), gzsj timestamp, "
          "sydwbh varchar(8))",
          "create table if not exists pdmx (pdbh varchar(20), bgypbh varchar(20), zmsl double precision, bdcs integer, "
          "kzsj timestamp, spsl double precision, primary key (pdbh, bgypbh))",
          "create index if not exists pdmx_item on pdmx (bgypbh)",
          "create table if not exists pdjl (jlid integer primary key, pdbh varchar(20), bgypbh varchar(20), "
          "sl double precision, fs char(1), czybh varchar(4), gzz varchar(50), jlsj timestamp)",
          "create index if not exists pdjl_line on pdjl (pdbh, bgypbh)",
          "create table if not exists pdtz (pdbh varchar(20), bgypbh varchar(20), sl double precision, "
          "dj double precision, je double precision, primary key (pdbh, bgypbh))",
          "create index if not exists pdtz_movement on pdtz (bgypbh, pdbh, sl, je)"},
         {},
         addMovementCountsAndRight},
        // 10 → 11: the operation log. czrz: one row per change, numbered from 1, each with the hash of
        // its fields and of the entry before it; czrzt: the log's one head row, the last number and
        // hash, held by every append so that appends line up; czrzgd: the logs of restored backups,
        // kept beside the live one, each under the name of the restore that brought it (gdbh). The
        // new right qx32 goes to those who may set up operators.
        {10,
         {"create table if not exists czrz (xh integer primary key, sj timestamp, czybh varchar(4), gzz varchar(64), "
          "ml varchar(50), dz varchar(20), gjz varchar(100), zy text, qhash varchar(64), hash varchar(64))",
          "create index if not exists czrz_time on czrz (sj)",
          "create table if not exists czrzt (xh integer, hash varchar(64), bsm varchar(32))",
          "insert into czrzt (xh, hash) select 0, '0000000000000000000000000000000000000000000000000000000000000000' "
          "where not exists (select 1 from czrzt)",
          "create table if not exists czrzgd (gdbh varchar(40), xh integer, sj timestamp, czybh varchar(4), "
          "gzz varchar(64), ml varchar(50), dz varchar(20), gjz varchar(100), zy text, qhash varchar(64), "
          "hash varchar(64), primary key (gdbh, xh))"},
         {},
         addLogRight},
        // 11 → 12: the monthly totals of each item's movements (bgypyhz, yf 0: the whole year), kept
        // with every movement so that statements over whole months read them instead of the lines;
        // and the automatic backups' settings, one row: on or off (qy), the workstation that makes
        // them (zj, empty until one is chosen), the folder (wjj, empty: backups in the program's
        // home), how many are kept (bls), and when: at the end of the day's last use (tcbf) and/or
        // daily at a time (dsbf, dssj "HH:MM").
        {11,
         {"create table if not exists zdbf (qy char(1), zj varchar(64), wjj varchar(255), bls integer, tcbf char(1), "
          "dsbf char(1), dssj varchar(5))",
          "insert into zdbf (qy, zj, wjj, bls, tcbf, dsbf, dssj) select '1', '', '', 30, '1', '0', '12:00' "
          "where not exists (select 1 from zdbf)"},
         {},
         addMonthlyTotalsAndRight},
    };
    return chain;
}

int SchemaUpgrade::run(int version, const std::function<void(int)> &afterStep, Purpose purpose)
{
    Transaction tx(m_db);
    const int from = version;
    for (const Step &step : steps()) {
        if (step.from != version)
            continue;
        const QStringList &statements = m_db.isServer() && !step.serverStatements.isEmpty() ? step.serverStatements : step.statements;
        for (const QString &statement : statements)
            m_db.exec(Schema::forEngine(m_db, statement));
        if (step.thenRun)
            step.thenRun(m_db);
        if (step.from == Schema::lastPlainPasswordVersion) {
            hashPlainPasswords();
            Schema::runScript(m_db, QStringLiteral(":/core/indexes.sql"));
        }
        version = step.from + 1;
        if (afterStep)
            afterStep(version);
    }
    m_db.exec(QStringLiteral("update sysset set dbver = :dbver"), {{"dbver", version}});
    if (purpose == NewStore)
        OperationLog::append(m_db, {QStringLiteral("建立数据库"), QStringLiteral("新建"), {},
                                    QStringLiteral("建立数据库，版本 %1").arg(version)});
    // A backup's private copy brought up to date during a restore gets no entry: its log is kept
    // as the backup's own, and the restore's entry says what was done with it.
    else if (version != from && !m_db.config().foreign && m_db.hasTable(QStringLiteral("czrz")))
        OperationLog::append(m_db, {QStringLiteral("数据库升级"), QStringLiteral("升级"), {},
                                    QStringLiteral("数据库版本 %1 → %2").arg(from).arg(version)});
    tx.commit();
    return version;
}

void SchemaUpgrade::hashPlainPasswords()
{
    QList<std::pair<QString, QString>> plain;
    QSqlQuery q = m_db.exec(QStringLiteral("select czybh, kl from czyb where kl is not null"));
    while (q.next()) {
        const QString kl = q.value(1).toString();
        if (!Passwords::isHash(kl))
            plain.append({q.value(0).toString(), kl});
    }
    for (const auto &[code, kl] : plain)
        m_db.exec(QStringLiteral("update czyb set kl = :kl where czybh = :czybh"),
                  {{"kl", Passwords::hash(kl)}, {"czybh", code}});
}
