// Purchase suggestions: which items need buying, how many, from whom, and the page that lists and prints them.
#include "stockfixture.h"
#include "testsupport.h"
#include "tooling.h"
#include "core/dataclock.h"
#include "reports/reportcatalogue.h"
#include "reports/reportdefinition.h"
#include "reports/reportrenderer.h"
#include "stock/purchasesuggestions.h"
#include "stock/purchasesuggestionspage.h"
#include "stock/returnsave.h"
#include "widgets/datagrid.h"
#include "widgets/printservice.h"
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

using namespace StockFixture;

namespace {
// Prints as the program does, into a PDF instead of the print window: the catalogue's definition
// with the page's rows and variables.
struct PdfPrinter : PrintService {
    // Checks purchase suggestions. Each item's stock is projected over a number of days from its
    // use in the last UsageDays days; if the projection falls under the lower limit, the item is
    // listed with a quantity to buy, its latest supplier and price. Rows are grouped by supplier
    // with subtotals. init builds a ledger in which each item shows one rule. The data-driven test
    // traces them one by one, another checks grouping and totals, and the last drives the page
    // through query, footer, spreadsheet export and a print. PdfPrinter turns the print call into
    // a PDF through the report catalogue; db and path must be set first.
    Database *db = nullptr;
    QString path, report;
    // Hands the rows as data set 查询1 and each variable to the renderer, together with the
    // catalogue's stored definition for the report name; a missing definition or a failed write
    // fails the test from inside print.
    void print(QWidget *, const QString &name, const RowSet &rows, const QVariantMap &variables) override
    {
        report = name;
        ReportData data;
        data.setDataSet("查询1", rows);
        for (auto it = variables.begin(); it != variables.end(); ++it)
            data.setVariable(it.key(), it.value());
        const std::optional<QByteArray> stored = ReportCatalogue(*db).definition(name);
        QVERIFY(stored);
        QVERIFY(ReportRenderer(ReportDefinition::fromJson(*stored), data).writePdf(path));
    }
};

// Skips subtotal rows through isItem; -1 means the item is not listed.
int itemRow(const RowSet &rows, const QString &item)
{
    for (int r = 0; r < rows.rowCount(); ++r)
        if (PurchaseSuggestions::isItem(rows, r) && rows.text(r, "bgypbh") == item)
            return r;
    return -1;
}
}

class TestPurchaseSuggestions : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void eachItem_data();
    void eachItem();
    void groupedBySupplierWithSums();
    void pageListsPrintsAndExports();

private:
    std::unique_ptr<TestHome> m_home;
    QDate m_today;
};

