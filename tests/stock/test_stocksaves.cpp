/*
 * Tests saving stock-in, stock-out and return documents. Each test makes a fresh database with the
 * fixture's reference rows, saves through StockInSave, StockOutSave or ReturnSave (directly or
 * through the fixture's stockIn and stockOut helpers), then reads the tables back. The tests check
 * header and line rows, the stock rows of bgypkcb and the item's reference price bgypb.dj.
 * ledgerMismatch checks that stock agrees with the documents. Refused, concurrent and failing
 * saves must leave the tables' contents exactly as they were before; the last tests check that
 * decimal arithmetic is exact and cover the lowest and highest stock-in prices.
 */
#include "stockfixture.h"
#include "testsupport.h"
#include "waiting.h"
#include "reference/materialitems.h"
#include "reference/referenceeditor.h"
#include "stock/pricehistory.h"
#include "stock/returnsave.h"
#include <QScopeGuard>
#include <QThread>
#include <QtTest>

using namespace StockFixture;

class TestStockSaves : public QObject {
    Q_OBJECT
private slots:
    void init() { logIn(); }
    void saveEffects_data();
    void saveEffects();
    void checksBeforeWriting_data();
    void checksBeforeWriting();
    void aDeletionWaitsForTheSaveThatNamesTheRow_data();
    void aDeletionWaitsForTheSaveThatNamesTheRow();
    void failingStatementLeavesNothing_data();
    void failingStatementLeavesNothing();
    void noFloatingPointResidue();
    void priceHistory();
};

// One save of one line, after what the item went through before; the document's rows, the stock
// and the reference price afterwards.
void TestStockSaves::saveEffects_data()
{
    QTest::addColumn<double>("before");      // a stock-in of this much first (0: none, no stock row)
    QTest::addColumn<bool>("in");            // stock-in, else stock-out
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("stock");       // kcsl afterwards
    QTest::addColumn<double>("amount");      // je of the line
    QTest::addColumn<double>("reference");   // bgypb.dj afterwards
    // No earlier stock row exists: the line is 5 × 2.5 = 12.5, the stock row is created at 5, and
    // the reference price becomes 2.5.
    QTest::newRow("stock-in, new stock row") << 0.0 << true << 5.0 << 2.5 << 5.0 << 12.5 << 2.5;
    QTest::newRow("stock-in, existing row") << 3.0 << true << 5.0 << 2.5 << 8.0 << 12.5 << 2.5;
    // 2 × 2.5678 = 5.1356 keeps four decimals in the line. The reference price is rounded to
    // cents, 2.57, and the stock is 3 + 2 = 5.
    QTest::newRow("stock-in, reference price keeps cents") << 3.0 << true << 2.0 << 2.5678 << 5.0 << 5.1356 << 2.57;
    // 3 × 0.3333 = 0.9999 stays as it is rather than becoming 1.00, while the reference price
    // becomes 0.33.
    QTest::newRow("stock-in, amount unrounded to cents") << 0.0 << true << 3.0 << 0.3333 << 3.0 << 0.9999 << 0.33;
    // A stock-out leaves the reference price at the 7 of the earlier stock-in. The stock is 10 - 4
    // = 6.
    QTest::newRow("stock-out, existing row") << 10.0 << false << 4.0 << 2.5 << 6.0 << 10.0 << 7.0;
    // The save goes through and the stock goes negative: 3 - 5 = -2.
    QTest::newRow("stock-out of more than the stock, confirmed") << 3.0 << false << 5.0 << 1.0 << -2.0 << 5.0 << 7.0;
    // The stock-out creates the missing stock row at -5. The amount is 5 × 0.0125 = 0.0625, and
    // the reference price stays at 1.0, the value A has before any stock-in.
    QTest::newRow("stock-out, new stock row") << 0.0 << false << 5.0 << 0.0125 << -5.0 << 0.0625 << 1.0;
}

