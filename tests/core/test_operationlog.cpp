// The operation log: one entry for each change of the stock, written in the change's transaction;
// the chain that shows entries altered, removed, moved or cut off; appends from many connections at
// once; and what a backup and a restore do with the log.
#include "testsupport.h"
#include "stock/stockfixture.h"
#include "app/startup.h"
#include "core/login.h"
#include "core/logchain.h"
#include "core/operationlog.h"
#include "maintenance/backup.h"
#include "maintenance/restore.h"
#include "stock/documentdeletion.h"
#include "stock/returnsave.h"
#include "stock/stocktake.h"
#include <QThread>
#include <QtTest>
#include <atomic>

using namespace StockFixture;

namespace {
// One czrz row as the tests read it, in the select's column order: operator code, command, action,
// key and summary.
struct Logged {
    QString operatorCode, command, action, key, summary;
};

// The entries after number `after`, oldest first.
QList<Logged> entriesAfter(Database &db, qint64 after)
{
    QList<Logged> entries;
    // Only entries with xh greater than after are returned, in ascending xh, so the result is
    // exactly what an action appended.
    QSqlQuery q = db.exec("select czybh, ml, dz, gjz, zy from czrz where xh > :x order by xh", {{"x", after}});
    while (q.next())
        entries.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(), q.value(4).toString()});
    return entries;
}

qint64 last(Database &db)
{
    // This is the sequence number of the newest entry as the log head records it. Tests take it
    // before an action and pass it to entriesAfter afterwards.
    return OperationLog::head(db).seq;
}
}

class TestOperationLog : public QObject {
    Q_OBJECT
private slots:
    void init();
    void eachStockChangeWritesOneEntry();
    void failingSaveWritesNoEntry();
    void summariesOfNumbers_data();
    void summariesOfNumbers();
    void loginsAreLogged();
    void tamperingIsFound_data();
    void tamperingIsFound();
    void concurrentWritersChainInOrder();
    void restoreKeepsTheLogAndArchivesTheBackups();
    void checkLogComparesBackupAnchors();
    void rewrittenLogIsFoundFromItsFirstChange();
};

void TestOperationLog::init()
{
    // init runs before every test, so the entries carry operator code 0001, as
    // eachStockChangeWritesOneEntry checks.
    logIn();
}

