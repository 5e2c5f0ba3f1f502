#include "testsupport.h"
#include "waiting.h"
#include "core/counters.h"
#include "core/writerqueue.h"
#include <QProcess>
#include <QScopeGuard>
#include <QThread>
#include <array>
#include <atomic>
#include <QtTest>

class TestDatabase : public QObject {
    Q_OBJECT
private slots:
    void nestedTransactions_data();
    void nestedTransactions();
    void fileRunsInWalWithFullSync();
    void readThenWriteWaitsForAnotherWriter();
    void secondCounterTakerWaitsForTheFirst();
    void writersTakeTheirTurnsInArrivalOrder();
    void aKilledWriterDoesNotHoldUpTheNext();
    void aWriterThatGaveUpLeavesTheOthersQueued();
    void textOrderIsByteOrder();
    void likeMatchesAlikeOnBothEngines_data();
    void likeMatchesAlikeOnBothEngines();
    void changeRowReportsARowDeletedMeanwhile();
    void preparedStatementRunsAgainWithNewValues();
    void countersStartAgainAfter9999_data();
    void countersStartAgainAfter9999();
    void foreignFileRunsNothingOfItsOwn();
    void workLimitStopsAStatementThatWouldNotEnd();
};

namespace {
QStringList departments(Database &db)
{
    QStringList rows;
    QSqlQuery q = db.exec("select sybmbh, sybmmc from sybmb order by sybmbh");
    while (q.next())
        rows << q.value(0).toString() + '|' + q.value(1).toString();
    return rows;
}
}

// A guard inside another joins its transaction: only the outermost one commits, and an inner one
// that ends without its commit (after a failure its caller swallowed, or without any) dooms the
// whole, so no half of it is ever stored. The connection is usable again afterwards.
void TestDatabase::nestedTransactions_data()
{
    QTest::addColumn<QString>("inner");       // "committed", "failed" (its key refuses a row) or "left"
    QTest::addColumn<bool>("outerCommits");   // else the outer guard ends without its commit
    QTest::addColumn<QStringList>("stored");  // the departments afterwards
    QTest::newRow("both committed") << "committed" << true << QStringList{"B1|outer", "B2|O'Brien 100%"};
    QTest::newRow("inner committed, outer left") << "committed" << false << QStringList{};
    QTest::newRow("inner failed, its caller goes on") << "failed" << true << QStringList{};
    QTest::newRow("inner left, outer committed") << "left" << true << QStringList{};
}

void TestDatabase::nestedTransactions()
{
    QFETCH(QString, inner);
    QFETCH(bool, outerCommits);
    QFETCH(QStringList, stored);
    TestHome home;
    Database &db = home.db();
    {
        Transaction outer(db);
        db.exec("insert into sybmb (sybmbh, sybmmc) values ('B1', 'outer')");
        try {
            Transaction guard(db);
            db.exec("insert into sybmb (sybmbh, sybmmc) values (:b, :m)", {{"b", "B2"}, {"m", "O'Brien 100%"}});
            if (inner == "failed")
                db.exec("insert into sybmb (sybmbh, sybmmc) values ('B2', 'again')");
            if (inner != "left")
                guard.commit();
        } catch (const DbError &) {
            // a caller that swallows the failure must not get the other half stored
            QCOMPARE(inner, QString("failed"));
        }
        if (outerCommits && inner == "committed")
            outer.commit();
        else if (outerCommits)
            QVERIFY_THROWS_EXCEPTION(DbError, outer.commit());
    }
    QCOMPARE(departments(db), stored);
    Transaction next(db);
    db.exec("insert into sybmb (sybmbh, sybmmc) values ('B3', 'next')");
    next.commit();
    QCOMPARE(departments(db), stored << "B3|next");
}

