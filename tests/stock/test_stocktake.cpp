// The stock-take: the snapshot, counts from one or several workstations, the differences with the
// items moved since the snapshot, and the posting, which the ledger, its check and the movement
// statement then count like any other movement.
#include "testsupport.h"
#include "stockfixture.h"
#include "stock/movementstatement.h"
#include "stock/stocktake.h"
#include "spreadsheet/spreadsheetreader.h"
#include "maintenance/backup.h"
#include "maintenance/restore.h"
#include <QThread>
#include <QtTest>
#include <atomic>

using namespace StockFixture;
using Mode = StockTake::Mode;

namespace {
const QDate TakeDay{2024, 3, 20};

// Creates a sheet for TakeDay with the given categories and blind flag. Empty categories give
// every category, as the first test's full sheet shows. The remark is passed with spaces around it
// so the header can be seen to store it trimmed. qFatal ends the whole run on failure, so no test
// goes on with an empty number.
QString newTake(Database &db, bool blind = false, const QStringList &categories = {})
{
    const SaveResult r = StockTake(db).create({TakeDay, categories, QStringLiteral(" 年终盘点 "), blind});
    if (!r.saved())
        qFatal("stock-take not created: %s %s", qPrintable(r.message), qPrintable(r.detail));
    return r.number;
}

// Item → value of column, for the rows of a list.
QMap<QString, QVariant> byItem(const RowSet &rows, const QString &column)
{
    QMap<QString, QVariant> result;
    for (int r = 0; r < rows.rowCount(); ++r)
        result.insert(rows.text(r, "bgypbh"), rows.value(r, column));
    return result;
}

double book(Database &db, const QString &take, const QString &item)
{
    return db.scalar("select zmsl from pdmx where pdbh = :p and bgypbh = :b", {{"p", take}, {"b", item}}).toDouble();
}
}

// Each slot builds its own TestHome, so no database state passes from one test to the next.
class TestStockTake : public QObject {
    Q_OBJECT
private slots:
    void init();
    void snapshotTakesTheChosenItemsWithTheirBook();
    void adjustmentIsCountLessSnapshot_data();
    void adjustmentIsCountLessSnapshot();
    void movedItemsAreMarkedUntilSnapshotAgain();
    void secondCountReplacesOrAddsAndEveryEntryIsKept();
    void uncountedItemsLeftAloneOrCountedAsZero();
    void postingRefusals();
    void ledgerCheckAndStatementCountPostings();
    void twoWorkstationsCountAndOneSavesMeanwhile();
    void countsReadFromAFile();
    void failedPostingWritesNothing();
    void backupOfStockTakesRestores();
};

void TestStockTake::init()
{
    // QtTest calls init before every test function, so each one starts logged in.
    logIn();
}

void TestStockTake::snapshotTakesTheChosenItemsWithTheirBook()
{
    TestHome home;
    Database &db = home.db();
    addReferenceRows(db);
    // A and C go into K1 and B into K2, so the K1 sheet below leaves B out.
    db.exec("insert into bgyplbb (bgyplbbh, bgyplbmc) values ('K1', '纸品'), ('K2', '笔')");
    db.exec("update bgypb set bgyplbbh = 'K1' where bgypbh in ('A', 'C')");
    db.exec("update bgypb set bgyplbbh = 'K2' where bgypbh = 'B'");
    // D and E both get zt '9'. D then receives stock and E never does, so only D of the two shows
    // on the full sheet.
    db.exec("insert into bgypb (bgypbh, bgypmc, jldwbh, bgyplbbh, zt) values ('D', '旧纸', '01', 'K1', '9'), "
            "('E', '旧笔', '01', 'K1', '9')");
    QVERIFY(stockIn(db, {{"A", 10, 2}, {"D", 4, 1}}).saved());  // D: retired, still holds stock

    const QString all = newTake(db);
    // The number starts with P followed by the take day as 20240320.
    QVERIFY(all.startsWith("P20240320"));
    const RowSet sheet = StockTake(db).sheet(all);
    // E is retired and holds nothing: there is nothing to count.
    QCOMPARE(byItem(sheet, "zmsl").keys(), QStringList({"A", "B", "C", "D"}));
    QCOMPARE(book(db, all, "A"), 10.0);
    QCOMPARE(book(db, all, "B"), 0.0);
    // Before any count, spsl is null rather than 0, which is how later tests tell an uncounted
    // item from one counted as zero.
    QVERIFY(byItem(sheet, "spsl").value("A").isNull());

    // Only K1 is chosen, so A, C and D appear and B is left out.
    const QString paper = newTake(db, false, {"K1"});
    QCOMPARE(byItem(StockTake(db).sheet(paper), "zmsl").keys(), QStringList({"A", "C", "D"}));
    QCOMPARE(StockTake(db).header(paper)->remark, QString("年终盘点"));
    QCOMPARE(StockTake(db).header(paper)->categories, QStringList({"K1"}));
    // A number is never handed out twice, even after its stock-take is deleted.
    QVERIFY(StockTake(db).remove(paper).stored());
    // Numbers compare as strings, so a new one sorting after the deleted one shows the sequence
    // moved on instead of reusing it.
    QVERIFY(newTake(db) > paper);
    // An unknown category is refused with the same text as a record that is gone.
    QCOMPARE(StockTake(db).create({TakeDay, {"K9"}, {}, false}).message, RecordGone::text());
}

