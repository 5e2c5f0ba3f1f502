// The figures of the statistics pages on a small store whose numbers are worked out by hand: two
// departments, two categories, documents over three months, a return and a stock-take's gain and
// loss; the store's value at month ends against the movement statement at those dates.
#include "stockfixture.h"
#include "testsupport.h"
#include "core/decimals.h"
#include "stock/movementstatement.h"
#include "stock/returnsave.h"
#include "stock/statistics.h"
#include "stock/stocktake.h"
#include <QtTest>

using namespace StockFixture;

namespace {
// Categories L1 (A, B) and L2 (C); a second department D2 with its person P2. Then:
//   2024-01-10 in   A 100 × 2, B 50 × 1, C 20 × 5
//   2024-01-20 out  D1: A 10 × 2, C 2 × 5
//   2024-02-05 out  D2: A 30 × 2, B 10 × 1 (A 10 returned on 2024-03-10)
//   2024-02-25 in   A 10 × 3
//   2024-03-03 out  D1: B 5 × 1, C 4 × 5
//   2024-03-20 stock-take: A counted 2 over the books, C 1 under
void buildStore(Database &db)
{
    addReferenceRows(db);
    db.exec("insert into bgyplbb (bgyplbbh, bgyplbmc) values ('L1', '纸张'), ('L2', '文具')");
    db.exec("update bgypb set bgyplbbh = 'L1' where bgypbh in ('A', 'B')");
    db.exec("update bgypb set bgyplbbh = 'L2' where bgypbh = 'C'");
    db.exec("insert into sybmb (sybmbh, sybmmc) values ('D2', '财务部')");
    db.exec("insert into syrb (syrbh, syrmc, sybmbh) values ('P2', '李四', 'D2')");
    QVERIFY(stockIn(db, {{"A", 100, 2}, {"B", 50, 1}, {"C", 20, 5}}, {2024, 1, 10}).saved());
    QVERIFY(stockOut(db, {{"A", 10, 2}, {"C", 2, 5}}, {2024, 1, 20}).saved());
    const SaveResult d2 = StockOutSave(db).save({{2024, 2, 5}, "D2", "P2", {}, {}, {}, {{"A", 30, 2}, {"B", 10, 1}}});
    QVERIFY(d2.saved());
    QVERIFY(stockIn(db, {{"A", 10, 3}}, {2024, 2, 25}).saved());
    QVERIFY(stockOut(db, {{"B", 5, 1}, {"C", 4, 5}}, {2024, 3, 3}).saved());
    QVERIFY(ReturnSave(db).save({d2.number, QDate(2024, 3, 10), {}, {}, {{"A", 10}}}).saved());

    StockTake take(db);
    NewStockTake sheet;
    sheet.date = QDate::currentDate();
    const SaveResult made = take.create(sheet);
    QVERIFY2(made.saved(), qPrintable(made.message));
    QVERIFY(take.count(made.number, "A", 82, StockTake::Mode::First).stored());
    QVERIFY(take.count(made.number, "C", 13, StockTake::Mode::First).stored());
    QVERIFY(take.post(made.number, false).stored());
    // Posting takes the data clock's day; the sheet is moved to a day of the story, and the totals
    // (a cache of the documents) made again from them.
    db.exec("update pdzb set gzrq = :d", {{"d", QDate(2024, 3, 20)}});
    Transaction t(db);
    MonthlyTotals::rebuildAll(db);
    t.commit();
    QCOMPARE(ledgerMismatch(db), QString());
}

StatisticsFilter period(const QDate &from, const QDate &to, const QString &category = {})
{
    return {from, to, category};
}

// The rows as "a|b|c" lines over the columns named, numbers in the general form.
QStringList lines(const RowSet &rows, const QStringList &columns)
{
    QStringList result;
    for (int r = 0; r < rows.rowCount(); ++r) {
        QStringList values;
        for (const QString &c : columns) {
            const QVariant v = rows.value(r, c);
            values << (v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 15) : v.toString());
        }
        result << values.join('|');
    }
    return result;
}
}

