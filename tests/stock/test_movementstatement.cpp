// The comprehensive query: the movement statement per item over a period, and its window.
#include "stockfixture.h"
#include "testsupport.h"
#include "waiting.h"
#include "stock/movementstatementwindow.h"
#include "stock/movementstatement.h"
#include "stock/returnsave.h"
#include "widgets/datagrid.h"
#include "widgets/printservice.h"
#include <QDateEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

using namespace StockFixture;

namespace {
// Checks the movement statement and the window that runs it. The statement lists every item with
// its opening, stock-in, stock-out and closing quantity and amount over a period. init builds one
// ledger of six items, each showing one rule, confirms the ledger agrees with its documents, and
// installs a PrintRecorder as the print service; cleanup releases it and drops the database. The
// data-driven test traces each item's eight numbers. The other tests check column and row order,
// agreement with the ledger, dates passed as bound values, the window's date check, its footer
// sums and the print call.
const QDate From{2024, 3, 1}, To{2024, 3, 31};
// The eight number columns in the statement's own order: the order of each expected list and of
// the column tail checked in everyItemInCodeOrderWithEveryNumber.
const QStringList Numbers = MovementStatement::numberColumns();

// Records printing instead of showing a print window: counts the calls and keeps the arguments of
// the last one, so a test can check the report name, rows and variables handed over.
struct PrintRecorder : PrintService {
    int calls = 0;
    QString report;
    RowSet rows;
    QVariantMap variables;
    void print(QWidget *, const QString &name, const RowSet &r, const QVariantMap &v) override
    {
        ++calls;
        report = name;
        rows = r;
        variables = v;
    }
};

// ReturnSave names the stock-out being returned against by this document number.
QString stockOutNumber(const SaveResult &r)
{
    return r.number;
}
}

class TestMovementStatement : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void eachItemsEightNumbers_data();
    void eachItemsEightNumbers();
    void everyItemInCodeOrderWithEveryNumber();
    void closingBalanceAgreesWithTheLedger();
    void datesAreBoundValues();
    void windowRefusesAnEndBeforeTheStart();
    void windowShowsFooterAndPrints();

private:
    std::unique_ptr<TestHome> m_home;
    PrintRecorder m_printer;
};

// Items (unit 01 包): A the worked example; B documents on and just outside the period's edges;
// C no documents; D retired, with a stock-in before the period; E a stock-out of the period
// returned in part after the period; F a stock-out before the period returned in part within it.
void TestMovementStatement::init()
{
    // A fresh session before logging in, so nothing from an earlier test function carries over;
    // pubtitle becomes the 单位名称 print variable.
    session() = Session();
    logIn();
    session().pubtitle = "样例单位";
    m_home = std::make_unique<TestHome>();
    Database &db = m_home->db();
    addReferenceRows(db);
    // D, E and F are inserted with unit 01 and price 1; D gets status 9, the retired item the
    // statement must still list.
    for (const char *code : {"D", "E", "F"})
        db.exec("insert into bgypb (bgypbh, bgypmc, bgypgg, jldwbh, dj, zt) values (:c, :c, '', '01', 1, :z)",
                {{"c", QString(code)}, {"z", QString(code) == "D" ? "9" : "0"}});

    // Opening stock the day before the period: A 10 × 5 = 50, B 7 × 1, D 4 × 2.5 = 10, E and F 20
    // × 2 = 40.
    QVERIFY(stockIn(db, {{"A", 10, 5}, {"B", 7, 1}, {"D", 4, 2.5}, {"E", 20, 2}, {"F", 20, 2}}, From.addDays(-1)).saved());
    // F's stock-out 20 days before the period; its return on From + 3 falls inside the period yet
    // raises F's opening to 16 and 28 (20 − 5 + 1, 40 − 15 + 3).
    const SaveResult earlyOut = stockOut(db, {{"F", 5, 3}}, From.addDays(-20));
    QVERIFY(earlyOut.saved());
    QVERIFY(stockIn(db, {{"A", 5, 6}, {"B", 3, 1}}, From).saved());
    // E's stock-out on day 10; 2 come back after To, and the statement still counts only 4 out,
    // worth 8. A return is counted with its stock-out, not by its own date.
    const SaveResult periodOut = stockOut(db, {{"E", 6, 2}}, From.addDays(9));
    QVERIFY(periodOut.saved());
    QVERIFY(stockOut(db, {{"A", 4, 6}}, From.addDays(19)).saved());
    // B's stock-out on To counts in the period and the one on To + 1 does not: in 3, out 1,
    // closing 9.
    QVERIFY(stockOut(db, {{"B", 1, 1}}, To).saved());
    QVERIFY(stockOut(db, {{"B", 2, 1}}, To.addDays(1)).saved());
    QVERIFY(ReturnSave(db).save({stockOutNumber(periodOut), To.addDays(15), {}, {}, {{"E", 2}}}).saved());
    QVERIFY(ReturnSave(db).save({stockOutNumber(earlyOut), From.addDays(3), {}, {}, {{"F", 1}}}).saved());
    // Empty text means the ledger agrees with the documents, so a wrong number later points at the
    // statement and not at the fixture.
    QCOMPARE(ledgerMismatch(db), QString());
    // A new recorder for each test function, so calls starts at 0.
    m_printer = PrintRecorder();
    PrintService::setInstance(&m_printer);
}