void TestStockTake::adjustmentIsCountLessSnapshot_data()
{
    QTest::addColumn<double>("counted");
    QTest::addColumn<double>("movedAfter");  // stock-in (+) or stock-out (-) between snapshot and posting
    QTest::addColumn<double>("stockAfter");
    // Every row follows from the book of 100. The adjustment is counted − 100, and stockAfter is
    // 100 + movedAfter + adjustment. For example, 97 counted and 10 issued give −3 and 100 − 10 −
    // 3 = 87. Movements after the snapshot never change the adjustment.
    QTest::addColumn<double>("adjustment");
    // The book says 100 at the snapshot.
    QTest::newRow("count agrees, then 100 issued") << 100.0 << -100.0 << 0.0 << 0.0;
    QTest::newRow("count agrees, then 40 received") << 100.0 << 40.0 << 140.0 << 0.0;
    QTest::newRow("3 missing, then 10 issued") << 97.0 << -10.0 << 87.0 << -3.0;
    QTest::newRow("2.5 found, then 50 received") << 102.5 << 50.0 << 152.5 << 2.5;
    QTest::newRow("nothing moved, all gone") << 0.0 << 0.0 << 0.0 << -100.0;
}

void TestStockTake::adjustmentIsCountLessSnapshot()
{
    QFETCH(double, counted);
    QFETCH(double, movedAfter);
    QFETCH(double, stockAfter);
    QFETCH(double, adjustment);
    TestHome home;
    Database &db = home.db();
    addReferenceRows(db);
    // A's dj is set to 2.5 so the adjustment row's dj and je can be checked below.
    db.exec("update bgypb set dj = 2.5 where bgypbh = 'A'");
    QVERIFY(stockIn(db, {{"A", 100, 2.5}}).saved());
    const QString take = newTake(db);
    // Mode::First stores because A has no count yet on the new sheet.
    QCOMPARE(StockTake(db).count(take, "A", counted, Mode::First).kind, StockTake::Outcome::Stored);
    // A positive movedAfter is received, a negative one is issued by its size, and zero moves
    // nothing.
    if (movedAfter > 0)
        QVERIFY(stockIn(db, {{"A", movedAfter, 2.5}}).saved());
    else if (movedAfter < 0)
        QVERIFY(stockOut(db, {{"A", -movedAfter, 2.5}}).saved());

    // With false, the uncounted items B and C are left alone.
    const StockTake::Outcome posted = StockTake(db).post(take, false);
    QVERIFY2(posted.stored(), qPrintable(posted.message));
    QCOMPARE(stockOf(db, "A"), stockAfter);
    // coalesce turns a sum over no rows into 0, so a case with nothing to adjust compares equal to
    // 0.0.
    QCOMPARE(db.scalar("select coalesce(sum(sl), 0) from pdtz").toDouble(), adjustment);
    if (adjustment != 0) {
        QCOMPARE(db.scalar("select dj from pdtz").toDouble(), 2.5);
        // je is the adjustment times dj: −3 gives −7.5 and 2.5 gives 6.25.
        QCOMPARE(db.scalar("select je from pdtz").toDouble(), adjustment * 2.5);
    }
    QCOMPARE(ledgerMismatch(db), QString());
    QVERIFY(StockTake(db).header(take)->posted);
}

