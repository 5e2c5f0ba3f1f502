#include "testsupport.h"
#include "core/login.h"
#include "core/schema.h"
#include "core/schemaupgrade.h"
#include "core/startupchecks.h"
#include <QtTest>

namespace {
// Turns a new data file back into one of an older schema version, undoing each step of the chain.
void makeVersion(Database &db, int version)
{
    for (const char *index : {"bgyprkzb_rksj", "bgypckzb_cksj", "ckthzb_thsj", "ckthzb_ckbh", "bgyprkmx_bgypbh",
                              "bgypckmx_bgypbh", "ckthmx_bgypbh", "bgypb_bgyplbbh", "syrb_sybmbh", "mxlbb_lbbh",
                              "mxlbxmb_mxlbbh", "zcb_cwbh", "zksmb_zcbh", "tpb_owner", "byxxgb_czybh",
                              "bgyprkmx_movement", "bgypckmx_movement", "bgyprkzb_movement", "bgypckzb_movement"})
        db.exec(QString("drop index %1").arg(index));
    db.exec("update czyb set kl = '8530'");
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
    void systemRowChecks();
};

void TestUpgrade::chainFromOlderVersions_data()
{
    QTest::addColumn<int>("version");
    QTest::newRow("0") << 0;
    QTest::newRow("2") << 2;
    QTest::newRow("3") << 3;
    QTest::newRow("4") << 4;
}

void TestUpgrade::chainFromOlderVersions()
{
    QFETCH(int, version);
    TestHome home;
    Database &db = home.db();
    makeVersion(db, version);
    QCOMPARE(hasVersion4Schema(db), version == 4);
    QCOMPARE(StartupChecks::read(db).dbver, version);

    int steps = 0;
    QCOMPARE(SchemaUpgrade(db).run(version, [&] { ++steps; }), Schema::currentVersion);
    QCOMPARE(steps, Schema::currentVersion - version);
    QVERIFY(hasVersion4Schema(db));
    QCOMPARE(StartupChecks::read(db).dbver, Schema::currentVersion);
    QVERIFY(db.hasRow("select 1 from sqlite_master where type = 'index' and name = 'bgypckzb_cksj'"));
    QVERIFY(db.hasRow("select 1 from sqlite_master where type = 'index' and name = 'bgypckmx_movement'"));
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

void TestUpgrade::systemRowChecks()
{
    TestHome home;
    Database &db = home.db();
    StartupChecks::SystemRow row = StartupChecks::read(db);
    QCOMPARE(row.status, StartupChecks::SystemRow::Ok);
    QCOMPARE(row.db, QString("sqlite"));

    db.exec("update sysset set bbh = 2");
    QCOMPARE(StartupChecks::read(db).status, StartupChecks::SystemRow::ProgramTooOld);

    db.exec("update sysset set bbh = 1");
    db.exec("alter table sysset drop column dbver");
    QCOMPARE(StartupChecks::read(db).status, StartupChecks::SystemRow::NoSchemaVersion);
}

QTEST_GUILESS_MAIN(TestUpgrade)
#include "test_upgrade.moc"