void TestStockSaves::saveEffects()
{
    QFETCH(double, before);
    QFETCH(bool, in);
    QFETCH(double, quantity);
    QFETCH(double, price);
    QFETCH(double, stock);
    QFETCH(double, amount);
    QFETCH(double, reference);
    TestHome home;
    Database &db = home.db();
    addReferenceRows(db);
    // An earlier stock-in at price 7 on the day before Day. This sets the reference price to 7 and
    // does not use up Day's first number.
    if (before > 0)
        QVERIFY(stockIn(db, {{"A", before, 7}}, Day.addDays(-1)).saved());
    // The stock-in carries a second line, B, so A's line is one of two. The line query below picks
    // out A.
    const SaveResult r = in ? stockIn(db, {{"A", quantity, price}, {"B", 1, 1}}) : stockOut(db, {{"A", quantity, price}});
    QVERIFY2(r.saved(), qPrintable(r.message + r.detail));
    QCOMPARE(r.message, QString("保存成功。"));
    QCOMPARE(r.number, QString(in ? "I20240315000" : "C20240315000"));

    if (in) {
        QSqlQuery h = db.exec("select gysbh, rksj, fpbh, bz, sydwbh, czybh from bgyprkzb where rkbh = :n", {{"n", r.number}});
        QVERIFY(h.next());
        QCOMPARE(QStringList({h.value(0).toString(), h.value(1).toDate().toString(Qt::ISODate), h.value(2).toString(),
                              h.value(3).toString(), h.value(4).toString(), h.value(5).toString()}),
                 QStringList({"G1", "2024-03-15", "发票1", "备注", "00000000", "0001"}));
    } else {
        QSqlQuery h = db.exec("select cksj, sydwbh, sybmbh, lyrbh, syrbh, czybh, bz, scdbh, sy from bgypckzb where ckbh = :n",
                              {{"n", r.number}});
        QVERIFY(h.next());
        QStringList values{h.value(0).toDate().toString(Qt::ISODate)};
        // The date column is read as an ISO date and the other eight columns as text.
        for (int c = 1; c < 9; ++c)
            values << h.value(c).toString();
        QCOMPARE(values, QStringList({"2024-03-15", "00000000", "D1", "P1", "P1", "0001", "备注", "S-1", "领用"}));
    }
    const QString lines = in ? "select sl, dj, je, rksl, thsl from bgyprkmx where rkbh = :n and bgypbh = 'A'"
                             : "select sl, dj, je, lysl, thsl from bgypckmx where ckbh = :n and bgypbh = 'A'";
    QSqlQuery l = db.exec(lines, {{"n", r.number}});
    QVERIFY(l.next());
    QCOMPARE(l.value(0).toDouble(), quantity);
    QCOMPARE(l.value(1).toDouble(), price);
    QCOMPARE(l.value(2).toDouble(), amount);
    // A fresh line has all of its quantity still standing (rksl or lysl equal to sl) and nothing
    // returned (thsl is 0).
    QCOMPARE(l.value(3).toDouble(), quantity);
    QCOMPARE(l.value(4).toDouble(), 0.0);
    QCOMPARE(stockOf(db, "A"), stock);
    // The stock row carries sydwbh 00000000 even when this save created it.
    QCOMPARE(db.scalar("select sydwbh from bgypkcb where bgypbh = 'A'").toString(), QString("00000000"));
    QCOMPARE(db.scalar("select dj from bgypb where bgypbh = 'A'").toDouble(), reference);
    QCOMPARE(ledgerMismatch(db), QString());
}