void TestOperationLog::eachStockChangeWritesOneEntry()
{
    TestHome home;
    Database &db = home.db();
    addReferenceRows(db);
    // The store's creation is its first entry.
    QCOMPARE(entriesAfter(db, 0).size(), 1);
    QCOMPARE(entriesAfter(db, 0).first().action, QString("新建"));

    // Each step runs one change and names the command, action and summary fragment its single
    // entry must have; run returns the key that entry must carry.
    struct Step {
        QString command, action, summaryPart;
        std::function<QString()> run;  // returns the key the entry must carry
    };
    // These hold the document numbers made by earlier steps; the lambdas capture them by reference
    // so later steps can return, delete or post those documents.
    QString in, out;
    QString take;
    const QList<Step> steps = {
        {"物料入库登记", "新增", "入库 2 行，合计数量 12.5，金额 32.50，供货单位 G1", [&] {
             in = stockIn(db, {{"A", 10, 3}, {"B", 2.5, 1}}).number;
             // The expected summary follows from the lines: quantity 10 + 2.5 = 12.5 and amount
             // 10×3 + 2.5×1 = 32.50.
             return in;
         }},
        {"物料出库登记", "新增", "出库 1 行，合计数量 4，金额 12.00，部门 D1，人员 P1", [&] {
             // The summary's amount is 4 × 3 = 12.00.
             out = stockOut(db, {{"A", 4, 3}}).number;
             return out;
         }},
        {"物料出库退回", "新增", "退回 1 行，合计数量 1，金额 3.00，出库单 ", [&] {
             // The return brings back one A against the stock-out, worth 1 × 3 = 3.00; its note is
             // passed with blanks around it.
             return ReturnSave(db).save({out, Day, " 多领 ", {}, {{"A", 1}}}).number;
         }},
        {"物料入库查询", "删除", "删除一行：物料 B，数量 2.5，金额 2.50", [&] {
             // Deleting line B of the stock-in is logged under the stock-in query command and
             // keyed by the stock-in's number; 2.5 at 1 gives 2.50.
             DocumentDeletion(db).deleteLine(DocumentKind::StockIn, in, "B");
             return in;
         }},
        {"物料出库查询", "删除", "删除整张单据：出库 1 行，合计数量 3，金额 9.00，连同它的 1 张退回单", [&] {
             // Deleting the whole stock-out also removes its return, yet it still writes a single
             // entry. The summary's 3 and 9.00 equal the 4 taken out less the 1 returned, at 3
             // each.
             DocumentDeletion(db).deleteDocument(DocumentKind::StockOut, out);
             return out;
         }},
        {"库存盘点", "新增", "盘点 3 种物料，类别：全部", [&] {
             take = StockTake(db).create({Day, {}, {}, false}).number;
             return take;
         }},
        {"库存盘点", "重新快照", "1 种物料：A", [&] {
             StockTake(db).resnapshot(take, {"A"}, false);
             return take;
         }},
        {"库存盘点", "导入", "导入 2 种物料的实盘数量", [&] {
             // Replace mode sets the counted quantities of A and C, which the post below turns
             // into a loss line and a gain line.
             StockTake(db).importCounts(take, {{"A", 8}, {"C", 1}}, StockTake::Mode::Replace);
             return take;
         }},
        {"库存盘点", "过账", "盘盈 1 行，合计数量 1，金额 1.00；盘亏 1 行，合计数量 2，金额 6.00", [&] {
             // A's book stock is back at 10 after the stock-out's deletion, and it was counted as
             // 8, giving a loss of 2 at 3, which is 6.00.
             StockTake(db).post(take, false);
             return take;
         }},
        {"物料库存", "更新库存", "A 5 → 8", [&] {
             // kcsl is forced to 5 outside the documents. rebuild restores the 8 the documents
             // give after the post and logs the correction with an empty key.
             db.exec("update bgypkcb set kcsl = 5 where bgypbh = 'A'");
             StockLedger(db).rebuild();
             return QString();
         }},
        {"物料库存", "更新库存", "库存与单据相符，没有校正", [&] {
             // A second rebuild finds nothing to correct but still writes one entry saying so.
             StockLedger(db).rebuild();
             return QString();
         }},
    };
    // Each step must add exactly one entry, so a change that logs twice or not at all fails here.
    for (const Step &step : steps) {
        const qint64 before = last(db);
        const QString key = step.run();
        const QList<Logged> added = entriesAfter(db, before);
        QVERIFY2(added.size() == 1, qPrintable(step.command + step.action));
        QCOMPARE(added[0].command, step.command);
        QCOMPARE(added[0].action, step.action);
        QCOMPARE(added[0].key, key);
        QCOMPARE(added[0].operatorCode, QString("0001"));
        QVERIFY2(added[0].summary.contains(step.summaryPart), qPrintable(added[0].summary));
    }
    // An unposted stock-take deleted; a posted one is refused and writes nothing.
    const QString second = StockTake(db).create({Day, {}, {}, false}).number;
    qint64 before = last(db);
    QVERIFY(StockTake(db).remove(second).stored());
    QCOMPARE(entriesAfter(db, before).size(), 1);
    QCOMPARE(entriesAfter(db, before)[0].action, QString("删除"));
    before = last(db);
    QVERIFY(!StockTake(db).remove(take).stored());
    QCOMPARE(last(db), before);
    // After every step, including the refused removal, the chain must still check as whole.
    QVERIFY(LogChain::check(db).whole());
}

void TestOperationLog::failingSaveWritesNoEntry()
{
    TestHome home;
    Database &db = home.db();
    addReferenceRows(db);
    // A gets 10 first, so the stock-outs below have stock to take.
    QVERIFY(stockIn(db, {{"A", 10, 1}}).saved());
    const OperationLog::Head before = OperationLog::head(db);
    // The last line of the stock-out fails in the engine: the entry, written after it, never lands,
    // and the head is not moved.
    TestEngine::refuse(db, "no_b", "insert", "bgypckmx", "new.bgypbh = 'B'");
    QVERIFY(!stockOut(db, {{"A", 1, 1}, {"B", 1, 1}}).saved());
    TestEngine::dropRefusal(db, "no_b", "bgypckmx");
    // Both the sequence number and the hash of the head must be unchanged, so a head moved and not
    // rolled back would show.
    QCOMPARE(OperationLog::head(db).seq, before.seq);
    QCOMPARE(OperationLog::head(db).hash, before.hash);
    QCOMPARE(entriesAfter(db, before.seq).size(), 0);
    // The log failing fails the change: a stock-out whose entry cannot be written is not stored.
    TestEngine::refuse(db, "no_log", "insert", "czrz");
    const SaveResult refused = stockOut(db, {{"A", 1, 1}});
    QVERIFY(!refused.saved());
    TestEngine::dropRefusal(db, "no_log", "czrz");
    // With no stock-out header and A still at 10, the stock change and its entry have committed
    // together or not at all.
    QCOMPARE(db.scalar("select count(*) from bgypckzb").toInt(), 0);
    QCOMPARE(db.scalar("select kcsl from bgypkcb where bgypbh = 'A'").toDouble(), 10.0);
    QVERIFY(LogChain::check(db).whole());
}