void TestMovementStatement::cleanup()
{
    // Releases m_printer as the print service before dropping the database home.
    PrintService::release(&m_printer);
    m_home.reset();
}

void TestMovementStatement::eachItemsEightNumbers_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QList<double>>("expected");  // qcsl, qcje, rksl, rkje, cksl, ckje, qmsl, qmje
    // A: 10 + 5 − 4 = 11 units; 50 + 30 − 24 = 56.
    QTest::newRow("opening, in, out, closing") << "A" << QList<double>{10, 50, 5, 30, 4, 24, 11, 56};
    QTest::newRow("start and end dates count in the period") << "B" << QList<double>{7, 7, 3, 3, 1, 1, 9, 9};
    QTest::newRow("no documents: zeros") << "C" << QList<double>{0, 0, 0, 0, 0, 0, 0, 0};
    QTest::newRow("retired item listed") << "D" << QList<double>{4, 10, 0, 0, 0, 0, 4, 10};
    QTest::newRow("later return lowers the period's stock-out") << "E" << QList<double>{20, 40, 0, 0, 4, 8, 16, 32};
    QTest::newRow("return in the period lowers the opening") << "F" << QList<double>{16, 28, 0, 0, 0, 0, 16, 28};
}

void TestMovementStatement::eachItemsEightNumbers()
{
    QFETCH(QString, item);
    QFETCH(QList<double>, expected);
    // row stays -1 when the item is not listed, which the QVERIFY reports; jldwmc is the name of
    // unit 01.
    const RowSet rows = MovementStatement(m_home->db()).run(From, To);
    int row = -1;
    for (int r = 0; r < rows.rowCount(); ++r)
        if (rows.text(r, "bgypbh") == item)
            row = r;
    QVERIFY(row >= 0);
    QCOMPARE(rows.text(row, "jldwmc"), QString("包"));
    QList<double> actual;
    // Reads the eight numbers in column order, so they compare as one list with the expected
    // values.
    for (const QString &column : Numbers)
        actual << rows.value(row, column).toDouble();
    QCOMPARE(actual, expected);
}

void TestMovementStatement::everyItemInCodeOrderWithEveryNumber()
{
    const RowSet rows = MovementStatement(m_home->db()).run(From, To);
    // Four text columns, then the eight number columns.
    QCOMPARE(rows.columns(), (QStringList{"bgypbh", "bgypmc", "bgypgg", "jldwmc"} + Numbers));
    QStringList codes;
    for (int r = 0; r < rows.rowCount(); ++r) {
        codes << rows.text(r, "bgypbh");
        // No number may be null, not even C's, which has no documents; the message names the item
        // and column that failed.
        for (const QString &column : Numbers)
            QVERIFY2(!rows.value(r, column).isNull(), qPrintable(codes.last() + " " + column));
    }
    // Every item, C and the retired D included, in code order.
    QCOMPARE(codes, (QStringList{"A", "B", "C", "D", "E", "F"}));
}