// Refusals, before anything is written or by a rollback: what the window shows and where the
// focus goes.
void TestStockSaves::checksBeforeWriting_data()
{
    QTest::addColumn<bool>("in");
    QTest::addColumn<QString>("supplierOrDepartment");
    QTest::addColumn<QString>("person");
    QTest::addColumn<QString>("text");  // invoice or reason
    QTest::addColumn<QList<DocumentLine>>("lines");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    const QList<DocumentLine> one{{"A", 1, 1}};
    // An empty document is refused with no message and focus on Edit3, with nothing written.
    QTest::newRow("stock-in without lines") << true << "G1" << "" << "" << QList<DocumentLine>{} << "" << "Edit3";
    QTest::newRow("stock-out without lines") << false << "D1" << "P1" << "" << QList<DocumentLine>{} << "" << "Edit3";
    QTest::newRow("no supplier") << true << "" << "" << "" << one << "请先到信息设置－办公用品信息中增加供应商信息！" << "gys1";
    QTest::newRow("no department") << false << "" << "" << "" << one << "请先到信息设置－公用信息－部门信息中增加部门！" << "bm1";
    QTest::newRow("no person") << false << "D1" << "" << "" << one << "请先到信息设置－公用信息－人员信息中增加人员！" << "ry1";
    // A quantity of 0.001 is refused as zero, not accepted as a small quantity.
    QTest::newRow("zero quantity") << true << "G1" << "" << "" << QList<DocumentLine>{{"A", 0.001, 1}} << "数量不能为0！" << "Edit7";
    QTest::newRow("negative quantity") << false << "D1" << "P1" << "" << QList<DocumentLine>{{"A", -1, 1}} << "数量输入错误！"
                                       << "Edit7";
    // The same item twice gets past the checks but fails while writing; the rollback must leave
    // the contents unchanged.
    QTest::newRow("one item twice") << true << "G1" << "" << "" << QList<DocumentLine>{{"A", 1, 1}, {"A", 2, 1}} << "保存失败。"
                                    << "";
    // Z, G9, D9 and P9 have no rows in the reference data, so these saves name rows that are not
    // there.
    QTest::newRow("stock-in of an item deleted meanwhile") << true << "G1" << "" << "" << QList<DocumentLine>{{"A", 1, 1}, {"Z", 1, 1}}
                                                           << "该记录已不存在，请重新查询。" << "";
    QTest::newRow("stock-out of an item deleted meanwhile") << false << "D1" << "P1" << "" << QList<DocumentLine>{{"A", 1, 1}, {"Z", 1, 1}}
                                                            << "该记录已不存在，请重新查询。" << "";
    // Deleted at another workstation while the window was open: the lists still offered them.
    QTest::newRow("stock-in from a supplier deleted meanwhile") << true << "G9" << "" << "" << one
                                                                << "该记录已不存在，请重新查询。" << "";
    QTest::newRow("stock-out to a department deleted meanwhile") << false << "D9" << "P1" << "" << one
                                                                 << "该记录已不存在，请重新查询。" << "";
    QTest::newRow("stock-out for a person deleted meanwhile") << false << "D1" << "P9" << "" << one
                                                              << "该记录已不存在，请重新查询。" << "";
    // The invoice column holds 25 of these characters but not 26. The next row checks the boundary
    // from the side that fits.
    QTest::newRow("invoice wider than its column") << true << "G1" << "" << QString(26, QChar(0x7EB8)) << one << "保存失败。" << "";
    QTest::newRow("invoice that fits") << true << "G1" << "" << QString(25, QChar(0x7EB8)) << one << "保存成功。" << "";
    QTest::newRow("reason wider than its column") << false << "D1" << "P1" << QString(128, QChar(0x7EB8)) << one << "保存失败。"
                                                  << "";
}

void TestStockSaves::checksBeforeWriting()
{
    QFETCH(bool, in);
    QFETCH(QString, supplierOrDepartment);
    QFETCH(QString, person);
    QFETCH(QString, text);
    QFETCH(QList<DocumentLine>, lines);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    TestHome home;
    Database &db = home.db();
    addReferenceRows(db);
    const QStringList before = contents(db);
    // A stock-in has no person, and the text is its invoice; a stock-out takes the text as its
    // reason.
    const SaveResult r = in ? StockInSave(db).save({Day, supplierOrDepartment, text, {}, lines})
                            : StockOutSave(db).save({Day, supplierOrDepartment, person, text, {}, {}, lines});
    QCOMPARE(r.message, message);
    QCOMPARE(r.focus, focus);
    // Only refused saves must leave the contents exactly as they were. The successful "invoice
    // that fits" row is checked by its message alone.
    if (!r.saved())
        QCOMPARE(contents(db), before);
}

// The supplier, department, person or item of a save not yet committed is deleted at another
// workstation: the deletion waits for the save and then refuses, as the row is in use. The
// document is never left naming a row that is gone.
void TestStockSaves::aDeletionWaitsForTheSaveThatNamesTheRow_data()
{
    QTest::addColumn<QString>("list");  // the reference list the row is deleted from
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("supplier") << "TFrmgysxx" << "G1" << "该项目已在物料入库中使用，不能删除！请先更改后再删除。或更改为无效。";
    QTest::newRow("department") << "TFrmbmxx" << "D2" << "该项目已在物料出库中使用，不能删除！请先更改后再删除。或设置为无效。";
    QTest::newRow("person") << "TFrmryxx" << "P1" << "该项目已在物料出库中使用，不能删除！请先更改后再删除。或更改为无效。";
    QTest::newRow("item") << "items" << "B" << "该项目已在物料出库中使用，不能删除！请先更改后再删除。或更改为无效。";
}

