// The document queries over a small store (every summary type, the date bounds, the filters) and
// the deletions of lines and documents with the stock corrected in the same transaction.
#include "queryfixture.h"
#include "testsupport.h"
#include "stock/documentdeletion.h"
#include "stock/documentqueries.h"
#include "stock/returnsave.h"
#include "reports/reportcatalogue.h"
#include <QtTest>

using namespace StockFixture;
using namespace QueryFixture;

// Registering DocumentKind and QueryFilter with Qt's meta-type system lets QTest::addColumn and
// QFETCH carry them as data columns.
Q_DECLARE_METATYPE(DocumentKind)
Q_DECLARE_METATYPE(QueryFilter)

namespace {
// A row as "field|field|…", numbers written shortest.
QString rowText(const RowSet &rows, int r, const QStringList &fields)
{
    // Each field becomes one cell: null and empty text both give an empty cell, so a value the
    // query leaves out and an empty stored text read alike.
    QStringList values;
    for (const QString &f : fields) {
        const QVariant v = rows.value(r, f);
        if (v.isNull() || v.toString().isEmpty())
            values << QString();
        else if (RowSet::isNumberType(v.typeId()))
            values << QString::number(v.toDouble());
        else if (v.typeId() == QMetaType::QDate)
            values << v.toDate().toString(Qt::ISODate);  // a server hands dates over as dates
        else
            values << v.toString();
    }
    // With fields {"bgypbh", "sl"} and a row holding A and 7, the text is "A|7".
    return values.join('|');
}

// One text per row, in the order the RowSet holds them, so comparing lists checks the order of the
// query's rows as well as their content.
QStringList allRows(const RowSet &rows, const QStringList &fields)
{
    // An empty RowSet gives an empty list, which is what the rows expecting no documents compare
    // against.
    QStringList result;
    for (int r = 0; r < rows.rowCount(); ++r)
        result << rowText(rows, r, fields);
    return result;
}

// The scalar is read as text so counts compare with "0" and "1" directly.
QString countOf(Database &db, const QString &sql) { return db.scalar(sql).toString(); }
}

// Each test opens its own TestHome and fills it as it needs; the fixtures come from QueryFixture
// and StockFixture.
class TestDocumentQueries : public QObject {
    Q_OBJECT
private slots:
    // init runs before every test function and every data row; logIn without a prefix keeps
    // numbers in the plain form, e.g. C20240315000.
    void init() { logIn(); }
    void summaries_data();
    void summaries();
    void everyValueIsBound();
    void averagePriceOfNothingIsEmpty();
    void deletions_data();
    void deletions();
    void deletingAStockOut_data();
    void deletingAStockOut();
    void aLineOrDocumentAlreadyGoneChangesNothing_data();
    void aLineOrDocumentAlreadyGoneChangesNothing();
    void aFailingCorrectionUndoesTheDeletion_data();
    void aFailingCorrectionUndoesTheDeletion();
    void descriptionsMatchTheirColumns();
    void everySummaryTypeHasItsParts();
};