void TestStockTake::movedItemsAreMarkedUntilSnapshotAgain()
{
    TestHome home;
    Database &db = home.db();
    addReferenceRows(db);
    // All three items start at 10, so every snapshot book below is 10.
    QVERIFY(stockIn(db, {{"A", 10, 1}, {"B", 10, 1}, {"C", 10, 1}}).saved());
    const QString take = newTake(db);
    StockTake t(db);
    QVERIFY(t.count(take, "A", 8, Mode::First).stored());
    QVERIFY(t.count(take, "B", 9, Mode::First).stored());
    QVERIFY(t.count(take, "C", 11, Mode::First).stored());
    // After the snapshot: A issued 3; B received 2 and issued 2 (its stock is back where it was,
    // yet its count may have been taken in between); C untouched.
    QVERIFY(stockOut(db, {{"A", 3, 1}, {"B", 2, 1}}).saved());
    // After these movements A holds 7, B is back at 10 and C stays at 10.
    QVERIFY(stockIn(db, {{"B", 2, 1}}).saved());

    RowSet diff = t.differences(take);
    // cysl is the count less the snapshot book, whatever moved since: A 8 − 10 = −2, B 9 − 10 =
    // −1, C 11 − 10 = 1.
    QCOMPARE(byItem(diff, "cysl"), (QMap<QString, QVariant>{{"A", -2.0}, {"B", -1.0}, {"C", 1.0}}));
    QCOMPARE(byItem(diff, "pdlx").value("C").toString(), QString("盘盈"));
    // yd is "1" for any item with a movement since the snapshot. B is marked even though its net
    // movement is 0.
    QCOMPARE(byItem(diff, "yd"), (QMap<QString, QVariant>{{"A", "1"}, {"B", "1"}, {"C", ""}}));
    // ydsl nets the movements: A gives −3 and B gives −2 + 2 = 0. C has no movement and gets null
    // rather than 0.
    QCOMPARE(byItem(diff, "ydsl").value("A").toDouble(), -3.0);
    QCOMPARE(byItem(diff, "ydsl").value("B").toDouble(), 0.0);
    QVERIFY(byItem(diff, "ydsl").value("C").isNull());

    // Counted after a movement, a count that agrees with the snapshot's book still shows.
    QVERIFY(t.count(take, "C", 10, Mode::Replace).stored());
    QVERIFY(stockIn(db, {{"C", 5, 1}}).saved());
    QCOMPARE(byItem(t.differences(take), "cysl").value("C").toDouble(), 0.0);
    QCOMPARE(byItem(t.differences(take), "yd").value("C").toString(), QString("1"));
    // Resnapshot clears C's count and mark and takes its book again from the current stock, so
    // Mode::First is accepted again.
    QVERIFY(t.resnapshot(take, {"C"}).stored());
    QVERIFY(t.count(take, "C", 11, Mode::First).stored());
    // A taken again: its book is the stock now and its count is gone; the entries stay.
    QVERIFY(t.resnapshot(take, {"A"}).stored());
    // A's stock is now 10 − 3 = 7, which becomes its new book.
    QCOMPARE(book(db, take, "A"), 7.0);
    // Only A is uncounted, since B kept 9 and C was counted 11. Its yd is empty because the
    // resnapshot reset the mark.
    QCOMPARE(byItem(t.uncounted(take), "yd"), (QMap<QString, QVariant>{{"A", ""}}));
    // The count of 8 and the resnapshot both stay as entries, with the resnapshot's entry in row
    // 1.
    QCOMPARE(t.entries(take, "A").rowCount(), 2);
    QCOMPARE(t.entries(take, "A").text(1, "fs"), QString("重新快照"));
    // Taken again from the items not counted: one counted meanwhile at another workstation keeps its count.
    Database other;
    // A second connection on the same home plays another workstation. Its First count of 6
    // succeeds because A was just cleared.
    other.open(home.config());
    QVERIFY(StockTake(other).count(take, "A", 6, Mode::First).stored());
    // The third argument true limits the resnapshot to items still uncounted. A was counted
    // meanwhile, so it is skipped, and the outcome is still stored with a message naming A.
    const StockTake::Outcome kept = t.resnapshot(take, {"A"}, true);
    QVERIFY(kept.stored());
    QCOMPARE(kept.message, QString("以下物料刚在其他工作站盘点过，保留其实盘数量，没有重新快照：A"));
    QCOMPARE(byItem(t.sheet(take), "spsl").value("A").toDouble(), 6.0);
    // Without the flag, A is snapshotted again even though it is counted, clearing the 6.
    QVERIFY(t.resnapshot(take, {"A"}).stored());
    // A rebuild that changes nothing moves nothing; one that corrects a row marks it.
    StockLedger(db).rebuild();
    QCOMPARE(byItem(t.differences(take), "yd").value("C").toString(), QString());
    // Forcing C's kcsl to 99 makes the next rebuild correct C's row, and that correction marks C
    // as moved.
    db.exec("update bgypkcb set kcsl = 99 where bgypbh = 'C'");
    StockLedger(db).rebuild();
    QCOMPARE(byItem(t.differences(take), "yd").value("C").toString(), QString("1"));
}

