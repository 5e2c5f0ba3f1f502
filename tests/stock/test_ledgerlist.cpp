// The stock ledger list (categories, situations, colours, quick find) and the ledger rebuilt from
// the documents, as the ledger window and the stock alert read them.
#include "testsupport.h"
#include "ledgerfixture.h"
#include "stockfixture.h"
#include "stock/ledgerlist.h"
#include "stock/returnsave.h"
#include <QThread>
#include <QtTest>
#include <atomic>

using LedgerList::Situation;
using LedgerList::Level;

// Every test opens its own TestHome, so no rows carry over from one test or data row to the next.
class TestLedgerList : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init before each test and each data row, so logIn runs again for every case.
    void init() { StockFixture::logIn(); }
    void list_data();
    void list();
    void rowsCarryTheirValues();
    void valuesAreBound();
    void shortages_data();
    void shortages();
    void level_data();
    void level();
    void quickFind_data();
    void quickFind();
    void rebuildFromTheDocuments();
    void failedRebuildKeepsTheOldLedger();
    void rebuildWhileAnotherWorkstationSaves();
    void twoWorkstationsRebuildAtOnce();
};

void TestLedgerList::list_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<Situation>("situation");
    QTest::addColumn<QStringList>("expected");
    // AllCategories is passed where a category code goes and means no category filter;
    // valuesAreBound shows it binds no value.
    const QString all = LedgerList::AllCategories;
    QTest::newRow("all, 全部") << all << Situation::All << QStringList{"0001", "0002", "0003", "0004", "0005", "0006", "0007"};
    // The three situations do not split the seven items between them: 0004 and 0007 appear under
    // none of within, below or above.
    QTest::newRow("all, within") << all << Situation::WithinLimits << QStringList{"0003", "0005"};
    QTest::newRow("all, below") << all << Situation::BelowLower << QStringList{"0001", "0006"};
    QTest::newRow("all, above") << all << Situation::AboveUpper << QStringList{"0002"};
    QTest::newRow("L1, 全部") << "L1" << Situation::All << QStringList{"0001", "0002", "0005"};
    QTest::newRow("L1, within") << "L1" << Situation::WithinLimits << QStringList{"0005"};
    QTest::newRow("L1, below") << "L1" << Situation::BelowLower << QStringList{"0001"};
    QTest::newRow("L1, above") << "L1" << Situation::AboveUpper << QStringList{"0002"};
    QTest::newRow("L2, 全部") << "L2" << Situation::All << QStringList{"0003", "0004", "0006"};
    QTest::newRow("L2, within") << "L2" << Situation::WithinLimits << QStringList{"0003"};
    QTest::newRow("L2, below") << "L2" << Situation::BelowLower << QStringList{"0006"};
    QTest::newRow("L2, above") << "L2" << Situation::AboveUpper << QStringList{};
    // A quote or percent sign in a category code neither breaks the query nor widens the match:
    // only 0007 comes back.
    QTest::newRow("code with quote and percent") << "X'%" << Situation::All << QStringList{"0007"};
    // An empty category, as when no tree node is chosen, lists nothing rather than everything.
    QTest::newRow("no node selected") << "" << Situation::All << QStringList{};
    QTest::newRow("unknown category") << "L9" << Situation::All << QStringList{};
}

void TestLedgerList::list()
{
    QFETCH(QString, category);
    QFETCH(Situation, situation);
    QFETCH(QStringList, expected);
    TestHome home;
    LedgerFixture::addItems(home.db());
    QCOMPARE(LedgerFixture::codes(LedgerList::stock(home.db(), category, situation)), expected);
}

void TestLedgerList::rowsCarryTheirValues()
{
    TestHome home;
    LedgerFixture::addItems(home.db());
    const RowSet rows = LedgerList::stock(home.db(), "L1", Situation::All);
    QCOMPARE(rows.columns(), QStringList({"bgypbh", "txm", "zjm", "bgypmc", "bgypgg", "jldwmc", "kcsl", "kcxx", "kcsx", "dj", "je"}));
    // Row 1 of L1 is 0002: stock 50 over its upper limit of 40, value 50 × 1.5 = 75, and an empty
    // bgypgg.
    QCOMPARE(rows.row(1), QVariantList({"0002", "6902", "FYZ", "复印纸", "", "包", 50.0, 10.0, 40.0, 1.5, 75.0}));
    QCOMPARE(rows.value(0, "je").toDouble(), 10.0);  // 5 × 2
}