// Each row pairs a kind and a filter with the fields compared and the rows expected, in query
// order; every figure follows the store QueryFixture::fillStore saves.
void TestDocumentQueries::summaries_data()
{
    QTest::addColumn<DocumentKind>("kind");
    QTest::addColumn<QueryFilter>("filter");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("expected");

    // d18 lies past every document, so a range ending there tests the upper bound with nothing on
    // it; d14 holds only a stock-in.
    const QDate d14(2024, 3, 14), d15(2024, 3, 15), d16(2024, 3, 16), d17(2024, 3, 17), d18(2024, 3, 18);
    // Arguments follow QueryFilter's field order: from, to, party, person, category, item,
    // summary. The party is the department for a stock-out (D2 finds 车间) and the supplier for a
    // stock-in (G1 finds 文具公司); summary indexes the kind's summary list, 0 being line by line.
    const auto f = [](QDate from, QDate to, int summary, QString party = {}, QString person = {}, QString category = {},
                      QString item = {}) { return QueryFilter{from, to, party, person, category, item, summary}; };
    const DocumentKind out = DocumentKind::StockOut, in = DocumentKind::StockIn, ret = DocumentKind::Return;
    // stockOut passes " 领用 ", " S-1 " and " 备注 ", yet the expected rows show them without the
    // spaces.
    const QStringList outLine = {"ckbh", "cksj", "bgypbh", "bgypmc", "jldwmc", "sl", "dj", "je", "sybmmc", "syrmc", "sy", "scdbh", "bz"};

    // C20240316000 was saved with empty use, source and remark, hence its three trailing empty
    // cells.
    QTest::newRow("stock-out 明细数据") << out << f(d14, d18, 0) << outLine << QStringList{
        "C20240315000|2024-03-15|A|打印纸A4|包|3|2|6|办公室|张三|领用|S-1|备注",
        "C20240315000|2024-03-15|B|签字笔|包|2|1|2|办公室|张三|领用|S-1|备注",
        "C20240316000|2024-03-16|A|打印纸A4|包|4|2|8|车间|李四|||",
        "C20240317000|2024-03-17|C|订书钉|包|1|0.5|0.5|办公室|张三|领用|S-1|备注"};
    // Summed over documents: A is 3 + 4 = 7 taken out, for 6 + 8 = 14.
    QTest::newRow("stock-out 物料汇总") << out << f(d14, d18, 1) << QStringList{"bgypbh", "bgypmc", "jldwmc", "sl", "je"}
                                     << QStringList{"A|打印纸A4|包|7|14", "B|签字笔|包|2|2", "C|订书钉|包|1|0.5"};
    // 办公室 takes C20240315000 (3×2 + 2×1 = 8) and C20240317000 (0.5): 8.5 for 3 + 2 + 1 = 6; 车间
    // only C20240316000, 4 for 8.
    QTest::newRow("stock-out 部门汇总") << out << f(d14, d18, 2) << QStringList{"sybmmc", "sl", "je"}
                                     << QStringList{"办公室|6|8.5", "车间|4|8"};
    QTest::newRow("stock-out 人员汇总") << out << f(d14, d18, 3) << QStringList{"syrmc", "sl", "je"}
                                     << QStringList{"张三|6|8.5", "李四|4|8"};
    // Pairs of item and department, one row each, ordered by item, then department.
    QTest::newRow("stock-out 部门物料汇总") << out << f(d14, d18, 4) << QStringList{"bgypbh", "sybmmc", "sl", "je"}
                                       << QStringList{"A|办公室|3|6", "A|车间|4|8", "B|办公室|2|2", "C|办公室|1|0.5"};
    QTest::newRow("stock-out 人员物料汇总") << out << f(d14, d18, 5) << QStringList{"bgypbh", "syrmc", "sl", "je"}
                                       << QStringList{"A|张三|3|6", "A|李四|4|8", "B|张三|2|2", "C|张三|1|0.5"};
    // A one-day range on the 16th finds its document, so both bounds include their own day.
    QTest::newRow("stock-out one day, both ends included") << out << f(d16, d16, 0) << QStringList{"ckbh", "bgypbh"}
                                                           << QStringList{"C20240316000|A"};
    QTest::newRow("stock-out from the first day") << out << f(d15, d15, 0) << QStringList{"ckbh", "bgypbh"}
                                                  << QStringList{"C20240315000|A", "C20240315000|B"};
    QTest::newRow("stock-out up to the last day") << out << f(d16, d17, 1) << QStringList{"bgypbh", "sl"}
                                                  << QStringList{"A|4", "C|1"};
    // Only a stock-in was saved on the 14th, so the stock-out query returns nothing.
    QTest::newRow("stock-out before every document") << out << f(d14, d14, 0) << QStringList{"ckbh"} << QStringList{};
    QTest::newRow("stock-out department") << out << f(d14, d18, 0, "D2") << QStringList{"ckbh", "bgypbh"}
                                          << QStringList{"C20240316000|A"};
    QTest::newRow("stock-out person") << out << f(d14, d18, 3, {}, "P1") << QStringList{"syrmc", "sl"} << QStringList{"张三|6"};
    // Category L1 holds A and B, so C drops out of the item summary.
    QTest::newRow("stock-out category") << out << f(d14, d18, 1, {}, {}, "L1") << QStringList{"bgypbh", "sl"}
                                        << QStringList{"A|7", "B|2"};
    // The item filter narrows the department summary to A's lines: 3 for 6 at 办公室, 4 for 8 at 车间.
    QTest::newRow("stock-out item") << out << f(d14, d18, 2, {}, {}, {}, "A") << QStringList{"sybmmc", "sl", "je"}
                                    << QStringList{"办公室|3|6", "车间|4|8"};
    // All four filters hold together: D1, P1, L1 and B leave only line B of C20240315000.
    QTest::newRow("stock-out all filters") << out << f(d14, d18, 0, "D1", "P1", "L1", "B") << QStringList{"ckbh", "bgypbh"}
                                           << QStringList{"C20240315000|B"};

    // I20240315000 was saved with empty invoice and remark, so those cells are empty.
    const QStringList inLine = {"rkbh", "rksj", "gysmc", "fpbh", "bgypbh", "bgypmc", "jldwmc", "sl", "dj", "je", "bz"};
    QTest::newRow("stock-in 明细数据") << in << f(d14, d18, 0) << inLine << QStringList{
        "I20240314000|2024-03-14|文具公司|发票1|A|打印纸A4|包|10|2|20|备注",
        "I20240314000|2024-03-14|文具公司|发票1|B|签字笔|包|5|1|5|备注",
        "I20240315000|2024-03-15|纸业公司||A|打印纸A4|包|6|3|18|",
        "I20240315000|2024-03-15|纸业公司||C|订书钉|包|4|0.5|2|"};
    // The price of a summed item is the average: (20 + 18) / 16.
    QTest::newRow("stock-in 物料汇总") << in << f(d14, d18, 1) << QStringList{"bgypbh", "bgypmc", "sl", "dj", "je"}
                                    << QStringList{"A|打印纸A4|16|2.375|38", "B|签字笔|5|1|5", "C|订书钉|4|0.5|2"};
    // 文具公司: 10 + 5 = 15 for 20 + 5 = 25; 纸业公司: 6 + 4 = 10 for 18 + 2 = 20.
    QTest::newRow("stock-in 供货商汇总") << in << f(d14, d18, 2) << QStringList{"gysmc", "sl", "je"}
                                     << QStringList{"文具公司|15|25", "纸业公司|10|20"};
    QTest::newRow("stock-in 供货商物料汇总") << in << f(d14, d18, 3) << QStringList{"bgypbh", "gysmc", "sl", "je"}
                                       << QStringList{"A|文具公司|10|20", "A|纸业公司|6|18", "B|文具公司|5|5", "C|纸业公司|4|2"};
    QTest::newRow("stock-in one day") << in << f(d15, d15, 0) << QStringList{"rkbh", "bgypbh"}
                                      << QStringList{"I20240315000|A", "I20240315000|C"};
    // With supplier G1 only I20240314000 counts, so each item's average equals its own price.
    QTest::newRow("stock-in supplier") << in << f(d14, d18, 1, "G1") << QStringList{"bgypbh", "sl", "dj"}
                                       << QStringList{"A|10|2", "B|5|1"};
    QTest::newRow("stock-in category and item") << in << f(d14, d18, 0, {}, {}, "L1", "A") << QStringList{"rkbh", "bgypbh"}
                                                << QStringList{"I20240314000|A", "I20240315000|A"};
    // A person has nothing to do with stock-in: the condition is left out.
    QTest::newRow("stock-in ignores a person") << in << f(d14, d14, 2, {}, "P2") << QStringList{"gysmc", "sl"}
                                               << QStringList{"文具公司|15"};

    // A return line carries both the stock-out number ckbh and its own number thdbh.
    const QStringList retLine = {"ckbh", "thdbh", "thsj", "bgypbh", "bgypmc", "jldwmc", "sl"};
    // fillStore saves this return with no lines at all, yet the query lists it with the
    // stock-out's item C at quantity 0.
    QTest::newRow("returns, quantity 0 listed") << ret << f(d14, d18, 0) << retLine
                                                << QStringList{"C20240317000|O20240317000|2024-03-17|C|订书钉|包|0"};
    QTest::newRow("returns one day") << ret << f(d17, d17, 0) << QStringList{"thdbh"} << QStringList{"O20240317000"};
    // The 18th lies after the return of the 17th, so nothing is listed.
    QTest::newRow("returns after the day") << ret << f(d18, d18, 0) << QStringList{"thdbh"} << QStringList{};
    // The return's only item, C, is in category L2, so L1 leaves nothing.
    QTest::newRow("returns other category") << ret << f(d14, d18, 0, {}, {}, "L1") << QStringList{"thdbh"} << QStringList{};
    QTest::newRow("returns item") << ret << f(d14, d18, 0, {}, {}, {}, "C") << QStringList{"thdbh", "bgypbh"}
                                  << QStringList{"O20240317000|C"};
    // A return has no summaries and no department: such a filter changes nothing.
    QTest::newRow("returns ignore summary and department") << ret << f(d14, d18, 3, "D2") << QStringList{"thdbh", "sl"}
                                                           << QStringList{"O20240317000|0"};
}