// Suppliers G1 文具公司 and G2 纸业公司; every item in category K1 but NEVER (K2). Quantities are
// chosen so that each item shows one rule; stock-outs count from `from` (89 days back) to today.
void TestPurchaseSuggestions::init()
{
    // A fresh session, so nothing from an earlier test function carries over; pubtitle becomes the
    // unit name in the printed title.
    session() = Session();
    logIn();
    session().pubtitle = "样例单位";
    m_home = std::make_unique<TestHome>();
    Database &db = m_home->db();
    // Today comes from the database's clock and every date below is relative to it, so the usage
    // window ends on the day later handed to run().
    m_today = DataClock::now(db).date();
    // from is the first counted day of use: today + 1 − UsageDays, so the window holds UsageDays
    // days ending today; before is the day just outside it.
    const QDate from = m_today.addDays(1 - PurchaseSuggestions::UsageDays), before = from.addDays(-1);
    addReferenceRows(db);
    // Adds supplier G2 and the two categories; every item but NEVER goes into K1.
    db.exec("insert into gysb (gysbh, gysmc) values ('G2', '纸业公司')");
    db.exec("insert into bgyplbb (bgyplbbh, bgyplbmc) values ('K1', '纸张'), ('K2', '文具')");
    // code, lower, upper, status
    const QList<std::tuple<QString, QVariant, double, QString>> items = {
        {"NOLIMIT", QVariant(), 100, "0"}, {"ZEROLIMIT", 0.0, 100, "0"}, {"IDLE", 5.0, 20, "0"},
        {"IDLEOK", 5.0, 20, "0"},          {"FALLING", 10.0, 0, "0"},    {"UPPER", 10.0, 100, "0"},
        {"STAYS", 10.0, 100, "0"},         {"ROUND", 10.0, 0, "0"},      {"NOISE", 0.5, 1.1, "0"},
        {"RETIRED", 10.0, 100, "9"},       {"NEVER", 5.0, 10, ""},       {"LATEST", 10.0, 1000, "0"}};
    // lower is a QVariant so that NOLIMIT can have no lower limit at all; an upper of 0 acts as no
    // upper limit for FALLING and ROUND; an empty status becomes null.
    for (const auto &[code, lower, upper, status] : items)
        db.exec("insert into bgypb (bgypbh, bgypmc, bgypgg, jldwbh, kcxx, kcsx, bgyplbbh, zt) "
                "values (:c, :c, '', '01', :l, :u, :k, :z)",
                {{"c", code}, {"l", lower}, {"u", upper}, {"k", code == "NEVER" ? "K2" : "K1"},
                 {"z", status.isEmpty() ? QVariant() : QVariant(status)}});
    // Every stock-in goes through here, so its supplier is the one the suggestion reports.
    const auto in = [&](const QString &supplier, const QList<DocumentLine> &lines, const QDate &date) {
        QVERIFY(StockInSave(db).save({date, supplier, {}, {}, lines}).saved());
    };
    const QDate longAgo = m_today.addDays(-200);
    // Stock before any use: FALLING 105 at 1.5, UPPER 65, STAYS 100, ROUND 12, IDLE and IDLEOK 10.
    in("G2", {{"NOLIMIT", 1, 1}, {"ZEROLIMIT", 1, 1}, {"FALLING", 105, 1.5}, {"RETIRED", 1, 1}}, longAgo);
    in("G1", {{"IDLE", 10, 2}, {"IDLEOK", 10, 2}, {"UPPER", 65, 3}, {"STAYS", 100, 3}, {"ROUND", 12, 0.5}}, longAgo);
    in("G1", {{"NOISE", 0.1, 7}}, longAgo);
    // The latest stock-in is the later number of the latest date, not the last one saved.
    in("G2", {{"LATEST", 1, 4}}, before);
    // Same date as G2's stock-in at 4 but saved after it, so it has the later number and gives
    // 文具公司 and price 5; G2's stock-in at 6 is 30 days older.
    in("G1", {{"LATEST", 1, 5}}, before);
    in("G2", {{"LATEST", 1, 6}}, before.addDays(-30));
    // IDLE's only use is long before the window: stock 2 and no use.
    QVERIFY(stockOut(db, {{"IDLE", 8, 2}}, longAgo.addDays(1)).saved());
    QVERIFY(stockOut(db, {{"FALLING", 5, 1.5}}, before).saved());  // a day too early to count
    // On the window's first day; with today's 45, FALLING has 90 out in the window, STAYS 9 and
    // ROUND 10.
    QVERIFY(stockOut(db, {{"FALLING", 45, 1.5}, {"STAYS", 9, 3}, {"ROUND", 10, 0.5}}, from).saved());
    const SaveResult upper = stockOut(db, {{"UPPER", 50, 3}}, from.addDays(30));
    QVERIFY(upper.saved());
    // Returning 5 of UPPER's 50 leaves 45 of use and stock 20.
    QVERIFY(ReturnSave(db).save({upper.number, m_today, {}, {}, {{"UPPER", 5}}}).saved());
    QVERIFY(stockOut(db, {{"FALLING", 45, 1.5}}, m_today).saved());
    QCOMPARE(ledgerMismatch(db), QString());
}

void TestPurchaseSuggestions::cleanup()
{
    m_home.reset();
}