class TestStatistics : public QObject {
    Q_OBJECT
private slots:
    void init() { logIn(); }
    void pagesOfAPeriod_data();
    void pagesOfAPeriod();
    void stockValueIsTheStatementsClosingAmount_data();
    void stockValueIsTheStatementsClosingAmount();
    void departmentsBeyondTenAreOthers();
    void emptyPeriodGivesNoRows();
};

void TestStatistics::pagesOfAPeriod_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QStringList>("departments");
    QTest::addColumn<QStringList>("trend");
    QTest::addColumn<QStringList>("byAmount");
    QTest::addColumn<QStringList>("byQuantity");
    // 2024-01-15 … 2024-03-05 cuts both end months: the stock-in of 01-10 and the return's
    // stock-out of 02-05 count as they stand (A 20 after the return).
    QTest::newRow("every category")
        << QString() << QStringList{"D1|办公室|55|52.38", "D2|财务部|50|47.62"}
        << QStringList{"2024-01|30|0", "2024-02|50|30", "2024-03|25|0"}
        << QStringList{"A|打印纸A4|30|60", "C|订书钉|6|30", "B|签字笔|15|15"}
        << QStringList{"A|打印纸A4|30|60", "B|签字笔|15|15", "C|订书钉|6|30"};
    QTest::newRow("category L1")
        << QString("L1") << QStringList{"D2|财务部|50|66.67", "D1|办公室|25|33.33"}
        << QStringList{"2024-01|20|0", "2024-02|50|30", "2024-03|5|0"}
        << QStringList{"A|打印纸A4|30|60", "B|签字笔|15|15"} << QStringList{"A|打印纸A4|30|60", "B|签字笔|15|15"};
    QTest::newRow("category L2")
        << QString("L2") << QStringList{"D1|办公室|30|100"} << QStringList{"2024-01|10|0", "2024-02|0|0", "2024-03|20|0"}
        << QStringList{"C|订书钉|6|30"} << QStringList{"C|订书钉|6|30"};
}

void TestStatistics::pagesOfAPeriod()
{
    QFETCH(QString, category);
    QFETCH(QStringList, departments);
    QFETCH(QStringList, trend);
    QFETCH(QStringList, byAmount);
    QFETCH(QStringList, byQuantity);
    TestHome home;
    Database &db = home.db();
    buildStore(db);
    Statistics statistics(db);
    const StatisticsFilter f = period({2024, 1, 15}, {2024, 3, 5}, category);
    QCOMPARE(lines(statistics.departments(f), {"sybmbh", "sybmmc", "je", "zb"}), departments);
    QCOMPARE(lines(statistics.trend(f), {"yf", "ckje", "rkje"}), trend);
    const QStringList itemColumns{"bgypbh", "bgypmc", "sl", "je"};
    QCOMPARE(lines(statistics.ranking(f, Statistics::RankBy::Amount), itemColumns), byAmount);
    QCOMPARE(lines(statistics.ranking(f, Statistics::RankBy::Quantity), itemColumns), byQuantity);
    QCOMPARE(statistics.ranking(f, Statistics::RankBy::Amount).text(0, "jldwmc"), QString("包"));
}

void TestStatistics::stockValueIsTheStatementsClosingAmount_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QStringList>("dates");
    QTest::newRow("cut at both ends") << QDate(2024, 1, 15) << QDate(2024, 3, 5) << QString()
                                      << QStringList{"2024-01-31", "2024-02-29", "2024-03-05"};
    QTest::newRow("whole months, stock-take") << QDate(2024, 2, 1) << QDate(2024, 3, 31) << QString()
                                              << QStringList{"2024-02-29", "2024-03-31"};
    QTest::newRow("a later year, category") << QDate(2023, 12, 1) << QDate(2025, 1, 31) << QString("L2")
                                            << QStringList{"2023-12-31", "2024-01-31", "2024-02-29", "2024-03-31",
                                                           "2024-04-30", "2024-05-31", "2024-06-30", "2024-07-31",
                                                           "2024-08-31", "2024-09-30", "2024-10-31", "2024-11-30",
                                                           "2024-12-31", "2025-01-31"};
    QTest::newRow("within one month") << QDate(2024, 3, 4) << QDate(2024, 3, 25) << QString("L1") << QStringList{"2024-03-25"};
}