void TestLedgerList::valuesAreBound()
{
    // Spliced into the text, this value would turn the category test into one every row passes.
    const QString hostile = "L1' or '1' = '1";
    const SqlStatement s = LedgerList::statement(hostile, Situation::BelowLower);
    // The value reaches the statement only as the bound category parameter, never as text.
    QVERIFY(!s.text.contains(hostile));
    QCOMPARE(s.values.value("category").toString(), hostile);
    const SqlStatement all = LedgerList::statement(LedgerList::AllCategories, Situation::All);
    // AllCategories binds nothing and does not appear in the text: it is never matched as a code.
    QVERIFY(all.values.isEmpty());
    QVERIFY(!all.text.contains(LedgerList::AllCategories));
    TestHome home;
    LedgerFixture::addItems(home.db());
    QVERIFY(LedgerList::stock(home.db(), hostile, Situation::All).isEmpty());
}

void TestLedgerList::shortages_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("all categories") << LedgerList::AllCategories << QStringList{"0001", "0006"};
    QTest::newRow("L1") << "L1" << QStringList{"0001"};
    QTest::newRow("L2") << "L2" << QStringList{"0006"};
    // Category X'% holds only 0007, which is not below its lower limit.
    QTest::newRow("none short") << "X'%" << QStringList{};
}

// Only active items with a stock row below their lower limit: the retired 0009 and 0010 without a
// stock row are short too, yet never listed.
void TestLedgerList::shortages()
{
    QFETCH(QString, category);
    QFETCH(QStringList, expected);
    TestHome home;
    LedgerFixture::addItems(home.db());
    QCOMPARE(LedgerFixture::codes(LedgerList::shortages(home.db(), category)), expected);
}

void TestLedgerList::level_data()
{
    QTest::addColumn<QVariant>("stock");
    QTest::addColumn<QVariant>("lower");
    QTest::addColumn<QVariant>("upper");
    QTest::addColumn<Level>("expected");
    const QVariant none;
    QTest::newRow("below") << QVariant(5.0) << QVariant(10.0) << QVariant(40.0) << Level::Short;
    QTest::newRow("on the lower limit") << QVariant(10.0) << QVariant(10.0) << QVariant(40.0) << Level::Normal;
    QTest::newRow("on the upper limit") << QVariant(40.0) << QVariant(10.0) << QVariant(40.0) << Level::Normal;
    QTest::newRow("above") << QVariant(50.0) << QVariant(10.0) << QVariant(40.0) << Level::Excess;
    // Stock 5 is under the lower limit 10 and over the upper limit 1 at once; the lower limit
    // decides, so Short.
    QTest::newRow("below wins over above") << QVariant(5.0) << QVariant(10.0) << QVariant(1.0) << Level::Short;
    // Missing limits count as 0 on both sides: 5 is over an upper limit of 0, 0 sits on both
    // limits, and −1 is under the lower one.
    QTest::newRow("no limits, positive stock") << QVariant(5.0) << none << none << Level::Excess;
    QTest::newRow("no limits, no stock") << QVariant(0.0) << none << none << Level::Normal;
    QTest::newRow("no limits, negative stock") << QVariant(-1.0) << none << none << Level::Short;
    // Text values are converted: "3" counts as 3 and empty limits as 0, so 3 is over the upper
    // limit.
    QTest::newRow("empty texts count 0") << QVariant("3") << QVariant("") << QVariant("") << Level::Excess;
    // With no upper limit the upper counts as 0, so 2 is Excess although it clears the lower limit
    // of 1.
    QTest::newRow("only a lower limit") << QVariant(2.0) << QVariant(1.0) << none << Level::Excess;
}

void TestLedgerList::level()
{
    QFETCH(QVariant, stock);
    QFETCH(QVariant, lower);
    QFETCH(QVariant, upper);
    QFETCH(Level, expected);
    QCOMPARE(LedgerList::level(stock, lower, upper), expected);
}

void TestLedgerList::quickFind_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");  // item code; empty for no row
    QTest::newRow("code prefix") << "0003" << "0003";
    // 000 is a prefix of every code, and the first row in list order, 0001, is the one returned.
    QTest::newRow("code prefix, first in order") << "000" << "0001";
    // 902 sits inside 0002's bar code 6902, not at its start: bar codes match anywhere in them.
    QTest::newRow("bar code inside") << "902" << "0002";
    QTest::newRow("mnemonic in any case") << "qzb" << "0003";
    QTest::newRow("name only") << "书钉" << "0004";
    QTest::newRow("blank around") << "  书钉 " << "0004";
    // 0002's bar code 6902 also holds 690, yet 0001, earlier in the list, is returned.
    QTest::newRow("bar code before name") << "690" << "0001";
    QTest::newRow("nothing matches") << "墨水" << "";
    // Text that is only blanks finds no row rather than the first one.
    QTest::newRow("blank") << "  " << "";
}