// Every row fills a new store through fillStore and compares all resulting rows in order, not just
// their count.
void TestDocumentQueries::summaries()
{
    QFETCH(DocumentKind, kind);
    QFETCH(QueryFilter, filter);
    QFETCH(QStringList, fields);
    QFETCH(QStringList, expected);
    TestHome home;
    fillStore(home.db());
    const RowSet rows = DocumentQueries(home.db(), kind).run(filter);
    QCOMPARE(allRows(rows, fields), expected);
}

// Codes go to the engine as values: a code with a quote finds its rows and never becomes SQL.
void TestDocumentQueries::everyValueIsBound()
{
    // The store is filled first so each kind's statement runs over real rows.
    TestHome home;
    Database &db = home.db();
    fillStore(db);
    // The quotes are doubled inside these SQL literals, so the codes stored are D'3 and P'3.
    db.exec("insert into sybmb (sybmbh, sybmmc) values ('D''3', '门''房')");
    db.exec("insert into syrb (syrbh, syrmc, sybmbh) values ('P''3', '王五', 'D''3')");
    // A stock-out under the quoted department and person gives the final query a row to find.
    QVERIFY(StockOutSave(db).save({Day, "D'3", "P'3", "", "", "", {{"B", 1, 1}}}).saved());
    for (DocumentKind kind : {DocumentKind::StockIn, DocumentKind::StockOut, DocumentKind::Return}) {
        DocumentQueries queries(db, kind);
        // Every summary index of every kind is built, so no summary's statement can splice a value
        // into its text.
        for (int summary = 0; summary < queries.description().summaries.size(); ++summary) {
            // The department, person and item codes carry quotes; the statement's text must hold
            // no quote at all, and the from date must sit among its bound values.
            const SqlStatement s = queries.statement({Day, Day, "D'3", "P'3", "L1", "B'", summary});
            QVERIFY2(!s.text.contains('\''), qPrintable(s.text));
            QCOMPARE(s.values.value("from").toDate(), Day);
        }
    }
    DocumentQueries out(db, DocumentKind::StockOut);
    // Summary 2 of a stock-out is by department; the quoted code finds the one row, and its name
    // comes back with its quote.
    QCOMPARE(allRows(out.run({Day, Day, "D'3", "P'3", {}, {}, 2}), {"sybmmc", "sl"}), QStringList{"门'房|1"});
}