void TestOperationLog::summariesOfNumbers_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("amount");
    // quantity drops trailing zeros, while amount always shows two places.
    QTest::newRow("whole") << 12.0 << "12" << "12.00";
    QTest::newRow("one decimal") << 12.5 << "12.5" << "12.50";
    QTest::newRow("two decimals") << 86.4 << "86.4" << "86.40";
    // 0.1 + 0.2 is slightly above 0.3 in binary, yet it must print as 0.3 and 0.30.
    QTest::newRow("binary noise") << 0.1 + 0.2 << "0.3" << "0.30";
    // Negative zero prints without a minus sign in both forms.
    QTest::newRow("negative zero") << -0.0 << "0" << "0.00";
    QTest::newRow("loss") << -3.25 << "-3.25" << "-3.25";
}

void TestOperationLog::summariesOfNumbers()
{
    QFETCH(double, value);
    QTEST(OperationLog::quantity(value), "quantity");
    QTEST(OperationLog::amount(value), "amount");
    // changes lists only the fields whose value differs, and shows a null as （空）. 单价 is equal on
    // both sides, so it is left out.
    QCOMPARE(OperationLog::changes({{"名称", "螺丝", "螺母"}, {"单价", 1.5, 1.5}, {"规格", QVariant(), "M6"}}),
             QString("名称：螺丝 → 螺母；规格：（空） → M6"));
}

void TestOperationLog::loginsAreLogged()
{
    TestHome home;
    Database &db = home.db();
    const qint64 before = last(db);
    // record writes one success and one failure; the failure's key is the typed code kept as text,
    // quotes and all.
    Login::record(db, "0001", true);
    Login::record(db, "9999' or 1=1", false);
    const QList<Logged> added = entriesAfter(db, before);
    QCOMPARE(added.size(), 2);
    QCOMPARE(added[0].action, QString("登录"));
    QCOMPARE(added[0].operatorCode, QString("0001"));
    QCOMPARE(added[1].action, QString("登录失败"));
    QCOMPARE(added[1].key, QString("9999' or 1=1"));
    // The failed login's operator may be empty or the logged-in 0001; either is accepted.
    QVERIFY(added[1].operatorCode.isEmpty() || added[1].operatorCode == "0001");
}

void TestOperationLog::tamperingIsFound_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<qint64>("brokenAt");
    QTest::addColumn<QString>("problem");
    // The log holds entries 1 … 6 (the creation and five stock-ins).
    QTest::newRow("summary edited") << QStringList{"update czrz set zy = '入库 1 行' where xh = 3"} << qint64(3) << "内容与它的校验值不符";
    QTest::newRow("operator edited") << QStringList{"update czrz set czybh = '0002' where xh = 5"} << qint64(5) << "内容与它的校验值不符";
    // Removing entry 4 leaves a gap in xh, which the check reports at 4.
    QTest::newRow("entry removed") << QStringList{"delete from czrz where xh = 4"} << qint64(4) << "第 4 条缺失";
    // Swapping entries 2 and 3 through the spare number 100 keeps each entry's own hash valid, so
    // only the link to the previous hash breaks, at 2.
    QTest::newRow("entries swapped")
        << QStringList{"update czrz set xh = 100 where xh = 2", "update czrz set xh = 2 where xh = 3", "update czrz set xh = 3 where xh = 100"}
        << qint64(2) << "上一条校验值";
    // Deleting entries 5 and 6 leaves a chain that ends at 4 while the head still says 6; the
    // break is reported at 5.
    QTest::newRow("end cut off") << QStringList{"delete from czrz where xh >= 5"} << qint64(5) << "末尾的条目被删去";
    // Setting the head's xh back to 3 while six entries remain; the row expects the break to be
    // reported at 7.
    QTest::newRow("head rewound") << QStringList{"update czrzt set xh = 3"} << qint64(7) << "与日志的末条不符";
}

