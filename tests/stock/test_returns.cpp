#include "stockfixture.h"
#include "testsupport.h"
#include "stock/returnsave.h"
#include <QThread>
#include <QtTest>
#include <atomic>

using namespace StockFixture;

class TestReturns : public QObject {
    Q_OBJECT
private slots:
    void init() { logIn(); }
    void partReturnedThenTheRest();
    void allZeroWritesTheDocumentAndChangesNothing();
    void quantityMessage_data();
    void quantityMessage();
    void overReturnIsRefusedInsideTheSave();
    void concurrentReturnsNeverGiveBackMoreThanIsOut();
    void onlyTheShownDocumentIsReturnedAgainst();
    void numberFoundInAnyLetterCase_data();
    void numberFoundInAnyLetterCase();

private:
    // Stock-in of 20 A and 20 B, then C20240315000 giving out 10 A at 2.5 and 3 B at 1.
    static void giveOut(Database &db);
};

void TestReturns::giveOut(Database &db)
{
    addReferenceRows(db);
    QVERIFY(stockIn(db, {{"A", 20, 2}, {"B", 20, 1}}, Day.addDays(-1)).saved());
    QVERIFY(stockOut(db, {{"A", 10, 2.5}, {"B", 3, 1}}).saved());
}

// 10 given out, 4 returned: the line keeps 6 at the same price, the stock is 4 higher and the return
// line records the line as it stood. A second return sees 6 and may give back all of it.
void TestReturns::partReturnedThenTheRest()
{
    TestHome home;
    Database &db = home.db();
    giveOut(db);
    ReturnSave returns(db);
    std::optional<StockOutForReturn> shown = returns.load(" C20240315000 ");
    QVERIFY(shown);
    QCOMPARE(shown->number, QString("C20240315000"));
    QCOMPARE(shown->date, Day);
    QCOMPARE(QStringList({shown->department, shown->person, shown->reason, shown->productionOrder, shown->remark}),
             QStringList({"办公室", "张三", "领用", "S-1", "备注"}));
    QCOMPARE(shown->lines.rowCount(), 2);
    QCOMPARE(shown->lines.text(0, "bgypmc"), QString("打印纸A4"));
    QCOMPARE(shown->lines.text(0, "jldwmc"), QString("包"));

    SaveResult r = returns.save({shown->number, Day, " 多领 ", " 退回 ", {{"A", 4}}});
    QVERIFY2(r.saved(), qPrintable(r.message + r.detail));
    QCOMPARE(r.number, QString("O20240315000"));
    QSqlQuery h = db.exec("select ckbh, thsj, thyy, sydwbh, czybh, bz, zt from ckthzb where thdbh = :n", {{"n", r.number}});
    QVERIFY(h.next());
    QCOMPARE(QStringList({h.value(0).toString(), h.value(1).toDate().toString(Qt::ISODate), h.value(2).toString(),
                          h.value(3).toString(), h.value(4).toString(), h.value(5).toString(), h.value(6).toString()}),
             QStringList({"C20240315000", "2024-03-15", "多领", "00000000", "0001", "退回", "0"}));
    const auto row = [&](const QString &sql, const QString &key) {
        QSqlQuery q = db.exec(sql, {{"k", key}});
        QList<double> v;
        if (q.next())
            for (int c = 0; c < 5; ++c)
                v << q.value(c).toDouble();
        return v;
    };
    const QString outLine = "select sl, dj, je, lysl, thsl from bgypckmx where ckbh = 'C20240315000' and bgypbh = :k";
    const QString returnLine = "select sl, dj, je, lysl, thsl from ckthmx where thdbh = :k and bgypbh = 'A'";
    QCOMPARE(row(outLine, "A"), QList<double>({6, 2.5, 15, 10, 4}));
    QCOMPARE(row(returnLine, "O20240315000"), QList<double>({10, 2.5, 25, 10, 4}));
    QCOMPARE(row(outLine, "B"), QList<double>({3, 1, 3, 3, 0}));  // returned nothing, unchanged
    QCOMPARE(stockOf(db, "A"), 20.0 - 10 + 4);
    QCOMPARE(ledgerMismatch(db), QString());

    shown = returns.load("C20240315000");
    QCOMPARE(shown->lines.value(0, "sl").toDouble(), 6.0);
    QCOMPARE(shown->lines.value(0, "thsl").toDouble(), 0.0);  // the total returned so far is never shown
    QCOMPARE(ReturnSave::quantityMessage(7, 6), QString("退回数量不能大于当前数量！"));
    r = returns.save({shown->number, Day, {}, {}, {{"A", 6}, {"B", 0.5}}});
    QVERIFY2(r.saved(), qPrintable(r.message + r.detail));
    QCOMPARE(r.number, QString("O20240315001"));
    QCOMPARE(row(outLine, "A"), QList<double>({0, 2.5, 0, 10, 10}));
    QCOMPARE(row(outLine, "B"), QList<double>({2.5, 1, 2.5, 3, 0.5}));
    QCOMPARE(row(returnLine, "O20240315001"), QList<double>({6, 2.5, 15, 10, 6}));
    QCOMPARE(stockOf(db, "A"), 20.0);
    QCOMPARE(stockOf(db, "B"), 17.5);
    QCOMPARE(ledgerMismatch(db), QString());
}