void TestStatistics::stockValueIsTheStatementsClosingAmount()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, category);
    QFETCH(QStringList, dates);
    TestHome home;
    Database &db = home.db();
    buildStore(db);
    const RowSet value = Statistics(db).stockValue(period(from, to, category));
    QStringList shown;
    for (int r = 0; r < value.rowCount(); ++r)
        shown << value.value(r, "rq").toDate().toString(Qt::ISODate);
    QCOMPARE(shown, dates);
    const QStringList inCategory = category.isEmpty() ? QStringList{"A", "B", "C"} : category == "L1" ? QStringList{"A", "B"} : QStringList{"C"};
    for (int r = 0; r < value.rowCount(); ++r) {
        const QDate day = value.value(r, "rq").toDate();
        const RowSet statement = MovementStatement(db).run(QDate(2024, 1, 1), day);
        double closing = 0;
        for (int i = 0; i < statement.rowCount(); ++i)
            if (inCategory.contains(statement.text(i, "bgypbh")))
                closing += statement.value(i, "qmje").toDouble();
        QCOMPARE(value.value(r, "je").toDouble(), Decimals::stored(closing));
    }
}

void TestStatistics::departmentsBeyondTenAreOthers()
{
    TestHome home;
    Database &db = home.db();
    addReferenceRows(db);
    QVERIFY(stockIn(db, {{"A", 1000, 1}}, {2024, 5, 1}).saved());
    // Twelve departments taking 1 … 12 of A; the two that take least make 其他.
    for (int i = 1; i <= 12; ++i) {
        const QString code = QStringLiteral("E%1").arg(i, 2, 10, QLatin1Char('0'));
        db.exec("insert into sybmb (sybmbh, sybmmc) values (:c, :n)", {{"c", code}, {"n", QStringLiteral("部门%1").arg(i)}});
        db.exec("insert into syrb (syrbh, syrmc, sybmbh) values (:c, :c, :c)", {{"c", code}});
        const SaveResult out = StockOutSave(db).save({{2024, 5, 2}, code, code, {}, {}, {}, {{"A", double(i), 1}}});
        QVERIFY2(out.saved(), qPrintable(out.message));
    }
    const RowSet rows = Statistics(db).departments(period({2024, 5, 1}, {2024, 5, 31}));
    QCOMPARE(rows.rowCount(), Statistics::departmentsShown + 1);
    QCOMPARE(rows.text(0, "sybmmc"), QString("部门12"));
    QCOMPARE(rows.text(9, "sybmmc"), QString("部门3"));
    QCOMPARE(rows.text(10, "sybmmc"), QString("其他"));
    QCOMPARE(rows.value(10, "je").toDouble(), 3.0);
    QCOMPARE(rows.value(10, "zb").toDouble(), 3.85);  // 3 of 78
}

void TestStatistics::emptyPeriodGivesNoRows()
{
    TestHome home;
    Database &db = home.db();
    buildStore(db);
    Statistics statistics(db);
    const StatisticsFilter before = period({2023, 1, 1}, {2023, 12, 31});
    QVERIFY(statistics.departments(before).isEmpty());
    QVERIFY(statistics.trend(before).isEmpty());
    QVERIFY(statistics.ranking(before, Statistics::RankBy::Amount).isEmpty());
    QVERIFY(statistics.stockValue(before).isEmpty());
    // The days of a month before its first movement: that month's totals are not the period's.
    QVERIFY(statistics.stockValue(period({2024, 1, 1}, {2024, 1, 5})).isEmpty());
    // After the movements the store still has its value, but nothing moved.
    const StatisticsFilter after = period({2025, 1, 1}, {2025, 2, 10});
    QVERIFY(statistics.trend(after).isEmpty());
    QVERIFY(statistics.departments(after).isEmpty());
    QCOMPARE(statistics.stockValue(after).rowCount(), 2);
}

QTEST_GUILESS_MAIN(TestStatistics)
#include "test_statistics.moc"