void TestStockTake::secondCountReplacesOrAddsAndEveryEntryIsKept()
{
    TestHome home;
    Database &db = home.db();
    addReferenceRows(db);
    const QString take = newTake(db);
    StockTake t(db);
    // Outcome::counted reports the item's count after the call.
    QCOMPARE(t.count(take, "A", 5, Mode::First).counted, 5.0);
    // A second First on a counted item is refused and leaves the count at 5. Add then gives 5 + 3
    // = 8, and Replace gives 4.25.
    const StockTake::Outcome again = t.count(take, "A", 3, Mode::First);
    QCOMPARE(again.kind, StockTake::Outcome::AlreadyCounted);
    QCOMPARE(again.counted, 5.0);
    QCOMPARE(t.count(take, "A", 3, Mode::Add).counted, 8.0);
    QCOMPARE(t.count(take, "A", 4.25, Mode::Replace).counted, 4.25);
    QCOMPARE(t.count(take, "A", 0.1, Mode::Add).counted, 4.35);  // no binary noise
    const RowSet entries = t.entries(take, "A");
    // Four calls were stored, giving four entries; the refused First added none. Row 0 is the
    // first count.
    QCOMPARE(entries.rowCount(), 4);
    QCOMPARE(entries.text(1, "fs"), QString("累加"));
    // Each entry records czybh, a gzz and a jlsj time.
    QCOMPARE(entries.text(0, "czybh"), QString("0001"));
    QVERIFY(!entries.text(0, "gzz").isEmpty());
    QVERIFY(entries.value(0, "jlsj").toDateTime().isValid());

    // Negative and NaN quantities are both refused with quantityMessage.
    QCOMPARE(t.count(take, "A", -1, Mode::Replace).message, StockTake::quantityMessage());
    QCOMPARE(t.count(take, "A", qQNaN(), Mode::Replace).message, StockTake::quantityMessage());
    // Not on the sheet: the window offers to add it, which snapshots it.
    db.exec("insert into bgypb (bgypbh, bgypmc, jldwbh) values ('N', '新品', '01')");
    // Deleting B's line leaves an item the sheet lacks, so First reports NotOnSheet until addItem
    // puts it back. A repeated addItem still reports stored.
    db.exec("delete from pdmx where bgypbh = 'B'");
    QCOMPARE(t.count(take, "B", 1, Mode::First).kind, StockTake::Outcome::NotOnSheet);
    QVERIFY(t.addItem(take, "B").stored());
    QVERIFY(t.addItem(take, "B").stored());  // twice is once
    QVERIFY(t.count(take, "B", 1, Mode::First).stored());
    // ZZ is no item, so addItem returns the RecordGone text.
    QCOMPARE(t.addItem(take, "ZZ").message, RecordGone::text());
}