void TestDatabase::fileRunsInWalWithFullSync()
{
    TestHome home;
    if (home.server())
        QSKIP("journal modes and pragmas are SQLite's; the server keeps its own write-ahead log");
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
    if (home.server())
        QSKIP("the server reads a snapshot and locks rows only as they are written; "
              "secondCounterTakerWaitsForTheFirst checks the lock that matters there");
    Database &db = home.db();
    LockWait lock;
    QString secondError;
    int secondSaw = -1;
    QThread *second = nullptr;
    const auto join = qScopeGuard([&] {  // after the first transaction ends, also when a check fails
        if (second)
            second->wait();
        delete second;
    });

    Transaction first(db);
    db.exec("insert into sybmb (sybmbh, sybmmc) values ('A1', 'first')");

    second = QThread::create([&] {
        Database other;
        DatabaseConfig config;
        config.file = home.dataFile();
        try {
            other.open(config);
            lock.watch(other);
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
    QTRY_VERIFY_WITH_TIMEOUT(lock.waited(db), 20000);
    first.commit();
    QVERIFY(second->wait(10000));

    QCOMPARE(secondError, QString());
    QCOMPARE(secondSaw, 1);  // it read after the first save was committed
    QCOMPARE(db.scalar("select count(*) from sybmb").toInt(), 2);
}

// Two workstations take a number from the same counter at once: the second waits until the first
// save ends and gets the next number, never the same one.
void TestDatabase::secondCounterTakerWaitsForTheFirst()
{
    TestHome home;
    Database &db = home.db();
    const auto noneTaken = [](int) { return false; };
    LockWait lock;
    QString secondError;
    int secondNumber = -1;
    QThread *second = nullptr;
    const auto join = qScopeGuard([&] {  // after the first transaction ends, also when a check fails
        if (second)
            second->wait();
        delete second;
    });

    Transaction first(db);
    const int firstNumber = Counters(db).take(Counter::zclsh, noneTaken);

    second = QThread::create([&] {
        Database other;
        try {
            other.open(home.config());
            lock.watch(other);
            Transaction tx(other);
            secondNumber = Counters(other).take(Counter::zclsh, noneTaken);
            tx.commit();
        } catch (const DbError &e) {
            secondError = e.message();
        }
    });
    second->start();
    QTRY_VERIFY_WITH_TIMEOUT(lock.waited(db), 20000);  // for the counter's row (on SQLite, for the file)
    QCOMPARE(secondNumber, -1);
    first.commit();
    QVERIFY(second->wait(10000));

    QCOMPARE(secondError, QString());
    QCOMPARE(firstNumber, 1);
    QCOMPARE(secondNumber, 2);
    QCOMPARE(db.scalar("select zclsh from lshb").toInt(), 3);
}

// Writers of one data file go in the order they came, each waiting only for the one ahead of it:
// SQLite's own lock would let in whichever asks again first.
void TestDatabase::writersTakeTheirTurnsInArrivalOrder()
{
    TestHome home;
    if (home.server())
        QSKIP("the server's lock manager queues its waiters itself");
    Database &db = home.db();
    std::array<QString, 4> errors;
    QList<QThread *> writers;
    const auto join = qScopeGuard([&] {  // after the first transaction ends, also when a check fails
        for (QThread *t : writers) {
            t->wait();
            delete t;
        }
    });

    Transaction first(db);
    for (int i = 1; i <= 3; ++i) {
        writers << QThread::create([&, i] {
            try {
                Database other;
                other.open(home.config());
                Transaction tx(other);
                other.exec("insert into sybmb (sybmbh, sybmmc) values (:code, 'queued')", {{"code", QString("Q%1").arg(i)}});
                tx.commit();
            } catch (const DbError &e) {
                errors[i] = e.message();
            }
        });
        writers.last()->start();
        QTRY_COMPARE_WITH_TIMEOUT(db.writersWaiting(), i, 20000);  // queued before the next one comes
    }
    first.commit();
    for (QThread *t : writers)
        QVERIFY(t->wait(20000));

    QCOMPARE(errors, (std::array<QString, 4>{}));
    QStringList order;
    QSqlQuery q = db.exec("select sybmbh from sybmb where sybmmc = 'queued' order by rowid");
    while (q.next())
        order << q.value(0).toString();
    QCOMPARE(order, QStringList({"Q1", "Q2", "Q3"}));
}

// A workstation killed in the middle of its save holds nothing up: the system lets go of its
// place in the queue (the server of its locks), the next writer goes on and nothing of the killed
// one's transaction is stored.
void TestDatabase::aKilledWriterDoesNotHoldUpTheNext()
{
    TestHome home;
    const DatabaseConfig &config = home.config();
    QProcess holder;
    holder.start(QCoreApplication::applicationDirPath() + "/holdwriter",
                 config.isServer() ? QStringList{config.kind, config.host, QString::number(config.port), config.name, config.user}
                                   : QStringList{config.kind, config.file});
    const auto killHolder = qScopeGuard([&] {
        holder.kill();
        holder.waitForFinished();
    });
    QVERIFY(holder.waitForReadyRead(20000));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));

    // Waiting is seen by the notice a window would show (the queue), or by the server's lock table.
    std::atomic<bool> noticed = false;
    WriterQueue::setNotice([&noticed](bool waiting) {
        if (waiting)
            noticed = true;
    });
    const auto noNotice = qScopeGuard([] { WriterQueue::setNotice({}); });
    LockWait lock;
    QString error;
    QThread *next = QThread::create([&] {
        try {
            Database other;
            other.open(config);
            lock.watch(other);
            Transaction tx(other);
            other.exec("insert into sybmb (sybmbh, sybmmc) values ('NEXT', 'next writer')");
            tx.commit();
        } catch (const DbError &e) {
            error = e.message();
        }
    });
    const auto join = qScopeGuard([&] {
        next->wait();
        delete next;
    });
    next->start();
    QTRY_VERIFY_WITH_TIMEOUT(noticed || lock.waited(home.db()), 20000);
    QVERIFY(!next->isFinished());

    holder.kill();
    QVERIFY(holder.waitForFinished(20000));
    QVERIFY(next->wait(20000));
    QCOMPARE(error, QString());
    QCOMPARE(home.db().scalar("select count(*) from sybmb where sybmbh in ('HOLD', 'NEXT')").toInt(), 1);
    QVERIFY(home.db().hasRow("select 1 from sybmb where sybmbh = 'NEXT'"));
}

// A writer that stopped waiting (and failed) lets go of its place, but the one behind it still
// waits for the writer that is still writing, instead of meeting SQLite's lock unannounced.
void TestDatabase::aWriterThatGaveUpLeavesTheOthersQueued()
{
    TestHome home;
    if (home.server())
        QSKIP("a data file's queue; the server queues its own waiters");
    const auto writing = WriterQueue::join(home.dataFile());
    const auto gaveUp = WriterQueue::join(home.dataFile());
    const auto next = WriterQueue::join(home.dataFile());
    QVERIFY(writing && gaveUp && next);
    writing->enter(std::chrono::milliseconds(0));
    gaveUp->enter(std::chrono::milliseconds(1));  // the writer ahead is still writing: gives up
    QCOMPARE(writing->waitingBehind(), 1);
    gaveUp->leave();

    std::atomic<bool> entered = false;
    QThread *waiter = QThread::create([&] {
        next->enter(std::chrono::seconds(60));
        entered = true;
        next->leave();
    });
    const auto join = qScopeGuard([&] {
        writing->leave();
        waiter->wait();
        delete waiter;
    });
    waiter->start();
    QTRY_COMPARE_WITH_TIMEOUT(WriterQueue::waitingHere(), 1, 20000);
    QVERIFY(!entered);
    writing->leave();
    QTRY_VERIFY_WITH_TIMEOUT(entered, 20000);
}

namespace {
// Codes that differ in case, width, script and in the characters a pattern treats specially.
void makeCodes(Database &db)
{
    db.exec("create table codes (code varchar(20))");
    for (const QString &code : {"a1", "A1", "B2", "b10", "打印纸", "办公", "Ａ全角", "%50", "_x", "back\\slash"})
        db.exec("insert into codes (code) values (:code)", {{"code", code}});
}

QStringList codes(Database &db, const QString &sql, const QVariantMap &binds = {})
{
    QStringList list;
    QSqlQuery q = db.exec(sql, binds);
    while (q.next())
        list << q.value(0).toString();
    return list;
}
}

void TestDatabase::textOrderIsByteOrder()
{
    TestHome home;
    makeCodes(home.db());
    // UTF-8 byte order: punctuation, capitals, lower case, then the Chinese characters by code point
    // and the full-width letters after them.
    QCOMPARE(codes(home.db(), "select code from codes order by code"),
             QStringList({"%50", "A1", "B2", "_x", "a1", "b10", "back\\slash", "办公", "打印纸", "Ａ全角"}));
}

void TestDatabase::likeMatchesAlikeOnBothEngines_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("prefix, either case") << "a%" << QStringList{"A1", "a1"};
    QTest::newRow("capital pattern") << "B%" << QStringList{"B2", "b10", "back\\slash"};
    QTest::newRow("one character") << "_1" << QStringList{"A1", "a1"};
    QTest::newRow("chinese inside") << "%纸%" << QStringList{"打印纸"};
    QTest::newRow("chinese prefix") << "办%" << QStringList{"办公"};
    QTest::newRow("escaped percent") << "!%%" << QStringList{"%50"};
    QTest::newRow("escaped underscore") << "!_%" << QStringList{"_x"};
    QTest::newRow("backslash is plain") << "%\\s%" << QStringList{"back\\slash"};
    QTest::newRow("full-width keeps its case") << "ａ%" << QStringList{};
    QTest::newRow("full-width as stored") << "Ａ%" << QStringList{"Ａ全角"};
    QTest::newRow("everything") << "%" << QStringList{"%50", "A1", "B2", "_x", "a1", "b10", "back\\slash", "办公", "打印纸", "Ａ全角"};
}