void TestLedgerList::quickFind()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    TestHome home;
    LedgerFixture::addItems(home.db());
    const RowSet rows = LedgerList::stock(home.db(), LedgerList::AllCategories, Situation::All);
    const int row = LedgerList::quickFind(rows, text);
    QCOMPARE(row < 0 ? QString() : rows.text(row, "bgypbh"), expected);
}

// Stock-ins of 10 and 5, a stock-out of 8 and 3 of it returned: 15 − (8 − 3) = 10. An item only ever
// given out keeps its negative stock, and an item without documents loses its stock row.
void TestLedgerList::rebuildFromTheDocuments()
{
    using namespace StockFixture;
    TestHome home;
    Database &db = home.db();
    addReferenceRows(db);
    // Limits of 1 and 100 leave A's rebuilt 10 within them, so C at −5 is the only shortage.
    db.exec("update bgypb set kcxx = 1, kcsx = 100");
    QVERIFY(stockIn(db, {{"A", 10, 1}}).saved());
    QVERIFY(stockIn(db, {{"A", 5, 1}}).saved());
    const SaveResult out = stockOut(db, {{"A", 8, 1}, {"C", 5, 1}});
    QVERIFY(out.saved());
    QVERIFY(ReturnSave(db).save({out.number, Day, {}, {}, {{"A", 3}}}).saved());
    db.exec("update bgypkcb set kcsl = 99");  // a ledger gone wrong
    db.exec("insert into bgypkcb (bgypbh, kcsl, sydwbh) values ('B', 7, '00000000')");  // B has no documents

    StockLedger(db).rebuild();
    const RowSet rows = LedgerList::stock(db, LedgerList::AllCategories, Situation::All);
    // B's row is gone because B has no documents; A and C stay in code order.
    QCOMPARE(LedgerFixture::codes(rows), QStringList({"A", "C"}));
    QCOMPARE(rows.value(0, "kcsl").toDouble(), 10.0);
    // C was given out 5 and never stocked in, so its rebuilt stock is −5.
    QCOMPARE(rows.value(1, "kcsl").toDouble(), -5.0);
    QCOMPARE(LedgerFixture::codes(LedgerList::shortages(db, LedgerList::AllCategories)), QStringList({"C"}));
    // Every row left carries sydwbh '00000000', the value the hand-made B row also used.
    QCOMPARE(db.scalar("select count(*) from bgypkcb where sydwbh <> '00000000'").toInt(), 0);
    QCOMPARE(ledgerMismatch(db), QString());
}

// The rebuild corrects the ledger in one transaction: when one of its writes fails, every old
// ledger row stays exactly as it was, a wrong stock and a row without documents included. Once
// nothing stands in its way the rebuild puts the ledger right.
void TestLedgerList::failedRebuildKeepsTheOldLedger()
{
    using namespace StockFixture;
    TestHome home;
    Database &db = home.db();
    addReferenceRows(db);
    QVERIFY(stockIn(db, {{"A", 10, 1}, {"B", 5, 1}}).saved());
    QVERIFY(stockOut(db, {{"A", 8, 1}, {"C", 2, 1}}).saved());  // C was never stocked in
    QVERIFY(ReturnSave(db).save({"C20240315000", Day, {}, {}, {{"A", 3}}}).saved());
    db.exec("update bgypkcb set kcsl = 99 where bgypbh = 'B'");  // a ledger gone wrong
    db.exec("insert into bgypkcb (bgypbh, kcsl, sydwbh) values ('Z', 3, '00000000')");  // Z has no documents
    // Each row is read as code, stock and sydwbh joined by '|', so a change to any column shows.
    auto ledger = [&db] {
        QStringList rows;
        QSqlQuery q = db.exec("select bgypbh, kcsl, sydwbh from bgypkcb order by bgypbh");
        while (q.next())
            rows << q.value(0).toString() + '|' + q.value(1).toString() + '|' + q.value(2).toString();
        return rows;
    };
    const QStringList before = ledger();
    QCOMPARE(before.size(), 4);
    // From here the database refuses any update of B's ledger row, so the rebuild meets a failing
    // write.
    TestEngine::refuse(db, "refuse", "update", "bgypkcb", "new.bgypbh = 'B'", "full");
    QVERIFY_THROWS_EXCEPTION(DbError, StockLedger(db).rebuild());
    // Neither the correction of B nor the removal of Z survives the failure: all four rows read as
    // before.
    QCOMPARE(ledger(), before);
    QCOMPARE(stockOf(db, "B"), 99.0);

    TestEngine::dropRefusal(db, "refuse", "bgypkcb");
    StockLedger(db).rebuild();
    QCOMPARE(ledgerMismatch(db), QString());
    const QMap<QString, double> expected{{"A", 5.0}, {"B", 5.0}, {"C", -2.0}};  // A: 10 - (8 - 3); Z gone
    QCOMPARE(StockLedger(db).stored(), expected);
}