void TestDocumentQueries::averagePriceOfNothingIsEmpty()
{
    TestHome home;
    Database &db = home.db();
    // Only reference rows: the quantity-0 line is inserted directly, since the saves are not used
    // for it.
    addReferenceRows(db);
    // Lines of quantity 0 come only from old data; their average price is none, not an error.
    db.exec("insert into bgyprkzb (rkbh, gysbh, rksj) values ('I20240315000', 'G1', :d)", {{"d", Day}});
    db.exec("insert into bgyprkmx (rkbh, bgypbh, sl, dj, je) values ('I20240315000', 'A', 0, 2, 0)");
    // Summary 1 sums by item and gives the price as amount over quantity; with quantity 0 the
    // price must be null, so rowText shows "A|0||0".
    const RowSet rows = DocumentQueries(db, DocumentKind::StockIn).run({Day, Day, {}, {}, {}, {}, 1});
    QCOMPARE(allRows(rows, {"bgypbh", "sl", "dj", "je"}), QStringList{"A|0||0"});
}

void TestDocumentQueries::deletions_data()
{
    // stockChange is the expected change in stock per item: deleting a stock-out gives its
    // quantity back, deleting a stock-in takes it away.
    QTest::addColumn<DocumentKind>("kind");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QVariantMap>("stockChange");
    // Kept as text so it compares with count(*) read through toString.
    QTest::addColumn<QString>("linesLeft");  // lines of the document afterwards
    // C20240315000 has lines A and B; deleting A gives back 3 and leaves one line.
    QTest::newRow("stock-out line") << DocumentKind::StockOut << false << "C20240315000" << "A" << QVariantMap{{"A", 3.0}} << "1";
    // C20240316000 has A alone; after the deletion no line is left, yet the header stays, as
    // checked below.
    QTest::newRow("stock-out last line keeps the header") << DocumentKind::StockOut << false << "C20240316000" << "A"
                                                          << QVariantMap{{"A", 4.0}} << "0";
    QTest::newRow("stock-out document") << DocumentKind::StockOut << true << "C20240315000" << ""
                                        << QVariantMap{{"A", 3.0}, {"B", 2.0}} << "0";
    QTest::newRow("stock-in line") << DocumentKind::StockIn << false << "I20240314000" << "B" << QVariantMap{{"B", -5.0}} << "1";
    // Deleting I20240315000 takes away the 6 of A and the 4 of C it brought in.
    QTest::newRow("stock-in document") << DocumentKind::StockIn << true << "I20240315000" << ""
                                       << QVariantMap{{"A", -6.0}, {"C", -4.0}} << "0";
}