void TestPurchaseSuggestions::eachItem_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("category");
    QTest::addColumn<double>("projected");
    QTest::addColumn<double>("suggested");  // 0: not listed
    QTest::addColumn<QString>("supplier");
    QTest::addColumn<QVariant>("price");
    const QVariant none;
    // A null lower limit and a lower limit of 0 keep an item off the list whatever its stock.
    QTest::newRow("no lower limit") << "NOLIMIT" << 30 << "" << 0.0 << 0.0 << "" << none;
    QTest::newRow("lower limit 0") << "ZEROLIMIT" << 30 << "" << 0.0 << 0.0 << "" << none;
    QTest::newRow("no use, under the limit now: up to the upper") << "IDLE" << 30 << "" << 2.0 << 18.0 << "文具公司"
                                                                 << QVariant(2.0);
    QTest::newRow("no use, above the limit") << "IDLEOK" << 30 << "" << 0.0 << 0.0 << "" << none;
    // 90 out in the window (not the 5 of the day before): 1 a day; stock 10 → -20 after 30 days.
    QTest::newRow("falls under, no upper: twice the use less the stock")
        << "FALLING" << 30 << "" << -20.0 << 50.0 << "纸业公司" << QVariant(1.5);
    // Over 10 days FALLING uses 10: stock 10 → 0, still under its limit 10; twice 10 less 10 is
    // 10.
    QTest::newRow("falls under in fewer days") << "FALLING" << 10 << "" << 0.0 << 10.0 << "纸业公司" << QVariant(1.5);
    // 50 out less 5 returned: 0.5 a day; stock 20 → 5 after 30 days.
    QTest::newRow("falls under, upper limit") << "UPPER" << 30 << "" << 5.0 << 95.0 << "文具公司" << QVariant(3.0);
    // Stock 91 less 0.1 a day is 88 after 30 days, above its limit 10.
    QTest::newRow("stays above with use") << "STAYS" << 30 << "" << 0.0 << 0.0 << "" << none;
    // 10 out: 3.333333 in 30 days; stock 2 → -1.333333; 4.666666 to buy is 5.
    QTest::newRow("rounded up") << "ROUND" << 30 << "" << -1.333333 << 5.0 << "文具公司" << QVariant(0.5);
    // 1.1 - 0.1 is 1.0000000000000002 in binary: one to buy, not two.
    QTest::newRow("binary noise is no unit") << "NOISE" << 30 << "" << 0.1 << 1.0 << "文具公司" << QVariant(7.0);
    // Status 9 removes an item; NEVER's null status keeps it, and with no stock-in it is listed
    // under NeverBought with no price.
    QTest::newRow("retired") << "RETIRED" << 30 << "" << 0.0 << 0.0 << "" << none;
    QTest::newRow("never bought, no stock row, null status")
        << "NEVER" << 30 << "" << 0.0 << 10.0 << PurchaseSuggestions::NeverBought << none;
    QTest::newRow("category of its own") << "NEVER" << 30 << "K2" << 0.0 << 10.0 << PurchaseSuggestions::NeverBought << none;
    // A category filter of K1 drops NEVER, which is in K2.
    QTest::newRow("other category") << "NEVER" << 30 << "K1" << 0.0 << 0.0 << "" << none;
    // Stock 3 against an upper limit of 1000 gives 997.
    QTest::newRow("last supplier and price by date, then number")
        << "LATEST" << 30 << "" << 3.0 << 997.0 << "文具公司" << QVariant(5.0);
}

void TestPurchaseSuggestions::eachItem()
{
    QFETCH(QString, item);
    QFETCH(int, days);
    QFETCH(QString, category);
    QFETCH(double, projected);
    QFETCH(double, suggested);
    QFETCH(QString, supplier);
    QFETCH(QVariant, price);
    // run takes the days, a category code or an empty one for all, and the day the use window
    // ends.
    const RowSet rows = PurchaseSuggestions(m_home->db()).run(days, category, m_today);
    const int r = itemRow(rows, item);
    // A suggested quantity of 0 in the table means the item must not be listed.
    if (suggested == 0) {
        QCOMPARE(r, -1);
        return;
    }
    QVERIFY(r >= 0);
    QCOMPARE(rows.value(r, "yjkc").toDouble(), projected);
    QCOMPARE(rows.value(r, "jysl").toDouble(), suggested);
    QCOMPARE(rows.text(r, "gysmc"), supplier);
    // A null price must stay null, not 0, and then the amount is null as well; otherwise the
    // amount is the quantity times the price.
    QCOMPARE(rows.value(r, "dj").isNull(), price.isNull());
    QCOMPARE(rows.value(r, "dj").toDouble(), price.toDouble());
    if (price.isNull())
        QVERIFY(rows.value(r, "je").isNull());
    else
        QCOMPARE(rows.value(r, "je").toDouble(), suggested * price.toDouble());
}