void TestStockSaves::aDeletionWaitsForTheSaveThatNamesTheRow()
{
    QFETCH(QString, list);
    QFETCH(QString, code);
    QFETCH(QString, message);
    TestHome home;
    Database &db = home.db();
    addReferenceRows(db);
    db.exec("insert into sybmb (sybmbh, sybmmc) values ('D2', '财务科')");  // a department nobody belongs to
    LockWait lock;
    QString refusal;
    QThread *other = nullptr;
    const auto join = qScopeGuard([&] {  // after the save's transaction ends, also when a check fails
        if (other)
            other->wait();
        delete other;
    });
    // Declared after the guard, so on an early return the transaction ends first and releases what
    // the deletion waits on; only then does the guard wait for the thread.
    Transaction save(db);
    // The supplier case uses a stock-in from G1. The other cases use a stock-out to D2 by P1 of A
    // and B, naming each row that is deleted.
    const SaveResult r = list == "TFrmgysxx" ? stockIn(db, {{"A", 1, 1}})
                                             : StockOutSave(db).save({Day, "D2", "P1", {}, {}, {}, {{"A", 1, 1}, {"B", 1, 1}}});
    QVERIFY(r.saved());
    // The deletion runs on its own thread over a second connection opened from the same
    // configuration, as another workstation would.
    other = QThread::create([&] {
        Database second;
        second.open(home.config());
        lock.watch(second);
        // Items are removed through MaterialItems; the other lists through a ReferenceEditor built
        // from the spec named by the list.
        refusal = list == "items" ? MaterialItems(second).remove(code)
                                  : ReferenceEditor(second, *ReferenceSpecs::find(list)).remove(code).message;
    });
    other->start();
    QTRY_VERIFY_WITH_TIMEOUT(lock.waited(db), 20000);  // the deletion has reached the row and waits for the save
    save.commit();
    // The deletion must finish within 60 seconds of the commit.
    QVERIFY(other->wait(60000));
    QCOMPARE(refusal, message);
    // Finds the table and code column of the list, to check that the row survived the refused
    // deletion.
    const auto [table, column] = list == "items" ? std::pair<QString, QString>("bgypb", "bgypbh")
                                                 : std::pair(ReferenceSpecs::find(list)->table, ReferenceSpecs::find(list)->codeColumn);
    QVERIFY(db.hasRow(QStringLiteral("select 1 from %1 where %2 = :c").arg(table, column), {{"c", code}}));
}

// A statement that fails in the middle of a save (the second line, after the first was written)
// rolls back everything: no header, no line, no stock, no reference price.
void TestStockSaves::failingStatementLeavesNothing_data()
{
    QTest::addColumn<QString>("save");
    QTest::addColumn<QString>("event");  // the statement that fails, for item B
    QTest::newRow("stock-in line") << "in" << "insert on bgyprkmx";
    QTest::newRow("stock-in reference price") << "in" << "update on bgypb";
    QTest::newRow("stock-in new stock row") << "in" << "insert on bgypkcb";
    QTest::newRow("stock-in stock change") << "in" << "update on bgypkcb";
    QTest::newRow("stock-out line") << "out" << "insert on bgypckmx";
    QTest::newRow("stock-out stock change") << "out" << "update on bgypkcb";
    QTest::newRow("return line") << "return" << "insert on ckthmx";
    QTest::newRow("return stock-out line") << "return" << "update on bgypckmx";
    QTest::newRow("return stock change") << "return" << "update on bgypkcb";
}

void TestStockSaves::failingStatementLeavesNothing()
{
    QFETCH(QString, save);
    QFETCH(QString, event);
    TestHome home;
    Database &db = home.db();
    addReferenceRows(db);
    QVERIFY(stockIn(db, {{"A", 10, 1}, {"B", 10, 1}}, Day.addDays(-2)).saved());
    QVERIFY(stockOut(db, {{"A", 4, 1}, {"B", 4, 1}}, Day.addDays(-1)).saved());
    // "insert on bgypkcb" needs an item without a stock row.
    if (event == "insert on bgypkcb")
        db.exec("delete from bgypkcb where bgypbh = 'B'");
    // The snapshot is taken after B's stock row is deleted, so that the rollback is compared
    // against that state.
    const QStringList before = contents(db);
    const QStringList actionOnTable = event.split(" on ");
    // Makes the named action on the named table fail with "disk failure" for rows of item B. A's
    // statements run first, so the failure comes in the middle of the save.
    TestEngine::refuse(db, "refuse", actionOnTable.first(), actionOnTable.last(), "new.bgypbh = 'B'", "disk failure");
    SaveResult r;
    if (save == "in")
        r = stockIn(db, {{"A", 1, 2}, {"B", 1, 2}});
    else if (save == "out")
        r = stockOut(db, {{"A", 1, 2}, {"B", 1, 2}});
    else
        r = ReturnSave(db).save({"C20240314000", Day, {}, {}, {{"A", 1}, {"B", 1}}});
    QCOMPARE(r.kind, SaveResult::Failed);
    QCOMPARE(r.message, QString("保存失败。"));
    QVERIFY2(r.detail.contains("disk failure"), qPrintable(r.detail));
    QCOMPARE(contents(db), before);
    // With B's stock row deleted by hand, the stock no longer matches the documents, so the ledger
    // check only holds in the other cases.
    if (event != "insert on bgypkcb")
        QCOMPARE(ledgerMismatch(db), QString());
}