void TestReturns::allZeroWritesTheDocumentAndChangesNothing()
{
    TestHome home;
    Database &db = home.db();
    giveOut(db);
    const QStringList before = contents(db);
    const SaveResult r = ReturnSave(db).save({"C20240315000", Day, {}, {}, {}});
    QVERIFY2(r.saved(), qPrintable(r.message + r.detail));
    QCOMPARE(db.scalar("select count(*) from ckthzb").toInt(), 1);
    QCOMPARE(db.scalar("select count(*) from ckthmx where thdbh = :n and thsl = 0", {{"n", r.number}}).toInt(), 2);
    QStringList after = contents(db);
    // Only the return document and the record of its number are new.
    after.removeIf([](const QString &row) { return row.startsWith("ckth") || row.startsWith("djbhb: O|"); });
    QCOMPARE(after, before);
}

void TestReturns::quantityMessage_data()
{
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("current");
    QTest::addColumn<QString>("message");
    QTest::newRow("some") << 4.0 << 10.0 << "";
    QTest::newRow("all") << 5.0 << 5.0 << "";
    QTest::newRow("nothing") << 0.0 << 5.0 << "";
    QTest::newRow("more than is out") << 7.0 << 5.0 << "退回数量不能大于当前数量！";
    QTest::newRow("a hundredth more") << 5.01 << 5.0 << "退回数量不能大于当前数量！";
    QTest::newRow("below zero") << -1.0 << 5.0 << "退回数量不能小于0！";
    QTest::newRow("sums with binary noise") << 0.3 << 0.1 + 0.2 << "";
    QTest::newRow("noise the other way") << 0.1 + 0.2 << 0.3 << "";
}

void TestReturns::quantityMessage()
{
    QFETCH(double, quantity);
    QFETCH(double, current);
    QFETCH(QString, message);
    QCOMPARE(ReturnSave::quantityMessage(quantity, current), message);
}

// The limit is checked again inside the save against the line as it stands: another workstation
// returned 7 of the 10 after this window loaded them, so 5 is refused and nothing is written.
void TestReturns::overReturnIsRefusedInsideTheSave()
{
    TestHome home;
    Database &db = home.db();
    giveOut(db);
    const std::optional<StockOutForReturn> shown = ReturnSave(db).load("C20240315000");
    QCOMPARE(shown->lines.value(0, "sl").toDouble(), 10.0);
    {
        Database other;
        other.open(home.config());
        QVERIFY(ReturnSave(other).save({"C20240315000", Day, {}, {}, {{"A", 7}}}).saved());
    }
    const QStringList before = contents(db);
    QCOMPARE(ReturnSave::quantityMessage(5, shown->lines.value(0, "sl").toDouble()), QString());  // the window's view
    SaveResult r = ReturnSave(db).save({shown->number, Day, {}, {}, {{"A", 5}}});
    QCOMPARE(r.kind, SaveResult::Refused);
    QCOMPARE(r.message, QString("打印纸A4：退回数量不能大于当前数量！"));
    QCOMPARE(contents(db), before);
    r = ReturnSave(db).save({shown->number, Day, {}, {}, {{"B", -1}}});
    QCOMPARE(r.message, QString("签字笔：退回数量不能小于0！"));
    QCOMPARE(contents(db), before);
    QVERIFY(ReturnSave(db).save({shown->number, Day, {}, {}, {{"A", 3}}}).saved());
    QCOMPARE(db.scalar("select sl from bgypckmx where bgypbh = 'A'").toDouble(), 0.0);
    QCOMPARE(ledgerMismatch(db), QString());
}

// Two workstations return 6 of the same 10 at the same moment: one return is saved, the other is
// refused whole, and the line never goes below zero.
void TestReturns::concurrentReturnsNeverGiveBackMoreThanIsOut()
{
    TestHome home;
    Database &db = home.db();
    giveOut(db);
    std::atomic<bool> go = false;
    SaveResult otherResult;
    QThread *other = QThread::create([&] {
        Database second;
        second.open(home.config());
        while (!go)
            QThread::yieldCurrentThread();
        otherResult = ReturnSave(second).save({"C20240315000", Day, {}, {}, {{"A", 6}}});
    });
    other->start();
    go = true;
    const SaveResult mine = ReturnSave(db).save({"C20240315000", Day, {}, {}, {{"A", 6}}});
    QVERIFY(other->wait(30000));
    delete other;
    QCOMPARE(int(mine.saved()) + int(otherResult.saved()), 1);
    const SaveResult &refused = mine.saved() ? otherResult : mine;
    QCOMPARE(refused.message, QString("打印纸A4：退回数量不能大于当前数量！"));
    QCOMPARE(db.scalar("select count(*) from ckthzb").toInt(), 1);
    QCOMPARE(db.scalar("select sl from bgypckmx where bgypbh = 'A'").toDouble(), 4.0);
    QCOMPARE(db.scalar("select thsl from bgypckmx where bgypbh = 'A'").toDouble(), 6.0);
    QCOMPARE(ledgerMismatch(db), QString());
}