void TestDocumentQueries::deletions()
{
    QFETCH(DocumentKind, kind);
    QFETCH(bool, whole);
    QFETCH(QString, number);
    QFETCH(QString, item);
    QFETCH(QVariantMap, stockChange);
    QFETCH(QString, linesLeft);
    TestHome home;
    Database &db = home.db();
    fillStore(db);
    // The ledger must agree before the deletion, so an agreement afterwards shows the correction
    // matched it.
    QVERIFY(StockLedger(db).compare().agrees());
    QMap<QString, double> before;
    for (const QString code : {"A", "B", "C"})
        before[code] = stockOf(db, code);

    DocumentDeletion deletion(db);
    if (whole)
        deletion.deleteDocument(kind, number);
    else
        deletion.deleteLine(kind, number, item);

    for (const QString code : {"A", "B", "C"})
        QCOMPARE(stockOf(db, code), before[code] + stockChange.value(code).toDouble());
    QVERIFY(StockLedger(db).compare().agrees());
    const DocumentTable &t = DocumentNumbers::table(kind);
    // The line table is chosen by hand here; these data rows only use stock-in and stock-out.
    const QString lines = kind == DocumentKind::StockIn ? "bgyprkmx" : "bgypckmx";
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from %1 where %2 = :n").arg(lines, t.numberColumn), {{"n", number}}).toString(),
             linesLeft);
    // The header remains after a line deletion and is gone after a whole-document one.
    QCOMPARE(db.hasRow(QStringLiteral("select 1 from %1 where %2 = :n").arg(t.table, t.numberColumn), {{"n", number}}), !whole);
    // The query no longer lists what was deleted.
    const RowSet rows = DocumentQueries(db, kind).run({QDate(2024, 3, 1), QDate(2024, 3, 31), {}, {}, {}, {}, 0});
    // A listed row passes when it belongs to another document or, after a line deletion, to
    // another item of the same document.
    for (int r = 0; r < rows.rowCount(); ++r)
        QVERIFY(rows.text(r, t.numberColumn) != number || (!whole && rows.text(r, "bgypbh") != item));
}

