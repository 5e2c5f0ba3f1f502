#include "testsupport.h"
#include "schemadowngrade.h"
#include "core/appsettings.h"
#include "core/login.h"
#include "core/schema.h"
#include "core/schemaupgrade.h"
#include "core/startupchecks.h"
#include "reports/reportcatalogue.h"
#include <QCryptographicHash>
#include <QFile>
#include <QtTest>

using SchemaDowngrade::makeVersion;

namespace {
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
    void stockTakeRightGoesToThoseWhoSetUpOperators();
    void catalogueFileJoinsTheStoreOnce();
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
    QTest::newRow("8") << 8;
    QTest::newRow("9") << 9;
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
    QCOMPARE(SchemaUpgrade(db).run(version, [&](int) { ++steps; }), Schema::currentVersion);
    QCOMPARE(steps, Schema::currentVersion - version);
    QVERIFY(hasVersion4Schema(db));
    QCOMPARE(StartupChecks::read(db).dbver, Schema::currentVersion);
    QVERIFY(hasIndex(db, "bgypckzb_cksj"));
    QVERIFY(hasIndex(db, "bgypckmx_movement"));
    QVERIFY(hasIndex(db, "tpb_owner"));
    QVERIFY(db.hasColumn("tpb", "tpid"));
    QVERIFY(db.hasTable("djbhb"));
    QVERIFY(hasIndex(db, "bgypckzb_ckbh_lower"));
    QVERIFY(db.hasTable("report") && db.hasTable("report_offered"));
    for (const char *table : {"pdzb", "pdmx", "pdjl", "pdtz"})
        QVERIFY2(db.hasTable(table), table);
    QVERIFY(db.hasColumn("bgypkcb", "bdcs"));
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
    QVERIFY_THROWS_EXCEPTION(DbError, SchemaUpgrade(db).run(0, [&](int) { ++steps; }));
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

// The right to take stock arrives with the upgrade: whoever may set up operators gets it, everyone
// else has it taken away, whatever the unused flag held before.
void TestUpgrade::stockTakeRightGoesToThoseWhoSetUpOperators()
{
    TestHome home;
    Database &db = home.db();
    db.exec("insert into czyb (czybh, czyxm, qx23, qx31) values ('0002', 'clerk', '0', '0'), ('0003', 'admin', '1', '0')");
    makeVersion(db, 9);
    QCOMPARE(db.scalar("select count(*) from czyb where qx31 = '1'").toInt(), 3);
    QCOMPARE(SchemaUpgrade(db).run(9), Schema::currentVersion);
    QStringList rights;
    QSqlQuery q = db.exec("select czybh, qx31 from czyb order by czybh");
    while (q.next())
        rights << q.value(0).toString() + '=' + q.value(1).toString();
    QCOMPARE(rights, QStringList({"0001=1", "0002=0", "0003=1"}));
    // Run again over its own result (a file naming an older version than it holds), the step
    // leaves the rights as 操作员设置 set them since.
    db.exec("update czyb set qx31 = '1' where czybh = '0002'");
    db.exec("update sysset set dbver = 9");
    QCOMPARE(SchemaUpgrade(db).run(9), Schema::currentVersion);
    QCOMPARE(db.scalar("select qx31 from czyb where czybh = '0002'").toString(), QString("1"));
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

namespace {
QByteArray fileDigest(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

QByteArray definitionTitled(const QString &title)
{
    ReportDefinition d;
    d.title.append({ReportText{title, "center", 14, true, 1}});
    return d.toJson();
}
}

void TestUpgrade::catalogueFileJoinsTheStoreOnce()
{
    TestHome home;
    Database &db = home.db();
    makeVersion(db, 8);
    // The catalogue file an earlier version kept beside the data: its user edited 物料出库单, added
    // a report of his own (twice, by importing it twice), renamed 物料库存表, and deleted 物料标签
    // after it was offered; 设备标签 was never offered to it.
    const QString path = AppSettings::current().reportCatalogue();
    DataFile::createPrivate(path, "exists", [](Database &file) {
        file.exec("create table report (id integer primary key, bbm varchar(50), bbwj blob, bbsm varchar(50))");
        file.exec("create table offered (name varchar(50) primary key)");
        file.exec("insert into offered (name) values ('物料标签')");
        const QList<std::tuple<QString, QString, QByteArray>> entries = {
            {"物料出库单", "物料出库单", definitionTitled("[单位名称]领料单")},
            {"我的报表", "自己做的", definitionTitled("我的报表")},
            {"我的报表", "又导入一次", definitionTitled("第二份")},
            {"物料库存表旧", "物料库存表", definitionTitled("库存")}};
        for (const auto &[bbm, bbsm, bbwj] : entries)
            file.exec("insert into report (bbm, bbwj, bbsm) values (:bbm, :bbwj, :bbsm)",
                      {{"bbm", bbm}, {"bbwj", bbwj}, {"bbsm", bbsm}});
    });
    const QByteArray before = fileDigest(path);

    QCOMPARE(SchemaUpgrade(db).run(8, [&](int reached) { ReportCatalogue::onUpgradeStep(db, reached, path); }),
             Schema::currentVersion);
    ReportCatalogue catalogue(db);
    QCOMPARE(*catalogue.definition("物料出库单"), definitionTitled("[单位名称]领料单"));
    QCOMPARE(*catalogue.definition("我的报表"), definitionTitled("我的报表"));
    QVERIFY(catalogue.definition("物料库存表旧"));
    QVERIFY(!catalogue.definition("物料库存表"));  // renamed by its user
    QVERIFY(!catalogue.definition("物料入库单"));  // likewise: the file was made holding it
    QVERIFY(!catalogue.definition("物料标签"));
    // The file knew none of the defaults that came after it.
    const QStringList later{"设备标签", "库存盘点表", "盘点差异表", "操作日志表", "采购建议表", "部门领用统计表", "领用趋势表", "物料排行表", "库存金额表"};
    for (const QString &name : later)
        QVERIFY2(catalogue.definition(name), qPrintable(name));
    QCOMPARE(catalogue.list().size(), 3 + later.size());
    QCOMPARE(fileDigest(path), before);  // read only, left in place

    // Once in: a later start leaves the store as its users keep it.
    db.exec("delete from report where bbm = :bbm", {{"bbm", "我的报表"}});
    QCOMPARE(SchemaUpgrade(db).run(Schema::currentVersion, [&](int reached) {
                 ReportCatalogue::onUpgradeStep(db, reached, path);
             }),
             Schema::currentVersion);
    QCOMPARE(catalogue.addMissingDefaults(), 0);
    QVERIFY(!catalogue.definition("我的报表"));

    // A file that is no catalogue brings nothing and stops nothing: the store gets the program's
    // own definitions.
    TestHome other;
    makeVersion(other.db(), 8);
    QFile::remove(path);
    QFile garbage(path);
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a catalogue");
    garbage.close();
    QCOMPARE(SchemaUpgrade(other.db()).run(8, [&](int reached) {
                 ReportCatalogue::onUpgradeStep(other.db(), reached, path);
             }),
             Schema::currentVersion);
    QCOMPARE(ReportCatalogue(other.db()).list().size(), DefaultReports::all().size());
    QCOMPARE(fileDigest(path), QCryptographicHash::hash("not a catalogue", QCryptographicHash::Sha256));
}

QTEST_GUILESS_MAIN(TestUpgrade)
#include "test_upgrade.moc"