void TestOperationLog::tamperingIsFound()
{
    QFETCH(QStringList, statements);
    QFETCH(qint64, brokenAt);
    QFETCH(QString, problem);
    TestHome home;
    Database &db = home.db();
    addReferenceRows(db);
    // The store's creation plus five stock-ins give entries 1 to 6.
    for (int i = 0; i < 5; ++i)
        QVERIFY(stockIn(db, {{"A", 1.0 + i, 1}}).saved());
    const LogChain::Result whole = LogChain::check(db);
    QVERIFY(whole.whole());
    QCOMPARE(whole.count, qint64(6));
    // The whole-log message ends with the first 16 characters of the head's hash.
    QCOMPARE(whole.message(), QString("日志完整：共 6 条，末条 6 %1。").arg(OperationLog::head(db).hash.left(16)));
    // The statements run in order, which the swap row depends on.
    for (const QString &statement : statements)
        db.exec(statement);
    const LogChain::Result r = LogChain::check(db);
    QCOMPARE(r.brokenAt, brokenAt);
    QVERIFY2(r.problem.contains(problem), qPrintable(r.problem));
    QVERIFY(r.message().startsWith(QString("日志在第 %1 条处被改动。").arg(brokenAt)));
}

void TestOperationLog::concurrentWritersChainInOrder()
{
    TestHome home;
    Database &db = home.db();
    addReferenceRows(db);
    // A and B get 1000 each, so none of the 80 stock-outs runs short.
    QVERIFY(stockIn(db, {{"A", 1000, 1}, {"B", 1000, 1}}).saved());
    // Eight writers each save 10 stock-outs on their own connection. With the creation and the
    // stock-in before them, the log must end at 2 + 80 = 82 entries.
    constexpr int Writers = 8, Saves = 10;
    // Each thread opens its connection and counts itself in ready, then waits until all have done
    // so, so the saves start together and the appends overlap.
    std::atomic<int> ready = 0;
    // Each thread appends only to failures[w], its own slot.
    QStringList failures[Writers];
    QList<QThread *> threads;
    for (int w = 0; w < Writers; ++w)
        threads << QThread::create([&, w] {
            Database mine;
            mine.open(home.config());
            // On a file store each connection switches to write-ahead logging; on a server this is
            // skipped.
            if (!home.server())
                mine.useWriteAheadLog();
            ++ready;
            while (ready < Writers)
                QThread::yieldCurrentThread();
            for (int i = 0; i < Saves; ++i) {
                // Odd writers take A and even writers take B, so four threads save on each
                // material.
                const SaveResult r = stockOut(mine, {{w % 2 ? "A" : "B", 1, 1}});
                if (!r.saved())
                    failures[w] << r.message + r.detail;
            }
        });
    for (QThread *t : threads)
        t->start();
    for (QThread *t : threads) {
        // Each thread gets two minutes to finish before the test fails.
        QVERIFY(t->wait(120000));
        delete t;
    }
    for (const QStringList &f : failures)
        QVERIFY2(f.isEmpty(), qPrintable(f.join('\n')));
    const LogChain::Result r = LogChain::check(db);
    QVERIFY2(r.whole(), qPrintable(r.message()));
    QCOMPARE(r.count, qint64(2 + Writers * Saves));
    // Every stock-out has its one entry.
    QCOMPARE(db.scalar("select count(*) from czrz where ml = '物料出库登记'").toInt(), db.scalar("select count(*) from bgypckzb").toInt());
    // checkLog opens the store from its folder, and its output must begin with the same message
    // LogChain::check gave.
    const Startup::CommandResult checked = Startup::checkLog(home.path());
    QCOMPARE(checked.status, int(Startup::LogWhole));
    QVERIFY2(checked.out.startsWith(r.message()), qPrintable(checked.out));
}