// Quantities of two decimals moved in and out leave an exact stock: 0.1 + 0.2 - 0.3 is 0, which
// the "kcsl > 0" filters agree with; amounts carry no binary noise either.
void TestStockSaves::noFloatingPointResidue()
{
    TestHome home;
    Database &db = home.db();
    addReferenceRows(db);
    QVERIFY(stockIn(db, {{"A", 0.1, 0.1}}).saved());
    // 0.1 × 0.1 gives the first line's amount of 0.01; this second stock-in brings the stock to
    // 0.1 + 0.2.
    QVERIFY(stockIn(db, {{"A", 0.2, 3}}).saved());
    QVERIFY(stockOf(db, "A") == 0.3);  // exactly: QCOMPARE of doubles forgives the noise this is about
    // Stock-out of all 0.3 at 0.7, an amount of 0.21.
    QVERIFY(stockOut(db, {{"A", 0.3, 0.7}}).saved());
    QVERIFY(stockOf(db, "A") == 0.0);
    // A stock of exactly 0 is counted by neither "kcsl > 0" nor by any residue such as 5.5e-17.
    QCOMPARE(db.scalar("select count(*) from bgypkcb where kcsl > 0").toInt(), 0);
    QCOMPARE(db.scalar("select count(*) from bgypkcb where kcsl = 0").toInt(), 1);
    QVERIFY(db.scalar("select je from bgyprkmx where rkbh = 'I20240315000'").toDouble() == 0.01);
    QVERIFY(db.scalar("select je from bgypckmx").toDouble() == 0.21);
    // StockArithmetic::amount(quantity, price) multiplies without binary noise: 3 × 0.1 is exactly
    // 0.3, and 7 × 0.0125 is exactly 0.0875.
    QVERIFY(StockArithmetic::amount(3, 0.1) == 0.3);
    QVERIFY(StockArithmetic::amount(7, 0.0125) == 0.0875);
    QCOMPARE(ledgerMismatch(db), QString());
    // The stock recomputed from the documents is also exactly 0.
    QVERIFY(StockLedger(db).recomputed().value("A") == 0.0);
}

void TestStockSaves::priceHistory()
{
    TestHome home;
    Database &db = home.db();
    addReferenceRows(db);
    // A's stock-in prices are 2.5, then 1.25, then 3.0125. B's 9 is another item and does not
    // count for A.
    QVERIFY(stockIn(db, {{"A", 1, 2.5}, {"B", 1, 9}}, Day.addDays(-2)).saved());
    QVERIFY(stockIn(db, {{"A", 1, 1.25}}, Day.addDays(-1)).saved());
    QVERIFY(stockIn(db, {{"A", 1, 3.0125}}).saved());
    PriceHistory prices(db);
    QCOMPARE(prices.lowest("A"), std::optional<double>(1.25));
    QCOMPARE(prices.highest("A"), std::optional<double>(3.0125));
    // Prices are printed without padding: 1.25 stays as 1.25 and 3.0125 keeps its four decimals.
    QCOMPARE(PriceHistory::lowestMessage("打印纸A4", prices.lowest("A")), QString("打印纸A4，历史最低价：1.25"));
    QCOMPARE(PriceHistory::highestMessage("打印纸A4", prices.highest("A")), QString("打印纸A4，历史最高价：3.0125"));
    // C never had a stock-in, so it has no price. Its message ends right after the colon.
    QCOMPARE(prices.lowest("C"), std::nullopt);
    QCOMPARE(PriceHistory::highestMessage("订书钉", prices.highest("C")), QString("订书钉，历史最高价："));
}

QTEST_GUILESS_MAIN(TestStockSaves)
#include "test_stocksaves.moc"