// Two workstations press 更新库存 at the same moment on a ledger gone wrong: each finds the same
// correction, and it is made once, not twice.
void TestLedgerList::twoWorkstationsRebuildAtOnce()
{
    using namespace StockFixture;
    TestHome home;
    Database &db = home.db();
    addReferenceRows(db);
    QVERIFY(stockIn(db, {{"A", 10, 1}, {"B", 5, 1}}).saved());
    // Whether the two rebuilds overlap varies from run to run; twelve rounds give them many
    // chances to meet.
    for (int round = 0; round < 12; ++round) {
        // Each round breaks the ledger again: A's stock wrong and B's row missing.
        db.exec("update bgypkcb set kcsl = 99 where bgypbh = 'A'");
        db.exec("delete from bgypkcb where bgypbh = 'B'");
        // Each thread opens its own connection, then spins until both are ready, so the rebuilds
        // start together.
        std::atomic<int> ready = 0;
        QStringList errors[2];
        QList<QThread *> threads;
        for (int w = 0; w < 2; ++w)
            threads << QThread::create([&, w] {
                Database mine;
                mine.open(home.config());
                ++ready;
                while (ready < 2)
                    QThread::yieldCurrentThread();
                try {
                    StockLedger(mine).rebuild();
                } catch (const DbError &e) {
                    // Failures are collected rather than checked here, since QtTest's checks
                    // belong to the test's own thread.
                    errors[w] << e.message();
                }
            });
        for (QThread *t : threads)
            t->start();
        for (QThread *t : threads) {
            // A minute bounds the wait, so a deadlock fails the test instead of hanging it.
            QVERIFY(t->wait(60000));
            delete t;
        }
        QCOMPARE(errors[0].join("; ") + errors[1].join("; "), QString());
        // A back at 10 and B's row recreated once with 5, whichever rebuild came first.
        QCOMPARE(StockLedger(db).stored(), (QMap<QString, double>{{"A", 10.0}, {"B", 5.0}}));
    }
}

// Rebuilds run while another workstation keeps saving stock-ins, stock-outs and returns: no save
// fails, and no movement is lost or counted twice, whichever way a save and a rebuild meet.
void TestLedgerList::rebuildWhileAnotherWorkstationSaves()
{
    using namespace StockFixture;
    TestHome home;
    Database &db = home.db();
    addReferenceRows(db);
    QVERIFY(stockIn(db, {{"A", 100, 1}, {"B", 100, 1}}).saved());
    constexpr int Saves = 12;
    std::atomic<bool> go = false, done = false;
    QStringList otherErrors;
    QThread *other = QThread::create([&] {
        Database second;
        second.open(home.config());
        while (!go)
            QThread::yieldCurrentThread();
        for (int i = 0; i < Saves; ++i) {
            // One round: stock-in of C 1 and A 2, stock-out of A 3 and B 1, then B 1 returned: A
            // −1, B 0, C +1 per round.
            QList<SaveResult> results = {stockIn(second, {{"C", 1, 1}, {"A", 2, 1}}),
                                         stockOut(second, {{"A", 3, 1}, {"B", 1, 1}})};
            // The return needs the stock-out's number, so it is only attempted when the stock-out
            // saved.
            if (results.last().saved())
                results << ReturnSave(second).save({results.last().number, Day, {}, {}, {{"B", 1}}});
            for (const SaveResult &r : std::as_const(results))
                if (!r.saved())
                    otherErrors << r.message + r.detail;
        }
        done = true;
    });
    other->start();
    go = true;
    int rebuilds = 0;
    // Rebuilds go on as long as the other thread is saving, and at least three times even if it
    // finishes first.
    while (!done || rebuilds < 3) {
        StockLedger(db).rebuild();
        ++rebuilds;
        // A pause as between two clicks: SQLite's waiting writer is not queued, so rebuilds back
        // to back would keep the other workstation out past its wait for the lock.
        QThread::msleep(5);
    }
    QVERIFY(other->wait(60000));
    delete other;
    QCOMPARE(otherErrors.join("; "), QString());
    QCOMPARE(ledgerMismatch(db), QString());
    // Twelve rounds of the per-round change: A 100 − 12 = 88, B unchanged at 100, C 12.
    const QMap<QString, double> expected{{"A", 100.0 - Saves}, {"B", 100.0}, {"C", double(Saves)}};
    QCOMPARE(StockLedger(db).stored(), expected);
}

QTEST_GUILESS_MAIN(TestLedgerList)
#include "test_ledgerlist.moc"