void TestPurchaseSuggestions::groupedBySupplierWithSums()
{
    // Thirty days over all categories: item rows by supplier then code, each supplier closed by a
    // 小计 row, the never-bought group last.
    const RowSet rows = PurchaseSuggestions(m_home->db()).run(30, {}, m_today);
    QStringList shown;
    for (int r = 0; r < rows.rowCount(); ++r)
        shown << rows.text(r, "gysmc") + ' ' + rows.text(r, "bgypmc") + ' ' + rows.text(r, "jysl") + ' ' + rows.text(r, "je");
    // 文具公司: 18 × 2 + 95 × 3 + 5 × 0.5 + 1 × 7 + 997 × 5; 纸业公司: 50 × 1.5; never bought: no amount.
    const QStringList expected = {"文具公司 IDLE 18 36",       "文具公司 LATEST 997 4985", "文具公司 NOISE 1 7",
                                  "文具公司 ROUND 5 2.5",      "文具公司 UPPER 95 285",    "文具公司 小计 1116 5315.5",
                                  "纸业公司 FALLING 50 75",    "纸业公司 小计 50 75",      "（无供货记录） NEVER 10 ",
                                  "（无供货记录） 小计 10 0"};
    QCOMPARE(shown, expected);
    // totals counts item rows only: 7 items, 18 + 997 + 1 + 5 + 95 + 50 + 10 = 1176, and 5315.5 +
    // 75 = 5390.5.
    const PurchaseSuggestions::Totals totals = PurchaseSuggestions::totals(rows);
    QCOMPARE(totals.items, 7);
    QCOMPARE(totals.quantity, 1176.0);
    QCOMPARE(totals.amount, 5390.5);
}

void TestPurchaseSuggestions::pageListsPrintsAndExports()
{
    // Skips the test when pdftotext is not installed.
    REQUIRE_TOOL("pdftotext");
    MessageLog log;
    ReportCatalogue(m_home->db()).addMissingDefaults();  // as the program's start does
    PdfPrinter printer;
    printer.db = &m_home->db();
    printer.path = m_home->path() + "/suggestions.pdf";
    PrintService::setInstance(&printer);
    PurchaseSuggestionsPage page(m_home->db());
    // K1 only, which leaves out NEVER: 1176 − 10 = 1166 to buy; the amount is unchanged because
    // NEVER has none.
    page.setCategory("K1");
    auto *print = page.findChild<QPushButton *>("printButton");
    // Days start at 30, and printing stays off until a query.
    QCOMPARE(page.findChild<QSpinBox *>("daysEdit")->value(), 30);
    QVERIFY(!print->isEnabled());
    page.findChild<QPushButton *>("queryButton")->click();

    const RowSet &rows = page.grid()->rows();
    QCOMPARE(itemRow(rows, "NEVER"), -1);  // K2
    QVERIFY(itemRow(rows, "FALLING") >= 0);
    // The totals count each item once, not again in its supplier's subtotal, on screen and in the export.
    QCOMPARE(page.grid()->footerText(0), QString("合计"));
    QCOMPARE(page.grid()->footerText(10), QString("1166"));
    QCOMPARE(page.grid()->footerText(12), QString("5390.5"));
    // The export's footer carries the same sums, as numbers rather than text.
    const XlsxExport::Table sheet = page.grid()->exportTable();
    QCOMPARE(sheet.footer.value(10), QVariant(1166.0));
    QCOMPARE(sheet.footer.value(12), QVariant(5390.5));

    QVERIFY(print->isEnabled());
    print->click();
    // print has already written the PDF, so the service can be released before reading it.
    PrintService::release(&printer);
    QCOMPARE(printer.report, QString("采购建议表"));
    QProcess p;
    p.start("pdftotext", {"-layout", printer.path, "-"});
    QVERIFY(p.waitForFinished());
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // The printed text must hold the title with the unit name, the days, the name of K1, a
    // supplier, a subtotal, the total line and today's date.
    for (const QString expected : {QStringLiteral("样例单位采购建议表"), QStringLiteral("预计天数：30"),
                                   QStringLiteral("类别：纸张"), QStringLiteral("纸业公司"), QStringLiteral("小计"),
                                   QStringLiteral("合计：建议数量 1166，金额 5390.5"),
                                   QStringLiteral("日期：") + m_today.toString("yyyy-MM-dd")})
        QVERIFY2(text.contains(expected), qPrintable(expected + " in\n" + text));
    // No message box may appear along the whole path.
    QCOMPARE(log.texts(), QStringList());
}

QTEST_MAIN(TestPurchaseSuggestions)
#include "test_purchasesuggestions.moc"
