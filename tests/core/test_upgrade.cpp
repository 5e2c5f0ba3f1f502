#include "testsupport.h"
#include "core/login.h"
#include "core/schema.h"
#include "core/schemaupgrade.h"
#include "core/startupchecks.h"
#include <QtTest>

namespace {
// Turns a new store back into one of an older schema version, undoing each step of the chain.
void makeVersion(Database &db, int version)
{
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

bool hasIndex(Database &db, const QString &name)
{
    return db.hasRow(db.isServer() ? "select 1 from pg_indexes where indexname = :name"
                                   : "select 1 from sqlite_master where type = 'index' and name = :name",
                     {{"name", name}});
}

bool hasVersion4Schema(Database &db)
{
    return db.hasColumn("bgypb", "dj") && db.hasColumn("bgypkcb", "dj") && db.hasColumn("bgypkcb", "je")
        && db.hasColumn("zcb", "cfwz") && db.hasTable("tpb") && db.hasTable("publxb") && db.hasColumn("zcb", "gzdw");
}
}

class TestUpgrade : public QObject {
    Q_OBJECT
private slots:
    void chainFromOlderVersions_data();
    void chainFromOlderVersions();
    void failingStepChangesNothingAndCanBeRunAgain();
    void picturesGetKeysInTheirOrder();
    void issuedNumbersComeFromTheStoredDocuments();
    void systemRowChecks();
};

void TestUpgrade::chainFromOlderVersions_data()
{
    QTest::addColumn<int>("version");
    QTest::newRow("0") << 0;
    QTest::newRow("2") << 2;
    QTest::newRow("3") << 3;
    QTest::newRow("4") << 4;
    QTest::newRow("6") << 6;
    QTest::newRow("7") << 7;
}

void TestUpgrade::chainFromOlderVersions()
{
    QFETCH(int, version);
    TestHome home;
    Database &db = home.db();
    makeVersion(db, version);
    QCOMPARE(hasVersion4Schema(db), version >= 4);
    QCOMPARE(StartupChecks::read(db).dbver, version);

    int steps = 0;
    QCOMPARE(SchemaUpgrade(db).run(version, [&] { ++steps; }), Schema::currentVersion);
    QCOMPARE(steps, Schema::currentVersion - version);
    QVERIFY(hasVersion4Schema(db));
    QCOMPARE(StartupChecks::read(db).dbver, Schema::currentVersion);
    QVERIFY(hasIndex(db, "bgypckzb_cksj"));
    QVERIFY(hasIndex(db, "bgypckmx_movement"));
    QVERIFY(hasIndex(db, "tpb_owner"));
    QVERIFY(db.hasColumn("tpb", "tpid"));
    QVERIFY(db.hasTable("djbhb"));
    QVERIFY(hasIndex(db, "bgypckzb_ckbh_lower"));
    // The plain password became a hash and still logs in.
    QVERIFY(db.scalar("select kl from czyb").toString().startsWith("$argon2"));
    QVERIFY(Login::check(db, "0001", "8530").has_value());
}

void TestUpgrade::failingStepChangesNothingAndCanBeRunAgain()
{
    TestHome home;
    Database &db = home.db();
    makeVersion(db, 0);
    db.exec("create table publxb (x integer)");  // the step from 3 will fail on it

    int steps = 0;
    QVERIFY_THROWS_EXCEPTION(DbError, SchemaUpgrade(db).run(0, [&] { ++steps; }));
    QCOMPARE(steps, 3);
    QCOMPARE(StartupChecks::read(db).dbver, 0);
    QVERIFY(!db.hasColumn("bgypb", "dj"));   // earlier steps rolled back with it
    QVERIFY(!db.hasTable("tpb"));
    QCOMPARE(db.scalar("select kl from czyb").toString(), QString("8530"));

    db.exec("drop table publxb");
    QCOMPARE(SchemaUpgrade(db).run(0), Schema::currentVersion);
    QVERIFY(hasVersion4Schema(db));
}

void TestUpgrade::picturesGetKeysInTheirOrder()
{
    TestHome home;
    Database &db = home.db();
    makeVersion(db, 6);
    const auto addPicture = [&](const QString &name) {
        db.exec("insert into tpb (lsh, lsh1, tpmc, tp, lx) values (0, '0001', :name, :tp, 'ZC')",
                {{"name", name}, {"tp", QByteArray("\xff\xd8", 2)}});
    };
    for (const char *name : {"second", "first", "third"})
        addPicture(name);
    QCOMPARE(SchemaUpgrade(db).run(6), Schema::currentVersion);

    const auto names = [&] {
        QStringList list;
        QSqlQuery q = db.exec("select tpmc from tpb order by tpid");
        while (q.next())
            list << q.value(0).toString();
        return list;
    };
    QCOMPARE(names(), QStringList({"second", "first", "third"}));
    // A picture added afterwards numbers itself after the others.
    addPicture("fourth");
    QCOMPARE(names(), QStringList({"second", "first", "third", "fourth"}));
    QCOMPARE(db.scalar("select count(distinct tpid) from tpb").toInt(), 4);
    QCOMPARE(db.scalar("select tp from tpb where tpmc = 'fourth'").toByteArray(), QByteArray("\xff\xd8", 2));
}

// A store of version 7 kept no record of the numbers issued: the upgrade takes the largest stored
// sequence per kind and date, so numbers of documents deleted after the upgrade stay taken.
void TestUpgrade::issuedNumbersComeFromTheStoredDocuments()
{
    TestHome home;
    Database &db = home.db();
    makeVersion(db, 7);
    const QDate day(2024, 3, 15);
    const auto store = [&](const QString &table, const QString &numberColumn, const QString &dateColumn,
                           const QString &number, const QDate &date) {
        db.exec(QString("insert into %1 (%2, %3) values (:n, :d)").arg(table, numberColumn, dateColumn), {{"n", number}, {"d", date}});
    };
    store("bgyprkzb", "rkbh", "rksj", "I20240315000", day);
    store("bgyprkzb", "rkbh", "rksj", "I20240315BJ007", day);
    store("bgyprkzb", "rkbh", "rksj", "I2024031500X", day);  // typed in by hand long ago: no sequence
    store("bgyprkzb", "rkbh", "rksj", "I20240316002", day.addDays(1));
    store("bgypckzb", "ckbh", "cksj", "C20240315003", day);
    store("ckthzb", "thdbh", "thsj", "O20240315001", day);
    store("ckthzb", "thdbh", "thsj", "O20240316000", day.addDays(1));
    QCOMPARE(SchemaUpgrade(db).run(7), Schema::currentVersion);

    QStringList recorded;
    QSqlQuery q = db.exec("select djlx, rq, zdlsh from djbhb order by djlx, rq");
    while (q.next())
        recorded << QString("%1 %2 %3").arg(q.value(0).toString().trimmed(), q.value(1).toDate().toString(Qt::ISODate),
                                            q.value(2).toString());
    QCOMPARE(recorded, QStringList({"C 2024-03-15 3", "I 2024-03-15 7", "I 2024-03-16 2", "O 2024-03-15 1",
                                    "O 2024-03-16 0"}));
    // The key holds one record per kind and date.
    QVERIFY_THROWS_EXCEPTION(DbError, db.exec("insert into djbhb (djlx, rq, zdlsh) values ('I', :d, 9)", {{"d", day}}));
}

void TestUpgrade::systemRowChecks()
{
    TestHome home;
    Database &db = home.db();
    StartupChecks::SystemRow row = StartupChecks::read(db);
    QCOMPARE(row.status, StartupChecks::SystemRow::Ok);
    QCOMPARE(row.db, home.config().kind);

    db.exec("update sysset set bbh = 2");
    QCOMPARE(StartupChecks::read(db).status, StartupChecks::SystemRow::ProgramTooOld);

    db.exec("update sysset set bbh = 1");
    db.exec("alter table sysset drop column dbver");
    QCOMPARE(StartupChecks::read(db).status, StartupChecks::SystemRow::NoSchemaVersion);
}

QTEST_GUILESS_MAIN(TestUpgrade)
#include "test_upgrade.moc"
