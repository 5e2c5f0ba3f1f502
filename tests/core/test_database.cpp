#include "testsupport.h"
#include "core/counters.h"
#include <QThread>
#include <QtTest>
#include <atomic>

class TestDatabase : public QObject {
    Q_OBJECT
private slots:
    void innerGuardLeftUncommittedDoomsTheWhole();
    void committedInnerGuardsJoinTheOuter();
    void fileRunsInWalWithFullSync();
    void readThenWriteWaitsForAnotherWriter();
    void changeRowReportsARowDeletedMeanwhile();
    void preparedStatementRunsAgainWithNewValues();
    void countersStartAgainAfter9999_data();
    void countersStartAgainAfter9999();
};

void TestDatabase::innerGuardLeftUncommittedDoomsTheWhole()
{
    TestHome home;
    Database &db = home.db();
    Transaction outer(db);
    db.exec("insert into sybmb (sybmbh, sybmmc) values ('B1', 'outer')");
    try {
        Transaction inner(db);
        db.exec("insert into sybmb (sybmbh, sybmmc) values ('B2', 'inner')");
        db.exec("insert into sybmb (sybmbh, sybmmc) values ('B2', 'again')");  // the key refuses it
        inner.commit();
    } catch (const DbError &) {
        // a caller that swallows the failure must not get the other half stored
    }
    QVERIFY_THROWS_EXCEPTION(DbError, outer.commit());
    QCOMPARE(db.scalar("select count(*) from sybmb").toInt(), 0);
    // The connection is usable again afterwards.
    Transaction next(db);
    db.exec("insert into sybmb (sybmbh, sybmmc) values ('B3', 'next')");
    next.commit();
    QCOMPARE(db.scalar("select count(*) from sybmb").toInt(), 1);
}

void TestDatabase::committedInnerGuardsJoinTheOuter()
{
    TestHome home;
    Database &db = home.db();
    {
        Transaction outer(db);
        {
            Transaction inner(db);
            db.exec("insert into sybmb (sybmbh, sybmmc) values ('B1', 'a')");
            inner.commit();
        }
        // Still inside the outer transaction: leaving it uncommitted drops the inner row too.
    }
    QCOMPARE(db.scalar("select count(*) from sybmb").toInt(), 0);
}

void TestDatabase::fileRunsInWalWithFullSync()
{
    TestHome home;
    QCOMPARE(home.db().scalar("pragma journal_mode").toString(), QString("wal"));
    QCOMPARE(home.db().scalar("pragma synchronous").toInt(), 2);  // FULL

    // Merely opening a file (foreign, empty or too new, before the checks) leaves its journal alone.
    const QString foreign = home.path() + "/foreign.db";
    {
        Database other;
        DatabaseConfig config;
        config.file = foreign;
        other.open(config);
        other.exec("create table t (a)");
        QCOMPARE(other.scalar("pragma journal_mode").toString(), QString("delete"));
    }
}

// One connection holds the write lock while another reads and then writes. The second one must
// wait for the first to finish instead of failing with "database is locked".
void TestDatabase::readThenWriteWaitsForAnotherWriter()
{
    TestHome home;
    Database &db = home.db();
    std::atomic<bool> secondStarted = false;
    QString secondError;
    int secondSaw = -1;

    Transaction first(db);
    db.exec("insert into sybmb (sybmbh, sybmmc) values ('A1', 'first')");

    QThread *second = QThread::create([&] {
        Database other;
        DatabaseConfig config;
        config.file = home.dataFile();
        try {
            other.open(config);
            secondStarted = true;
            Transaction tx(other);
            secondSaw = other.scalar("select count(*) from sybmb").toInt();
            other.exec("insert into sybmb (sybmbh, sybmmc) values (:code, 'second')",
                       {{"code", QString("A%1").arg(secondSaw + 2)}});
            tx.commit();
        } catch (const DbError &e) {
            secondError = e.message();
        }
    });
    second->start();
    QTRY_VERIFY(secondStarted);
    QThread::msleep(300);  // the second connection is now waiting for the lock
    first.commit();
    QVERIFY(second->wait(10000));
    delete second;

    QCOMPARE(secondError, QString());
    QCOMPARE(secondSaw, 1);  // it read after the first save was committed
    QCOMPARE(db.scalar("select count(*) from sybmb").toInt(), 2);
}