void TestStockTake::uncountedItemsLeftAloneOrCountedAsZero()
{
    // Each pass builds a fresh home, so the second pass does not see the first one's posting.
    for (const bool asZero : {false, true}) {
        TestHome home;
        Database &db = home.db();
        addReferenceRows(db);
        // A holds 10, B holds 5 and C holds nothing.
        QVERIFY(stockIn(db, {{"A", 10, 1}, {"B", 5, 1}}).saved());
        const QString take = newTake(db);
        QVERIFY(StockTake(db).count(take, "A", 9, Mode::First).stored());
        QCOMPARE(StockTake(db).uncounted(take).rowCount(), 2);  // B and C
        QVERIFY(StockTake(db).post(take, asZero).stored());
        QCOMPARE(stockOf(db, "A"), 9.0);
        // Counted as zero, B's 5 is written off; left alone, it keeps 5.
        QCOMPARE(stockOf(db, "B"), asZero ? 0.0 : 5.0);
        // C held nothing: counted as 0 it moves nothing, and gets no stock row.
        QCOMPARE(db.scalar("select count(*) from pdtz").toInt(), asZero ? 2 : 1);
        QCOMPARE(ledgerMismatch(db), QString());
    }
}

void TestStockTake::postingRefusals()
{
    TestHome home;
    Database &db = home.db();
    addReferenceRows(db);
    QVERIFY(stockIn(db, {{"A", 10, 1}, {"B", 10, 1}}).saved());
    const QString take = newTake(db);
    StockTake t(db);
    QVERIFY(t.count(take, "A", 2, Mode::First).stored());   // -8
    QVERIFY(t.count(take, "B", 10, Mode::First).stored());
    // After this issue A holds 5, and the pending −8 would take it to −3, so the posting is
    // refused.
    QVERIFY(stockOut(db, {{"A", 5, 1}}).saved());           // stock 5: posting -8 would leave -3

    const QStringList before = contents(db);
    // The refusal names only A, with its stock and adjustment. B's count matches its book, so B is
    // not in the message, and the database contents stay as before.
    const StockTake::Outcome refused = t.post(take, false);
    QCOMPARE(refused.kind, StockTake::Outcome::Refused);
    QVERIFY2(refused.message.contains("A 打印纸A4（库存 5，调整 -8）"), qPrintable(refused.message));
    QVERIFY(!refused.message.contains("签字笔"));
    QCOMPARE(contents(db), before);
    QVERIFY(!t.header(take)->posted);

    // The resnapshot gives A a book of 5, so a count of 2 now adjusts by −3 and leaves 2.
    QVERIFY(t.resnapshot(take, {"A"}).stored());
    QVERIFY(t.count(take, "A", 2, Mode::First).stored());
    QVERIFY(t.post(take, false).stored());
    QCOMPARE(stockOf(db, "A"), 2.0);
    // Posted: read-only, and never posted twice.
    QCOMPARE(t.post(take, false).message, StockTake::postedMessage());
    QCOMPARE(t.count(take, "B", 1, Mode::Replace).message, StockTake::postedMessage());
    QCOMPARE(t.resnapshot(take, {"B"}).message, StockTake::postedMessage());
    QCOMPARE(t.addItem(take, "C").message, StockTake::postedMessage());
    QCOMPARE(t.importCounts(take, {{"B", 1}}, Mode::Replace).message, StockTake::postedMessage());
    QCOMPARE(t.remove(take).message, QString("已过账的盘点单不能删除。"));
    QCOMPARE(stockOf(db, "A"), 2.0);
    // An unknown take number returns the RecordGone text.
    QCOMPARE(t.post("P20990101000", false).message, RecordGone::text());
    // An item on a stock-take stays: its lines are its history.
    QCOMPARE(db.scalar("select count(*) from pdtz").toInt(), 1);
}