void TestMovementStatement::closingBalanceAgreesWithTheLedger()
{
    // Up to a date after every document, the closing quantity is the stock the ledger holds.
    const RowSet rows = MovementStatement(m_home->db()).run(From, QDate(2030, 1, 1));
    // The end date lies after E's return on To + 15, the latest document, so nothing is left
    // outside the range.
    for (int r = 0; r < rows.rowCount(); ++r)
        QCOMPARE(rows.value(r, "qmsl").toDouble(), stockOf(m_home->db(), rows.text(r, "bgypbh")));
}

void TestMovementStatement::datesAreBoundValues()
{
    // statement() gives the SQL text and its bound values without running it; the dates must
    // travel only as the values from and to.
    const SqlStatement s = MovementStatement(m_home->db()).statement(From, To);
    QCOMPARE(s.values.value("from"), QVariant(From));
    QCOMPARE(s.values.value("to"), QVariant(To));
    QVERIFY(!s.text.contains("2024"));
}

void TestMovementStatement::windowRefusesAnEndBeforeTheStart()
{
    MessageLog log;
    log.expect("起始日期不能大于截止日期！");
    // Created on the heap and deleted at the end.
    QPointer<MovementStatementWindow> window = new MovementStatementWindow(m_home->db());
    showActive(window);
    auto *print = window->findChild<QPushButton *>("BitBtn2");
    auto *toDate = window->findChild<QDateEdit *>("DateTimePicker2");
    // Printing stays disabled until a query fills the grid; both dates start at today.
    QVERIFY(!print->isEnabled());
    QCOMPARE(window->findChild<QDateEdit *>("DateTimePicker1")->date(), QDate::currentDate());
    QCOMPARE(toDate->date(), QDate::currentDate());

    // Start after end: the query button must warn, move focus to the end date and leave the grid
    // empty and printing disabled.
    window->findChild<QDateEdit *>("DateTimePicker1")->setDate(To);
    toDate->setDate(From);
    window->findChild<QPushButton *>("BitBtn1")->click();
    QCOMPARE(log.texts(), QStringList{"起始日期不能大于截止日期！"});
    QVERIFY(toDate->hasFocus());
    QCOMPARE(window->grid()->rows().rowCount(), 0);
    QVERIFY(!print->isEnabled());
    delete window;
}

void TestMovementStatement::windowShowsFooterAndPrints()
{
    MessageLog log;
    MovementStatementWindow window(m_home->db());
    QCOMPARE(window.windowTitle(), QString("物料综合查询"));
    window.findChild<QDateEdit *>("DateTimePicker1")->setDate(From);
    window.findChild<QDateEdit *>("DateTimePicker2")->setDate(To);
    window.findChild<QPushButton *>("BitBtn1")->click();
    QCOMPARE(log.texts(), QStringList());
    // One row per item; footer column 0 holds 合计 and column 1 the row count.
    QCOMPARE(window.grid()->rows().rowCount(), 6);
    QCOMPARE(window.grid()->footerText(0), QString("合计"));
    QCOMPARE(window.grid()->footerText(1), QString("6"));
    // 入库数量 (column 6): 5 + 3; 期末金额 (column 11): 56 + 9 + 0 + 10 + 32 + 28.
    QCOMPARE(window.grid()->footerText(6).toDouble(), 8.0);
    QCOMPARE(window.grid()->footerText(11).toDouble(), 135.0);

    // Dates changed after the query do not change what is printed.
    window.findChild<QDateEdit *>("DateTimePicker1")->setDate(From.addDays(-5));
    auto *print = window.findChild<QPushButton *>("BitBtn2");
    QVERIFY(print->isEnabled());
    // The variables carry the queried dates in yyyy-MM-dd and the unit name set in init.
    print->click();
    QCOMPARE(m_printer.calls, 1);
    QCOMPARE(m_printer.report, QString("物料综合查询表"));
    QCOMPARE(m_printer.rows.rowCount(), 6);
    QCOMPARE(m_printer.variables, (QVariantMap{{"单位名称", "样例单位"}, {"起始日期", "2024-03-01"}, {"截止日期", "2024-03-31"}}));
}

QTEST_MAIN(TestMovementStatement)
#include "test_movementstatement.moc"