void TestDatabase::changeRowReportsARowDeletedMeanwhile()
{
    TestHome home;
    Database &db = home.db();
    db.exec("insert into sybmb (sybmbh, sybmmc) values ('B1', 'a')");
    db.changeRow("update sybmb set sybmmc = 'b' where sybmbh = 'B1'");
    QCOMPARE(db.change("delete from sybmb where sybmbh = 'B1'"), 1);
    try {
        db.changeRow("update sybmb set sybmmc = 'c' where sybmbh = 'B1'");
        QFAIL("no error for a missing row");
    } catch (const RecordGone &e) {
        QCOMPARE(e.message(), QString("该记录已不存在，请重新查询。"));
    }
}

void TestDatabase::preparedStatementRunsAgainWithNewValues()
{
    TestHome home;
    Database &db = home.db();
    PreparedStatement insert(db, "insert into sybmb (sybmbh, sybmmc) values (:b, :m)");
    for (const char *code : {"B1", "B2", "B3"})
        insert.exec({{"b", code}, {"m", QString("部门") + code}});
    // A select read only in part starts from its first row when run again.
    PreparedStatement names(db, "select sybmmc from sybmb where sybmbh >= :b order by sybmbh");
    QCOMPARE(names.scalar({{"b", "B2"}}).toString(), QString("部门B2"));
    QCOMPARE(names.scalar({{"b", "B1"}}).toString(), QString("部门B1"));
    QVERIFY(!names.hasRow({{"b", "B4"}}));
    PreparedStatement rename(db, "update sybmb set sybmmc = :m where sybmbh = :b");
    rename.changeRow({{"b", "B1"}, {"m", "x"}});
    QVERIFY_THROWS_EXCEPTION(RecordGone, rename.changeRow({{"b", "B9"}, {"m", "x"}}));
    QVERIFY_THROWS_EXCEPTION(DbError, insert.exec({{"b", "B4"}}));  // :m without a value
    QVERIFY_THROWS_EXCEPTION(DbError, insert.exec({{"b", "B1"}, {"m", "again"}}));  // key taken
    QCOMPARE(db.scalar("select count(*) from sybmb").toInt(), 3);
}

void TestDatabase::countersStartAgainAfter9999_data()
{
    QTest::addColumn<int>("counterValue");
    QTest::addColumn<QList<int>>("taken");
    QTest::addColumn<int>("expected");  // 0: exhausted
    QTest::addColumn<int>("counterAfter");
    QTest::newRow("below the end: taken codes are the caller's to catch") << 7 << QList<int>{7} << 7 << 8;
    QTest::newRow("the last number") << 9999 << QList<int>{} << 9999 << 10000;
    QTest::newRow("passed the end: first free number") << 10000 << QList<int>{1, 2, 4} << 3 << 10003;
    QTest::newRow("after the wrap: goes on from the last one, skipping") << 10003 << QList<int>{1, 2, 3, 4, 5} << 6 << 10006;
    QTest::newRow("after the wrap: round past 9999 again") << 19998 << QList<int>{9999, 1} << 2 << 10002;
    QTest::newRow("every code taken") << 10000 << QList<int>{-1} << 0 << 10001;
}

void TestDatabase::countersStartAgainAfter9999()
{
    QFETCH(int, counterValue);
    QFETCH(QList<int>, taken);
    QFETCH(int, expected);
    QFETCH(int, counterAfter);
    TestHome home;
    Database &db = home.db();
    db.exec("update lshb set zclsh = :n", {{"n", counterValue}});
    const auto isTaken = [&](int m) { return taken.contains(-1) || taken.contains(m); };
    Transaction tx(db);
    const int n = Counters(db).take(Counter::zclsh, isTaken);
    tx.commit();
    QCOMPARE(n, expected);
    QCOMPARE(Counters::isExhausted(n), expected == 0);
    QCOMPARE(db.scalar("select zclsh from lshb").toInt(), counterAfter);
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "test_database.moc"