void TestOperationLog::restoreKeepsTheLogAndArchivesTheBackups()
{
    TestHome home;
    Database &db = home.db();
    addReferenceRows(db);
    QVERIFY(stockIn(db, {{"A", 5, 1}}).saved());
    const QString file = home.path() + "/first.kvb";
    // write makes the file and record stores its anchor; anchorOf reads back the log head as it
    // was at backup time.
    Backup::write(db, file, false);
    Backup::record(db, file);
    QVERIFY(LogChain::anchorOf(file));
    const OperationLog::Head atBackup = LogChain::anchorOf(file)->head;
    // The creation and one stock-in put the head at 2 when the backup was made.
    QCOMPARE(atBackup.seq, qint64(2));
    QVERIFY(stockOut(db, {{"A", 1, 1}}).saved());
    // This is the live log before the restore, including the stock-out made after the backup.
    const LogChain::Result beforeRestore = LogChain::check(db);

    // The restore: the live log stays whole and gains the restore's entry; the backup's log is kept.
    Restore restore(db);
    QCOMPARE(restore.run(file).kind, RestoreOutcome::Done);
    const QList<Logged> added = entriesAfter(db, beforeRestore.last.seq);
    QCOMPARE(added.size(), 1);
    QCOMPARE(added[0].command, QString("数据恢复"));
    QCOMPARE(added[0].action, QString("恢复"));
    QCOMPARE(added[0].key, QString("first.kvb"));
    QVERIFY2(added[0].summary.contains(QString("备份的日志 2 条，末条 2 %1").arg(atBackup.hash.left(16))), qPrintable(added[0].summary));
    QVERIFY(LogChain::check(db).whole());
    QCOMPARE(LogChain::check(db).count, beforeRestore.count + 1);
    // The backup's log is archived under the number of the restore's own entry, one past the last
    // entry before it.
    const QString archive = QString::number(beforeRestore.last.seq + 1);
    QCOMPARE(LogChain::archives(db), QStringList{archive});
    QVERIFY(LogChain::check(db, archive).whole());
    QCOMPARE(LogChain::check(db, archive).last.hash, atBackup.hash);

    // A backup whose log was edited is restored all the same, with a warning, and the entry says so;
    // the logs it kept itself come along under their own names.
    const QString second = home.path() + "/second.kvb";
    Backup::write(db, second, false);
    {
        // The copy is opened directly with foreign set, and entry 2's summary is changed without
        // rehashing, which breaks its chain at 2.
        Database edit;
        DatabaseConfig c;
        c.file = second;
        c.foreign = true;
        edit.open(c);
        edit.exec("update czrz set zy = '改过' where xh = 2");
    }
    Restore again(db);
    // prepare reports the broken log in note() but still returns Ready; finish then carries out
    // the restore.
    QCOMPARE(again.prepare(second).kind, RestoreOutcome::Ready);
    QVERIFY2(again.note().contains("日志在第 2 条处被改动。"), qPrintable(again.note()));
    QCOMPARE(again.finish().kind, RestoreOutcome::Done);
    // last(db) - 1 selects exactly the newest entry, which is the restore's own.
    const Logged restored = entriesAfter(db, last(db) - 1).first();
    QVERIFY2(restored.summary.contains("备份的日志不完整：日志在第 2 条处被改动。"), qPrintable(restored.summary));
    // Each restore keeps the backup's own log only (the logs it kept stay in the file), under the
    // number of its entry; a kept log broken before the restore is reported, not taken as altered.
    QCOMPARE(LogChain::archives(db), (QStringList{archive, QString::number(last(db))}));
    QVERIFY(!LogChain::check(db, QString::number(last(db))).whole());
    QVERIFY(!LogChain::checkArchive(db, QString::number(last(db))).altered);
    QVERIFY(!LogChain::checkArchive(db, archive).altered);
    QVERIFY(LogChain::check(db).whole());
    // A kept log cut at its end, chain and all, no longer holds what its restore recorded.
    db.exec("delete from czrzgd where gdbh = :g and xh = 2", {{"g", archive}});
    QVERIFY(LogChain::check(db, archive).whole());
    QVERIFY(LogChain::checkArchive(db, archive).altered);
    QCOMPARE(Startup::checkLog(home.path()).status, int(Startup::LogAltered));
}