void TestStockTake::ledgerCheckAndStatementCountPostings()
{
    TestHome home;
    Database &db = home.db();
    addReferenceRows(db);
    db.exec("update bgypb set dj = 2");
    // Every item's dj is 2, and the receipt is dated before the take day.
    QVERIFY(stockIn(db, {{"A", 10, 2}, {"B", 10, 2}}, QDate(2024, 3, 1)).saved());
    const QString take = newTake(db);
    QVERIFY(StockTake(db).count(take, "A", 12, Mode::First).stored());  // +2
    QVERIFY(StockTake(db).count(take, "B", 7, Mode::First).stored());   // -3
    QVERIFY(StockTake(db).post(take, false).stored());
    const QDate posted = StockTake(db).header(take)->postedOn;
    QVERIFY(posted.isValid());

    QCOMPARE(ledgerMismatch(db), QString());
    QVERIFY(StockLedger(db).compare().agrees());
    // Resetting every kcsl to 10 puts the stored stock out of step. The rebuild recomputes it from
    // the documents, postings included, giving 12 and 7, and C does not appear in stored().
    db.exec("update bgypkcb set kcsl = 10");  // the ledger gone wrong; the rebuild counts the postings
    StockLedger(db).rebuild();
    QCOMPARE(StockLedger(db).stored(), (QMap<QString, double>{{"A", 12.0}, {"B", 7.0}}));

    // The period holding the posting: a gain is stock-in, a loss stock-out; before it, the opening.
    RowSet within = MovementStatement(db).run(posted, posted);
    QCOMPARE(byItem(within, "rksl").value("A").toDouble(), 2.0);
    QCOMPARE(byItem(within, "rkje").value("A").toDouble(), 4.0);
    QCOMPARE(byItem(within, "cksl").value("B").toDouble(), 3.0);
    QCOMPARE(byItem(within, "ckje").value("B").toDouble(), 6.0);
    QCOMPARE(byItem(within, "qmsl"), (QMap<QString, QVariant>{{"A", 12.0}, {"B", 7.0}, {"C", 0.0}}));
    // The following days open with those closings and have no receipts.
    RowSet after = MovementStatement(db).run(posted.addDays(1), posted.addDays(2));
    QCOMPARE(byItem(after, "qcsl"), (QMap<QString, QVariant>{{"A", 12.0}, {"B", 7.0}, {"C", 0.0}}));
    QCOMPARE(byItem(after, "rksl").value("A").toDouble(), 0.0);

    // Both adjustment rows fall on the posting day. An item filter of B keeps one row, an unknown
    // take number keeps none, and the next day holds none.
    const RowSet adjustments = StockTake(db).adjustments(posted, posted);
    QCOMPARE(adjustments.rowCount(), 2);
    QCOMPARE(StockTake(db).adjustments(posted, posted, "B").rowCount(), 1);
    QCOMPARE(StockTake(db).adjustments(posted, posted, {}, "P20990101000").rowCount(), 0);
    QCOMPARE(StockTake(db).adjustments(posted.addDays(1), posted.addDays(1)).rowCount(), 0);
}

