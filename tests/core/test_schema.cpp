/*
 * Checks what a new store holds and how its supporting pieces behave: every expected table and
 * column, the seeded system, counter, operator and lockable-field rows, and a key that refuses
 * duplicates. It also checks the file store's private mode and refusal to overwrite, and a server
 * store's refusal to build inside a database that already has tables. Further slots check that a
 * failed transaction takes its counter step back, that an unbound placeholder throws, GBK byte
 * widths, and the title prefix round trip. Each slot that touches the store builds its own
 * TestHome, so no state passes between slots.
 */
#include "testsupport.h"
#include "core/counters.h"
#include "core/gbk.h"
#include "core/passwords.h"
#include "core/schema.h"
#include "core/titleprefix.h"
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QScopeGuard>
#include <QtTest>

class TestSchema : public QObject {
    Q_OBJECT
private slots:
    void everyTableHasItsColumns();
    void initialRows();
    void dataFileIsPrivateAndNeverOverwritten();
    void serverDatabaseWithTablesIsRefused();
    void failedSaveGivesItsCounterNumberBack();
    void unboundPlaceholderIsAnError();
    void gbkWidths_data();
    void gbkWidths();
    void titlePrefixDecodes();
};

void TestSchema::everyTableHasItsColumns()
{
    TestHome home;
    // An empty column list, as for tmp, checks only that the table exists. The hash has no fixed
    // order, so each failure names its table or table.column.
    const QHash<QString, QStringList> tables = {
        {"sysset", {"bbh", "dbver", "db"}},
        {"lshb", {"zclsh", "rylsh", "mxlblsh", "mxlbxmlsh"}},
        {"tmp", {}},
        {"czyb", {"czybh", "czyxm", "kl", "qx1", "qx30", "qx36", "ssdw", "tybz", "bjta"}},
        {"byxxgb", {"czybh", "xmbh"}},
        {"xgxmb", {"xmbh", "xmmc", "xm"}},
        {"sydwb", {"sydwbh", "sydwmc", "sydwjc"}},
        {"sybmb", {"sybmbh", "sybmmc", "sydwbh", "zt"}},
        {"syrb", {"syrbh", "syrmc", "sybmbh", "sydwbh", "zt"}},
        {"zclbb", {"lbbh", "lbmc", "zt"}},
        {"mxlbb", {"mxlbbh", "mxlbmc", "lbbh", "zt"}},
        {"mxlbxmb", {"lbxmbh", "lbxmmc", "mxlbbh", "txsm", "zdbz", "zt"}},
        {"jldwb", {"jldwbh", "jldwmc", "sydwbh", "zt"}},
        {"zczkb", {"zczkbh", "zczkmc"}},
        {"zcb", {"zcbh", "zcmc", "zcgg", "zclbbh", "mxlbbh", "jldwbh", "sl", "gjrq", "synx", "sydwbh", "sybmbh",
                 "syrbh", "zclxbh", "czybh", "yz", "jz", "cwbh", "zczkbh", "xtsj", "xgsj", "cfwz", "gzdw", "wxdw"}},
        {"zksmb", {"zcbh", "zksm"}},
        {"mxlbxmzb", {"zcbh", "lbxmbh", "lbxmz"}},
        {"tpb", {"lsh", "lsh1", "tpmc", "tp", "lx"}},
        {"publxb", {"lxbh", "lxmc", "sslx", "zt"}},
        {"bgyplbb", {"bgyplbbh", "bgyplbmc", "sydwbh", "zt"}},
        {"bgjldwb", {"jldwbh", "jldwmc", "sydwbh", "zt"}},
        {"gysb", {"gysbh", "gysmc", "dz", "fzr", "dh", "cz", "sj", "sm", "bz", "sydwbh", "zt"}},
        {"bgypb", {"bgypbh", "bgypmc", "bgypgg", "jldwbh", "kcsx", "kcxx", "cskc", "bgyplbbh", "sydwbh", "zt", "txm",
                   "zjm", "dj"}},
        {"bgypkcb", {"bgypbh", "kcsl", "sydwbh", "dj", "je"}},
        {"bgyprkzb", {"rkbh", "gysbh", "rksj", "fpbh", "bz", "sydwbh", "czybh"}},
        {"bgyprkmx", {"rkbh", "bgypbh", "sl", "dj", "je", "rksl", "thsl"}},
        {"bgypckzb", {"ckbh", "cksj", "sydwbh", "sybmbh", "lyrbh", "syrbh", "czybh", "bz", "scdbh", "sy"}},
        {"bgypckmx", {"ckbh", "bgypbh", "sl", "dj", "je", "lysl", "thsl"}},
        {"ckthzb", {"thdbh", "ckbh", "thsj", "thyy", "sydwbh", "czybh", "bz", "zt"}},
        {"ckthmx", {"thdbh", "bgypbh", "sl", "dj", "je", "lysl", "thsl"}},
        {"djbhb", {"djlx", "rq", "zdlsh"}},
    };
    for (auto it = tables.begin(); it != tables.end(); ++it) {
        QVERIFY2(home.db().hasTable(it.key()), qPrintable(it.key()));
        for (const QString &column : it.value())
            QVERIFY2(home.db().hasColumn(it.key(), column), qPrintable(it.key() + "." + column));
    }
    // Keys hold: a second department with the same code is refused.
    home.db().exec("insert into sybmb (sybmbh, sybmmc) values ('01', 'a')");
    // QFAIL is reached only if the second insert returns. Checking isUniqueViolation keeps an
    // unrelated DbError, such as a bad column, from passing as a key violation.
    try {
        home.db().exec("insert into sybmb (sybmbh, sybmmc) values ('01', 'b')");
        QFAIL("duplicate key accepted");
    } catch (const DbError &e) {
        QVERIFY(e.isUniqueViolation());
    }
}