void TestDatabase::likeMatchesAlikeOnBothEngines()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, expected);
    TestHome home;
    makeCodes(home.db());
    QCOMPARE(codes(home.db(), "select code from codes where lower(code) like lower(:p) escape '!' order by code", {{"p", pattern}}),
             expected);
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

// Each counter counts up from 1 to 9999; past that it starts again at 1, skipping the codes that
// exist, until every code is taken.
void TestDatabase::countersStartAgainAfter9999_data()
{
    QTest::addColumn<Counter>("counter");
    QTest::addColumn<int>("counterValue");  // -1: as a new store holds it
    QTest::addColumn<QList<int>>("taken");  // -1: every code
    QTest::addColumn<int>("expected");      // 0: exhausted
    QTest::addColumn<QString>("code");      // the number as a code; the message when exhausted
    QTest::addColumn<int>("counterAfter");
    const QList<int> every{-1};
    const QList<std::pair<Counter, QString>> counters{
        {Counter::zclsh, "zclsh"}, {Counter::rylsh, "rylsh"}, {Counter::mxlblsh, "mxlblsh"}, {Counter::mxlbxmlsh, "mxlbxmlsh"}};
    for (const auto &[counter, name] : counters) {
        QTest::addRow("%s: a new store's first number", qPrintable(name)) << counter << -1 << every << 1 << "0001" << 2;
        QTest::addRow("%s: the last number", qPrintable(name)) << counter << 9999 << every << 9999 << "9999" << 10000;
        QTest::addRow("%s: every code taken", qPrintable(name)) << counter << 10000 << every << 0 << name + "，系统错误。" << 10001;
    }
    const Counter z = Counter::zclsh;
    QTest::newRow("below the end: taken codes are the caller's to catch") << z << 7 << QList<int>{7} << 7 << "0007" << 8;
    QTest::newRow("the last number, none taken") << z << 9999 << QList<int>{} << 9999 << "9999" << 10000;
    QTest::newRow("passed the end: first free number") << z << 10000 << QList<int>{1, 2, 4} << 3 << "0003" << 10003;
    QTest::newRow("after the wrap: goes on from the last one, skipping") << z << 10003 << QList<int>{1, 2, 3, 4, 5} << 6 << "0006"
                                                                         << 10006;
    QTest::newRow("after the wrap: round past 9999 again") << z << 19998 << QList<int>{9999, 1} << 2 << "0002" << 10002;
}