// Two workstations count different shelves of one sheet (one item on both), a third saves stock
// movements meanwhile, and the posting comes last: every count is kept, and the stock is what the
// documents add up to.
void TestStockTake::twoWorkstationsCountAndOneSavesMeanwhile()
{
    TestHome home;
    Database &db = home.db();
    addReferenceRows(db);
    QVERIFY(stockIn(db, {{"A", 100, 1}, {"B", 100, 1}, {"C", 100, 1}}).saved());
    const QString take = newTake(db);
    constexpr int Counts = 20;
    // Each worker opens its own connection and then spins until all three have done so, so their
    // writes overlap instead of running one after another.
    std::atomic<int> ready = 0;
    // Each thread appends only to its own list, and the lists are read only after every thread has
    // finished.
    QStringList failures[3];
    QList<QThread *> threads;
    for (int w = 0; w < 3; ++w)
        threads << QThread::create([&, w] {
            Database mine;
            mine.open(home.config());
            ++ready;
            while (ready < 3)
                QThread::yieldCurrentThread();
            for (int i = 0; i < Counts; ++i) {
                // Worker 2 issues one B per pass, 20 in all, while the other two count.
                if (w == 2) {
                    const SaveResult r = stockOut(mine, {{"B", 1, 1}});
                    if (!r.saved())
                        failures[w] << r.message + r.detail;
                    continue;
                }
                // Both add 1 to A; each counts its own item too.
                const StockTake::Outcome shared = StockTake(mine).count(take, "A", 1, Mode::Add);
                const StockTake::Outcome own = StockTake(mine).count(take, w ? "C" : "B", w ? 100 : 90, Mode::Replace);
                for (const StockTake::Outcome &o : {shared, own})
                    if (!o.stored())
                        failures[w] << o.message;
            }
        });
    for (QThread *t : threads)
        t->start();
    for (QThread *t : threads) {
        // Each thread gets up to 120 seconds; a timeout fails the test before the thread is
        // deleted.
        QVERIFY(t->wait(120000));
        delete t;
    }
    for (const QStringList &f : failures)
        QCOMPARE(f.join("; "), QString());
    QCOMPARE(byItem(StockTake(db).sheet(take), "spsl"), (QMap<QString, QVariant>{{"A", 2.0 * Counts}, {"B", 90.0}, {"C", 100.0}}));
    // Each Add leaves its own entry, so A has 40.
    QCOMPARE(db.scalar("select count(*) from pdjl where bgypbh = 'A'").toInt(), 2 * Counts);
    // Only B moved, through the issues, so only B is marked. A differs from its book without
    // moving. C was counted at its book and never moved, so it is not listed.
    QCOMPARE(byItem(StockTake(db).differences(take), "yd"), (QMap<QString, QVariant>{{"A", ""}, {"B", "1"}}));
    QVERIFY(StockTake(db).post(take, false).stored());
    // Each count against the book at the snapshot, whatever moved since.
    QCOMPARE(StockLedger(db).stored(), (QMap<QString, double>{{"A", 2.0 * Counts}, {"B", 100.0 - Counts - 10}, {"C", 100.0}}));
    QCOMPARE(ledgerMismatch(db), QString());
}

void TestStockTake::countsReadFromAFile()
{
    TestHome home;
    Database &db = home.db();
    addReferenceRows(db);
    // Lo is snapshotted by the new take, so the file's lo row can match it.
    db.exec("insert into bgypb (bgypbh, bgypmc, jldwbh) values ('Lo', '小写', '01')");
    const QString take = newTake(db);
    StockTake t(db);
    // With C's line removed, the file's C rows are not on the sheet. A already has 5.
    db.exec("delete from pdmx where bgypbh = 'C'");
    QVERIFY(t.count(take, "A", 5, Mode::First).stored());
    // The file has a heading row, then A with 3, B blank, c and C both matching C with 2 and 1.5,
    // and lo matching Lo with 1.
    const QByteArray good = "编号,名称,实盘数量\nA,打印纸A4,3\nB,签字笔,\nc,订书钉,2\nlo,小写,1\nC,订书钉,1.5\n";
    CountReading reading = t.readCounts(take, Worksheet::fromCsv(good, TextEncoding::Utf8));
    QCOMPARE(reading.problems.join('\n'), QString());
    QCOMPARE(reading.counts.size(), 3);  // B left blank; C found in either case and counted twice
    QCOMPARE(reading.alreadyCounted, 1);  // A
    QCOMPARE(reading.notOnSheet, 1);      // C (Lo was on the sheet)
    // Importing with Add gives A 5 + 3 = 8, puts C on the sheet with 2 + 1.5 = 3.5, and gives Lo
    // 1.
    QVERIFY(t.importCounts(take, reading.counts, Mode::Add).stored());
    QMap<QString, QVariant> counted = byItem(t.sheet(take), "spsl");
    QVERIFY(counted.take("B").isNull());  // not counted
    QCOMPARE(counted, (QMap<QString, QVariant>{{"A", 8.0}, {"C", 3.5}, {"Lo", 1.0}}));
    // A's second entry carries the label for an imported add.
    QCOMPARE(t.entries(take, "A").text(1, "fs"), QString("导入累加"));

    // Rows 1, 3 and 4 hold a non-number, a negative and three decimals, and row 2 an unknown code.
    // Row 5 is valid and raises no problem.
    const QByteArray bad = "A,x\nZZ,1\nB,-1\nC,1.234\nB,2\n";
    reading = t.readCounts(take, Worksheet::fromCsv(bad, TextEncoding::Utf8));
    QCOMPARE(reading.problems, QStringList({"第 1 行：实盘数量“x”不是有效的数量（不小于 0，最多两位小数）",
                                            "第 2 行：编号“ZZ”不是物料编号",
                                            "第 3 行：实盘数量“-1”不是有效的数量（不小于 0，最多两位小数）",
                                            "第 4 行：实盘数量“1.234”不是有效的数量（不小于 0，最多两位小数）"}));
}