void TestSchema::initialRows()
{
    TestHome home;
    Database &db = home.db();
    // sysset must hold exactly one row; the final next() returning false proves there is no second
    // row.
    QSqlQuery q = db.exec("select bbh, dbver, db from sysset");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 1);
    QCOMPARE(q.value(1).toInt(), Schema::currentVersion);
    QCOMPARE(q.value(2).toString(), home.config().kind);  // the engine the store was made on
    QVERIFY(!q.next());
    // lshb and tmp are each seeded with one row, while djbhb starts empty.
    QCOMPARE(db.scalar("select count(*) from lshb").toInt(), 1);
    QCOMPARE(db.scalar("select count(*) from tmp").toInt(), 1);
    QCOMPARE(db.scalar("select count(*) from djbhb").toInt(), 0);  // no number issued yet

    q = db.exec("select * from czyb");
    QVERIFY(q.next());
    QCOMPARE(q.value("czybh").toString(), QString("0001"));
    QCOMPARE(q.value("tybz").toString(), QString("0"));
    // Only rights qx1 to qx30 are checked here; qx31 and above are not.
    for (int i = 1; i <= 30; ++i)
        QCOMPARE(q.value(QString("qx%1").arg(i)).toString(), QString("1"));
    // The stored kl must differ from the plain text 8530 yet verify against it, so the seeded
    // password is kept in a form Passwords::verify accepts.
    const QString kl = q.value("kl").toString();
    QVERIFY(kl != "8530");
    QVERIFY(Passwords::verify(kl, "8530"));
    QVERIFY(!q.next());

    QStringList lockable;
    // Ordering by xmbh gives the xm list a fixed order to compare. Every row must also have a code
    // of at most four characters and a non-empty name.
    q = db.exec("select xm, xmbh, xmmc from xgxmb order by xmbh");
    while (q.next()) {
        lockable << q.value(0).toString();
        QVERIFY(q.value(1).toString().size() <= 4);
        QVERIFY(!q.value(2).toString().isEmpty());
    }
    QCOMPARE(lockable, QStringList({"Edit2", "Edit3", "lb1", "mxlb1", "jldw1", "Edit4", "Edit5", "Edit6",
                                    "DateTimePicker1", "Edit7", "bm1", "syr1", "Edit8", "ComboBox1", "ComboBox2",
                                    "ComboBox3", "dqzk1", "Memo2"}));
}