void TestDatabase::countersStartAgainAfter9999()
{
    QFETCH(Counter, counter);
    QFETCH(int, counterValue);
    QFETCH(QList<int>, taken);
    QFETCH(int, expected);
    QFETCH(QString, code);
    QFETCH(int, counterAfter);
    TestHome home;
    Database &db = home.db();
    const QString column = Counters::column(counter);
    if (counterValue >= 0)
        db.exec(QString("update lshb set %1 = :n").arg(column), {{"n", counterValue}});
    const auto isTaken = [&](int m) { return taken.contains(-1) || taken.contains(m); };
    Transaction tx(db);
    const int n = Counters(db).take(counter, isTaken);
    tx.commit();  // also when exhausted: the caller keeps the raised counter and stops its save
    QCOMPARE(n, expected);
    QCOMPARE(Counters::isExhausted(n), expected == 0);
    QCOMPARE(Counters::isExhausted(n) ? Counters::exhaustedMessage(counter) : Counters::format(n), code);
    QCOMPARE(db.scalar(QString("select %1 from lshb").arg(column)).toInt(), counterAfter);
}

// A file from elsewhere is only data: its triggers do not fire, its views cannot be read, its CHECK
// constraints do not run and its catalogue cannot be written.
void TestDatabase::foreignFileRunsNothingOfItsOwn()
{
    if (TestEngine::server())
        QSKIP("files from elsewhere are SQLite files");
    QTemporaryDir dir;
    const QString path = dir.path() + "/foreign.db";
    {
        Database maker;
        DatabaseConfig config;
        config.file = path;
        maker.open(config);
        maker.exec("create table t (a integer check (a < 10))");
        maker.exec("create table log (a)");
        maker.exec("create trigger fires after insert on t begin insert into log values (new.a); end");
        maker.exec("create view v as select a from t");
    }
    Database db;
    DatabaseConfig config;
    config.file = path;
    config.foreign = true;
    db.open(config);
    db.exec("insert into t values (42)");  // the CHECK constraint would refuse it
    QCOMPARE(db.scalar("select count(*) from log").toInt(), 0);
    QVERIFY_THROWS_EXCEPTION(DbError, db.exec("select * from v"));
    db.exec("pragma writable_schema = 1");
    QVERIFY_THROWS_EXCEPTION(DbError, db.exec("update sqlite_master set sql = '' where name = 't'"));
    db.exec("drop trigger fires");
    db.exec("drop view v");
}

// The limit stops a statement in the middle of its work, and every statement after it.
void TestDatabase::workLimitStopsAStatementThatWouldNotEnd()
{
    if (TestEngine::server())
        QSKIP("the work limit guards SQLite files from elsewhere");
    Database db;
    DatabaseConfig config;
    config.file = ":memory:";
    db.open(config);
    db.setWorkLimit(QDeadlineTimer(200));
    try {
        db.exec("with recursive r(i) as (select 1 union all select i + 1 from r) select count(*) from r");
        QFAIL("an endless statement ended");
    } catch (const DbError &e) {
        QCOMPARE(e.nativeCode(), Database::WorkLimitCode);
    }
    QVERIFY(db.workLimitReached());
    QVERIFY_THROWS_EXCEPTION(DbError, db.exec("select 1"));
    db.setWorkLimit(QDeadlineTimer(QDeadlineTimer::Forever));
    QCOMPARE(db.scalar("select 1").toInt(), 1);
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "test_database.moc"