// A posting whose last statement fails leaves no adjustment, no stock change and the sheet open.
void TestStockTake::failedPostingWritesNothing()
{
    TestHome home;
    Database &db = home.db();
    addReferenceRows(db);
    QVERIFY(stockIn(db, {{"A", 10, 1}, {"B", 10, 1}}).saved());
    const QString take = newTake(db);
    QVERIFY(StockTake(db).count(take, "A", 12, Mode::First).stored());
    QVERIFY(StockTake(db).count(take, "B", 8, Mode::First).stored());
    const QStringList before = contents(db);
    // The refusal makes updates of bgypkcb for B fail, so the posting throws DbError while writing
    // B's stock.
    TestEngine::refuse(db, "refuse", "update", "bgypkcb", "new.bgypbh = 'B'", "full");
    // With true, C would have been counted as 0. Its spsl staying null shows that step did not
    // remain either.
    QVERIFY_THROWS_EXCEPTION(DbError, StockTake(db).post(take, true));
    QCOMPARE(contents(db), before);
    QCOMPARE(db.scalar("select count(*) from pdtz").toInt(), 0);
    QVERIFY(!StockTake(db).header(take)->posted);
    QVERIFY(StockTake(db).sheet(take).value(2, "spsl").isNull());  // C still uncounted
    TestEngine::dropRefusal(db, "refuse", "bgypkcb");
    // Once the refusal is dropped, the same take posts.
    QVERIFY(StockTake(db).post(take, false).stored());
    QCOMPARE(ledgerMismatch(db), QString());
}

// Everything a stock-take writes (times included) passes a backup's checks: a store that counted
// and posted is restored whole.
void TestStockTake::backupOfStockTakesRestores()
{
    TestHome home;
    Database &db = home.db();
    addReferenceRows(db);
    QVERIFY(stockIn(db, {{"A", 10, 1}, {"B", 5, 1}}).saved());
    // The first take posts with uncounted as zero, giving B and C entries. The blind take stays
    // open with a count and a resnapshot.
    const QString posted = newTake(db), open = newTake(db, true);
    QVERIFY(StockTake(db).count(posted, "A", 9, Mode::First).stored());
    QVERIFY(StockTake(db).post(posted, true).stored());
    QVERIFY(StockTake(db).count(open, "B", 4.5, Mode::First).stored());
    QVERIFY(StockTake(db).resnapshot(open, {"A"}).stored());
    const QStringList before = contents(db);
    const QString file = home.path() + "/take.kvb";
    Backup::write(db, file, false);
    // Removing the open take after the backup gives the restore something to bring back.
    QVERIFY(StockTake(db).remove(open).stored());

    Restore restore(db);
    RestoreOutcome result = restore.prepare(file);
    QVERIFY2(result.kind == RestoreOutcome::Ready, qPrintable(result.text()));
    result = restore.finish();
    QVERIFY2(result.kind == RestoreOutcome::Done, qPrintable(result.text()));
    QCOMPARE(contents(db), before);
    QCOMPARE(StockTake(db).sheet(open).rowCount(), 3);
    // B's entry on the posted take, written by the zero-for-uncounted posting, comes back with the
    // restore.
    QCOMPARE(StockTake(db).entries(posted, "B").text(0, "fs"), QString("未盘按0处理"));
    QCOMPARE(ledgerMismatch(db), QString());
}

// Runs the tests with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestStockTake)
#include "test_stocktake.moc"