// 10 given out, 3 returned: the stock-out lists 7 and the return 3. Deleting the stock-out line (or
// the document) gives back the 7 still out, not the 10 a grid read before the return showed.
// Deleting the line keeps the return as it happened (the return query lists every return line, 0
// included); deleting the document takes its returns with it, so no return line is left without
// its header.
void TestDocumentQueries::deletingAStockOut_data()
{
    QTest::addColumn<bool>("whole");
    QTest::newRow("line") << false;
    QTest::newRow("document") << true;
}

void TestDocumentQueries::deletingAStockOut()
{
    QFETCH(bool, whole);
    TestHome home;
    Database &db = home.db();
    addReferenceRows(db);
    // 10 of A and 5 of B come in, then all of it goes out, leaving stock 0 of each.
    QVERIFY(stockIn(db, {{"A", 10, 2}, {"B", 5, 1}}).saved());
    QVERIFY(stockOut(db, {{"A", 10, 2}, {"B", 5, 1}}).saved());
    const QueryFilter day{Day, Day, {}, {}, {}, {}, 0};
    DocumentQueries out(db, DocumentKind::StockOut), returns(db, DocumentKind::Return);
    // Read before the return, this grid still shows the 10 of A first taken out.
    const RowSet before = out.run(day);  // what a grid shows, then a return happens elsewhere
    QCOMPARE(before.value(0, "sl").toDouble(), 10.0);
    QVERIFY(ReturnSave(db).save({"C20240315000", Day, "", "", {{"A", 3}}}).saved());
    // After returning 3, the stock-out lists 10 − 3 = 7 of A, for 7 × 2 = 14.
    QCOMPARE(allRows(out.run(day), {"bgypbh", "sl", "je"}), QStringList({"A|7|14", "B|5|5"}));
    // The return lists every line of its stock-out, B included at 0.
    QCOMPARE(allRows(returns.run(day), {"bgypbh", "sl"}), QStringList({"A|3", "B|0"}));
    QCOMPARE(stockOf(db, "A"), 3.0);

    DocumentDeletion deletion(db);
    if (whole)
        deletion.deleteDocument(DocumentKind::StockOut, "C20240315000");
    else
        deletion.deleteLine(DocumentKind::StockOut, "C20240315000", "A");
    // Either way A ends at 10: the 3 returned plus the 7 still out, not 3 + 10.
    QCOMPARE(stockOf(db, "A"), 10.0);
    // Deleting the document gives back B's 5 too; deleting only line A leaves B at 0.
    QCOMPARE(stockOf(db, "B"), whole ? 5.0 : 0.0);
    QVERIFY(StockLedger(db).compare().agrees());
    QCOMPARE(allRows(returns.run(day), {"bgypbh", "sl"}), whole ? QStringList() : QStringList({"A|3", "B|0"}));
    QCOMPARE(countOf(db, "select count(*) from ckthzb"), QString(whole ? "0" : "1"));
    // No return line may remain whose header has gone.
    QCOMPARE(countOf(db, "select count(*) from ckthmx where thdbh not in (select thdbh from ckthzb)"), QString("0"));
    if (!whole) {
        // The stock-out's last line goes too: its header stays, and so does the return.
        deletion.deleteLine(DocumentKind::StockOut, "C20240315000", "B");
        // The stock-out now has no lines but its header row is still counted.
        QCOMPARE(countOf(db, "select count(*) from bgypckzb"), QString("1"));
        QCOMPARE(allRows(returns.run(day), {"bgypbh", "sl"}), QStringList({"A|3", "B|0"}));
        QVERIFY(StockLedger(db).compare().agrees());
        // The document deleted after all: its return goes with it.
        deletion.deleteDocument(DocumentKind::StockOut, "C20240315000");
        QCOMPARE(countOf(db, "select count(*) from ckthzb"), QString("0"));
        QCOMPARE(countOf(db, "select count(*) from ckthmx"), QString("0"));
        QVERIFY(StockLedger(db).compare().agrees());
    }
}

void TestDocumentQueries::aLineOrDocumentAlreadyGoneChangesNothing_data()
{
    QTest::addColumn<DocumentKind>("kind");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("item");
    QTest::newRow("stock-out line deleted twice") << DocumentKind::StockOut << false << "C20240315000" << "A";
    QTest::newRow("stock-out document deleted twice") << DocumentKind::StockOut << true << "C20240315000" << "";
    QTest::newRow("stock-in line deleted twice") << DocumentKind::StockIn << false << "I20240314000" << "A";
    QTest::newRow("stock-in document deleted twice") << DocumentKind::StockIn << true << "I20240314000" << "";
}