void TestSchema::dataFileIsPrivateAndNeverOverwritten()
{
    TestHome home;
    // File mode and overwrite checks only mean something for a file store.
    if (home.server())
        QSKIP("a server database has no file of its own; serverDatabaseWithTablesIsRefused is its counterpart");
    const QFileDevice::Permissions mode = QFile::permissions(home.dataFile());
    QVERIFY(mode.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QCOMPARE(int(mode & 0x00FF), 0);  // nothing for group and others
    const qint64 size = QFileInfo(home.dataFile()).size();
    // Creating over the existing file must throw and leave its size unchanged. The operator count
    // shows the store still reads as before.
    QVERIFY_THROWS_EXCEPTION(DbError, DataFile::create(home.dataFile(), "x"));
    QCOMPARE(QFileInfo(home.dataFile()).size(), size);
    QCOMPARE(home.db().scalar("select count(*) from czyb").toInt(), 1);

    // What an interrupted creation left behind is no obstacle, and is gone afterwards.
    const QString other = home.path() + "/other/karv.db";
    QDir().mkpath(home.path() + "/other");
    QFile leftover(other + ".new");
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.write("half a file");
    leftover.close();
    DataFile::create(other, "x");
    QVERIFY(!QFile::exists(other + ".new"));
    QVERIFY(QFileInfo(other).size() > 0);
}

void TestSchema::serverDatabaseWithTablesIsRefused()
{
    if (!TestEngine::server())
        QSKIP("only a server database is created inside something that exists already");
    TestHome home;
    const int operators = home.db().scalar("select count(*) from czyb").toInt();
    const QString expected = QString("数据库中已有数据表，不能在其中建立新的数据库。");
    // A complete store of ours, and a foreign database with a single table of its own.
    try {
        // Creating on the test's own, already populated database must throw. The unchanged
        // operator count and password afterwards show that nothing was rewritten.
        ServerDatabase::create(home.config(), "x");
        QFAIL("a database with our tables was created again");
    } catch (const DbError &e) {
        QCOMPARE(e.message(), expected);
    }
    QCOMPARE(home.db().scalar("select count(*) from czyb").toInt(), operators);
    QVERIFY(Passwords::verify(home.db().scalar("select kl from czyb").toString(), "8530"));

    const DatabaseConfig foreign = TestEngine::newServerDatabase();
    // The guard drops the scratch database however the test ends, including a failed check that
    // returns early.
    const auto dropForeign = qScopeGuard([&] { TestEngine::dropServerDatabase(foreign); });
    {
        // Each block opens and closes its own connection, so no session is held open while create
        // runs.
        Database db;
        db.open(foreign);
        db.exec("create table notes (note varchar(20))");
        db.exec("insert into notes (note) values ('keep')");
    }
    // A database holding only one foreign table is refused too. The check below proves create
    // added none of its tables before refusing.
    QVERIFY_THROWS_EXCEPTION(DbError, ServerDatabase::create(foreign, "x"));
    {
        Database db;
        db.open(foreign);
        QCOMPARE(db.handle().tables(), QStringList{"notes"});  // nothing of ours was added
        QCOMPARE(db.scalar("select note from notes").toString(), QString("keep"));
    }
}

void TestSchema::failedSaveGivesItsCounterNumberBack()
{
    TestHome home;
    Database &db = home.db();
    Counters counters(db);
    // The predicate answers true for any number it is given.
    const auto everyCodeTaken = [](int) { return true; };
    try {
        // The duplicate syrbh '0001' makes the second insert throw before commit, so tx ends
        // uncommitted. The empty catch lets the checks below run and see the counter step and the
        // first insert both undone.
        Transaction tx(db);
        counters.take(Counter::rylsh, everyCodeTaken);
        db.exec("insert into syrb (syrbh, syrmc) values ('0001', 'a')");
        db.exec("insert into syrb (syrbh, syrmc) values ('0001', 'b')");
        tx.commit();
    } catch (const DbError &) {
    }
    // The whole save rolled back, including the counter, so no number is wasted.
    QCOMPARE(db.scalar("select rylsh from lshb").toInt(), 1);
    QCOMPARE(db.scalar("select count(*) from syrb").toInt(), 0);
}

void TestSchema::unboundPlaceholderIsAnError()
{
    TestHome home;
    // A placeholder with no bound value must throw rather than run with a null.
    QVERIFY_THROWS_EXCEPTION(DbError, home.db().exec("select * from czyb where czybh = :code"));
    // A colon inside quoted text is no placeholder.
    QCOMPARE(home.db().scalar("select ':x' from tmp").toString(), QString(":x"));
}

void TestSchema::gbkWidths_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bytes");
    // In GBK an ASCII character takes one byte and a Chinese or full-width character two. For
    // example, "（A4）" is 2+1+1+2 = 6 bytes.
    QTest::newRow("ascii") << "A4 paper" << 8;
    QTest::newRow("chinese") << "打印纸" << 6;
    QTest::newRow("mixed") << "打印纸A4" << 8;
    QTest::newRow("full-width") << "（A4）" << 6;
    QTest::newRow("empty") << "" << 0;
}

void TestSchema::gbkWidths()
{
    QFETCH(QString, text);
    QFETCH(int, bytes);
    QCOMPARE(Gbk::byteLength(text), bytes);
    QCOMPARE(Gbk::encode(text).size(), bytes);
    // Truncating to one byte less than the full width must drop at least one character. For an
    // empty text the limit would be -1, so the bytes == 0 case passes on its own.
    QCOMPARE(Gbk::truncated(text, bytes - 1).size() < text.size() || bytes == 0, true);
}

void TestSchema::titlePrefixDecodes()
{
    // With no arguments, decode yields the fixed prefix compared here.
    QCOMPARE(TitlePrefix::decode(), QString("库房管理"));
    // With any key, scramble must change the bytes, and unscramble with the same key must restore
    // them exactly.
    const TitlePrefix::Key key{0x1234, 0x0101, 0x0007};
    const QByteArray plain = Gbk::encode("测试单位");
    const QByteArray stored = TitlePrefix::scramble(plain, key);
    QVERIFY(stored != plain);
    QCOMPARE(TitlePrefix::unscramble(stored, key), plain);
}

QTEST_GUILESS_MAIN(TestSchema)
#include "test_schema.moc"