// A number typed after the lines were loaded that does not exist loads nothing; the save goes to
// the document whose lines are shown. A number that names no document is refused.
void TestReturns::onlyTheShownDocumentIsReturnedAgainst()
{
    TestHome home;
    Database &db = home.db();
    giveOut(db);
    QVERIFY(stockOut(db, {{"A", 2, 2.5}}).saved());  // C20240315001
    ReturnSave returns(db);
    const std::optional<StockOutForReturn> shown = returns.load("C20240315000");
    QCOMPARE(returns.load("C20249999000"), std::nullopt);
    QCOMPARE(returns.load("  "), std::nullopt);
    QCOMPARE(ReturnSave::notFoundMessage(), QString("该出库单编号不存在，请确认后重新输入！"));
    const QStringList before = contents(db);
    SaveResult r = returns.save({"C20249999000", Day, {}, {}, {{"A", 1}}});
    QCOMPARE(r.message, QString("该出库单编号不存在，请确认后重新输入！"));
    QCOMPARE(r.focus, QString("Edit1"));
    QCOMPARE(contents(db), before);
    r = returns.save({"", Day, {}, {}, {{"A", 1}}});
    QCOMPARE(r.message, QString("请输入出库单编号！"));
    QCOMPARE(contents(db), before);
    r = returns.save({shown->number, Day, {}, {}, {{"Z", 1}}});  // an item the document does not hold
    QCOMPARE(r.kind, SaveResult::Refused);
    QCOMPARE(contents(db), before);

    QVERIFY(returns.save({shown->number, Day, {}, {}, {{"A", 1}}}).saved());
    QCOMPARE(db.scalar("select ckbh from ckthzb").toString(), QString("C20240315000"));
    QCOMPARE(db.scalar("select sl from bgypckmx where ckbh = 'C20240315000' and bgypbh = 'A'").toDouble(), 9.0);
    QCOMPARE(db.scalar("select sl from bgypckmx where ckbh = 'C20240315001' and bgypbh = 'A'").toDouble(), 2.0);
    QCOMPARE(ledgerMismatch(db), QString());
}

// The number as a user types it, in any letter case: the document is the stored number's, and the
// return is saved against it. Of two numbers that differ only in case, the one typed exactly wins.
void TestReturns::numberFoundInAnyLetterCase_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("twin");  // a number differing only in case is stored too
    QTest::addColumn<QString>("found");
    QTest::newRow("small letter") << "c20240315000" << false << "C20240315000";
    QTest::newRow("small letter, blanks around") << " c20240315000 " << false << "C20240315000";
    QTest::newRow("as stored") << "C20240315000" << false << "C20240315000";
    QTest::newRow("twin typed exactly") << "c20240315000" << true << "c20240315000";
    QTest::newRow("the other twin typed exactly") << "C20240315000" << true << "C20240315000";
    QTest::newRow("one digit short") << "c2024031500" << false << "";
}

void TestReturns::numberFoundInAnyLetterCase()
{
    QFETCH(QString, typed);
    QFETCH(bool, twin);
    QFETCH(QString, found);
    TestHome home;
    Database &db = home.db();
    giveOut(db);
    if (twin) {
        db.exec("insert into bgypckzb (ckbh, cksj, sybmbh, syrbh) values ('c20240315000', :d, 'D1', 'P1')", {{"d", Day}});
        db.exec("insert into bgypckmx (ckbh, bgypbh, sl, dj, je, lysl, thsl) values ('c20240315000', 'C', 4, 1, 4, 4, 0)");
    }
    ReturnSave returns(db);
    const std::optional<StockOutForReturn> shown = returns.load(typed);
    QCOMPARE(shown ? shown->number : QString(), found);
    if (!shown)
        return;
    const QString item = shown->lines.text(0, "bgypbh");
    QCOMPARE(item, QString(found == "C20240315000" ? "A" : "C"));
    QVERIFY(returns.save({shown->number, Day, {}, {}, {{item, 1}}}).saved());
    QCOMPARE(db.scalar("select ckbh from ckthzb").toString(), found);
    QCOMPARE(db.scalar("select thsl from bgypckmx where ckbh = :c and bgypbh = :b", {{"c", found}, {"b", item}}).toDouble(), 1.0);
}

QTEST_GUILESS_MAIN(TestReturns)
#include "test_returns.moc"