void TestDocumentQueries::aLineOrDocumentAlreadyGoneChangesNothing()
{
    QFETCH(DocumentKind, kind);
    QFETCH(bool, whole);
    QFETCH(QString, number);
    QFETCH(QString, item);
    TestHome home;
    Database &db = home.db();
    fillStore(db);
    DocumentDeletion deletion(db);
    // Both runs make the same call, so the second meets exactly what the first removed.
    const auto run = [&] {
        if (whole)
            deletion.deleteDocument(kind, number);
        else
            deletion.deleteLine(kind, number, item);
    };
    run();
    // The snapshot is taken after the first deletion; the second must leave it unchanged.
    const QStringList after = contents(db);
    try {
        run();
        QFAIL("a second deletion passed");
    } catch (const RecordGone &e) {
        // The refusal of a second deletion is this exception with its message, not a silent pass.
        QCOMPARE(e.message(), QString("该记录已不存在，请重新查询。"));
    }
    QCOMPARE(contents(db), after);
    QVERIFY(StockLedger(db).compare().agrees());
}

// The stock cannot be corrected: the deletion is undone with it, whichever step failed.
void TestDocumentQueries::aFailingCorrectionUndoesTheDeletion_data()
{
    // failingTable is the table whose writes the engine refuses during the deletion.
    QTest::addColumn<DocumentKind>("kind");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("failingTable");
    // C20240317000 has the return O20240317000, so deleting the whole document also writes to
    // ckthzb; line deletions below use item C, which both numbers hold.
    QTest::newRow("stock-out line, stock") << DocumentKind::StockOut << false << "C20240317000" << "bgypkcb";
    QTest::newRow("stock-out document, stock") << DocumentKind::StockOut << true << "C20240317000" << "bgypkcb";
    QTest::newRow("stock-out document, its returns") << DocumentKind::StockOut << true << "C20240317000" << "ckthzb";
    QTest::newRow("stock-in line, stock") << DocumentKind::StockIn << false << "I20240315000" << "bgypkcb";
    QTest::newRow("stock-in document, stock") << DocumentKind::StockIn << true << "I20240315000" << "bgypkcb";
}

void TestDocumentQueries::aFailingCorrectionUndoesTheDeletion()
{
    QFETCH(DocumentKind, kind);
    QFETCH(bool, whole);
    QFETCH(QString, number);
    QFETCH(QString, failingTable);
    TestHome home;
    Database &db = home.db();
    fillStore(db);
    // One refusal per event, named refuse_insert, refuse_update and refuse_delete, all on
    // failingTable.
    for (const QString event : {"insert", "update", "delete"})
        TestEngine::refuse(db, QStringLiteral("refuse_") + event, event, failingTable);
    // Taken after the refusals are set up and before the deletion, so any row the deletion touched
    // would show.
    const QStringList before = contents(db);
    DocumentDeletion deletion(db);
    try {
        if (whole)
            deletion.deleteDocument(kind, number);
        else
            deletion.deleteLine(kind, number, "C");
        QFAIL("the deletion passed");
    } catch (const DbError &e) {
        // The error must come from the refusal, not from some other failure.
        QVERIFY2(e.message().contains("refused"), qPrintable(e.message()));
    }
    // Nothing of the deletion remains, whichever step raised the error.
    QCOMPARE(contents(db), before);
    QVERIFY(StockLedger(db).compare().agrees());
}