void TestOperationLog::checkLogComparesBackupAnchors()
{
    TestHome home;
    Database &db = home.db();
    addReferenceRows(db);
    for (int i = 0; i < 4; ++i)
        QVERIFY(stockIn(db, {{"A", 1.0 + i, 1}}).saved());
    // Backups in the store's backup folder are what checkLog compares with. This one, made after
    // four stock-ins, holds entries 1 to 5.
    QDir(home.path()).mkdir("backup");
    Backup::write(db, home.path() + "/backup/monday.kvb", false);
    QVERIFY(stockIn(db, {{"B", 1, 1}}).saved());

    Startup::CommandResult r = Startup::checkLog(home.path());
    QCOMPARE(r.status, int(Startup::LogWhole));
    // The live log also holds entry 6, so the comparison agrees up to entry 5.
    QVERIFY2(r.out.contains("与备份") && r.out.contains("monday.kvb") && r.out.contains("一致（第 5 条）"), qPrintable(r.out));

    // Cut off at the end with the head moved back: the chain alone is whole, the anchor is not.
    const QString tail = db.scalar("select hash from czrz where xh = 3").toString();
    db.exec("delete from czrz where xh > 3");
    db.exec("update czrzt set xh = 3, hash = :h", {{"h", tail}});
    QVERIFY(LogChain::check(db).whole());
    r = Startup::checkLog(home.path());
    QCOMPARE(r.status, int(Startup::LogAltered));
    QVERIFY2(r.out.startsWith("日志在第 4 条处被改动。") && r.out.contains("日志的末尾被截去"), qPrintable(r.out));

    // The whole log wiped and its head set back to the start: an empty chain is whole, the backup
    // of this store is not.
    db.exec("delete from czrz");
    // xh 0 with OperationLog::Genesis is the head of a log with no entries, so the chain alone
    // checks whole.
    db.exec("update czrzt set xh = 0, hash = :h", {{"h", OperationLog::Genesis}});
    QVERIFY(LogChain::check(db).whole());
    r = Startup::checkLog(home.path());
    QCOMPARE(r.status, int(Startup::LogAltered));
    QVERIFY2(r.out.startsWith("日志在第 1 条处被改动。"), qPrintable(r.out));

    // A backup of another store is named and not held against this one.
    TestHome other;
    Backup::write(other.db(), home.path() + "/backup/other.kvb", false);
    r = Startup::checkLog(home.path());
    QVERIFY2(r.out.contains("未比对") && r.out.contains("other.kvb") && r.out.contains("另一份数据的备份"), qPrintable(r.out));
}

void TestOperationLog::rewrittenLogIsFoundFromItsFirstChange()
{
    TestHome home;
    Database &db = home.db();
    addReferenceRows(db);
    for (int i = 0; i < 6; ++i)
        QVERIFY(stockIn(db, {{"A", 1.0 + i, 1}}).saved());
    // The backup keeps the true entries 1 to 7: the creation and six stock-ins.
    Backup::write(db, home.path() + "/friday.kvb", false);
    // Entry 3 edited and every hash after it computed again, as whoever can write the file can.
    db.exec("update czrz set zy = '入库 1 行，合计数量 1，金额 1.00' where xh = 3");
    // Rehashing from entry 3 starts with entry 2's unchanged hash as the previous value.
    QString previous = db.scalar("select hash from czrz where xh = 2").toString();
    for (qint64 seq = 3; seq <= 7; ++seq) {
        // On a server the time is read as text in the YYYY-MM-DD HH24:MI:SS format; on a file it
        // is read as stored.
        QSqlQuery q = db.exec(QString("select xh, %1, czybh, gzz, ml, dz, gjz, zy from czrz where xh = :x")
                                  .arg(home.server() ? "to_char(sj, 'YYYY-MM-DD HH24:MI:SS')" : "sj"),
                              {{"x", seq}});
        QVERIFY(q.next());
        // Stored is filled in the select's column order, with previous as the link and the hash
        // left empty for hashOf.
        OperationLog::Stored e{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                               q.value(4).toString(), q.value(5).toString(), q.value(6).toString(), q.value(7).toString(),
                               previous, {}};
        q.finish();
        e.hash = OperationLog::hashOf(e);
        db.exec("update czrz set qhash = :p, hash = :h where xh = :x", {{"p", previous}, {"h", e.hash}, {"x", seq}});
        previous = e.hash;
    }
    // The head is moved to the new last hash, so the chain checks whole. Only friday.kvb shows the
    // change, from entry 3 on.
    db.exec("update czrzt set hash = :h", {{"h", previous}});
    QVERIFY(LogChain::check(db).whole());
    const Startup::CommandResult r = Startup::checkLog(home.path());
    QCOMPARE(r.status, int(Startup::LogAltered));
    // The output must name the first changed entry and mention the backup only once.
    QVERIFY2(r.out.startsWith("日志在第 3 条处被改动。日志自第 3 条起与备份") && r.out.count("friday.kvb") == 1, qPrintable(r.out));
}

QTEST_GUILESS_MAIN(TestOperationLog)
#include "test_operationlog.moc"