// The questions before a deletion name the kind's movement.
void TestDocumentQueries::descriptionsMatchTheirColumns()
{
    // Each kind builds its questions from its own wording, with the number or item name between
    // brackets.
    const QueryDescription &out = DocumentQueries::description(DocumentKind::StockOut);
    QCOMPARE(out.wholeDocumentQuestion("C1"),
             QString("您确定要删除出库编号为[C1]的整笔单据吗？此操作将删除整个单据所包含的所有商品。"));
    QCOMPARE(out.lineQuestion("签字笔"), QString("您确定要删除当前[签字笔]的出库记录吗？此操作将删除当前所选择商品的本次出库记录。"));
    const QueryDescription &in = DocumentQueries::description(DocumentKind::StockIn);
    QCOMPARE(in.wholeDocumentQuestion("I1"),
             QString("您确定要删除入库编号为[I1]的整笔单据吗？此操作将删除整个单据所包含的所有商品。"));
    QCOMPARE(in.lineQuestion("签字笔"), QString("您确定要删除当前[签字笔]的入库记录吗？此操作将删除当前所选择商品的本次入库记录。"));
}

// Every summary type of every kind has all its parts, and they fit together on a real store: its
// statement runs; the columns it shows are columns of the grid and of the statement's result; its
// report exists, prints the kind's heading and finds each of its fields in that result; and line by
// line comes first, with what the deletions read.
void TestDocumentQueries::everySummaryTypeHasItsParts()
{
    // One filled store serves all kinds, so every summary has rows to return.
    TestHome home;
    Database &db = home.db();
    fillStore(db);
    // Reports are looked up by name; an insert under a name already present replaces the earlier
    // definition.
    QMap<QString, ReportDefinition> reports;
    for (const DefaultReports::Report &r : DefaultReports::all())
        reports.insert(r.name, r.definition);
    for (DocumentKind kind : {DocumentKind::StockIn, DocumentKind::StockOut, DocumentKind::Return}) {
        DocumentQueries queries(db, kind);
        const QueryDescription &d = queries.description();
        QStringList gridFields;
        for (const QueryColumn &c : d.columns)
            gridFields << c.field;
        QVERIFY(!d.summaries.isEmpty());
        QCOMPARE(d.summaries.first().name, QString("明细数据"));
        QSet<QString> names;
        for (int s = 0; s < d.summaries.size(); ++s) {
            const SummaryType &t = d.summaries[s];
            // The label names caption, index and summary so a failure tells which one broke.
            const QByteArray where = (d.caption + ' ' + QString::number(s) + ' ' + t.name).toUtf8();
            QVERIFY2(!t.name.isEmpty() && !names.contains(t.name), where);
            names.insert(t.name);
            // A summary is a select plus a non-empty tail, which the query puts together with the
            // filter's conditions.
            QVERIFY2(t.select.startsWith("select ") && !t.tail.isEmpty(), where);
            QVERIFY2(!t.shownFields.isEmpty(), where);
            QVERIFY2(reports.contains(t.reportName), where + " report " + t.reportName.toUtf8());

            // Each summary runs over all of March; the store holds documents of every kind then,
            // so an empty result means a broken statement.
            const RowSet rows = queries.run({QDate(2024, 3, 1), QDate(2024, 3, 31), {}, {}, {}, {}, s});
            QVERIFY2(rows.rowCount() > 0, where);
            // The result must hold the grid's shown fields and each report column, and for line by
            // line also what the deletions read: number, item code and name, count and sum fields.
            QStringList needed = t.shownFields;
            for (const QString &f : t.shownFields)
                QVERIFY2(gridFields.contains(f), where + " shows " + f.toUtf8());
            for (const ReportColumn &c : reports[t.reportName].table.columns)
                needed << c.field;
            if (s == 0)
                needed << d.numberField << "bgypbh" << "bgypmc" << d.countField << d.sumFields;
            for (const QString &f : needed)
                QVERIFY2(rows.columnIndex(f) >= 0, where + " lacks " + f.toUtf8());

            // The report's title texts are gathered so the check below can find the kind's party
            // variable in brackets.
            QStringList headings;
            for (const ReportLine &line : reports[t.reportName].title)
                for (const ReportText &text : line)
                    headings << text.text;
            QVERIFY2(headings.join('|').contains('[' + d.partyVariable + ']'), where);
        }
    }
}

// Without a GUI, QTest's generated main runs every private slot; the moc include is needed because
// the Q_OBJECT class lives in this file.
QTEST_GUILESS_MAIN(TestDocumentQueries)
#include "test_documentqueries.moc"
