// The stock-take window as a storekeeper with a scanner uses it: code + Enter, count + Enter, the
// question for an item counted twice, items not on the sheet, a blind sheet, the sheet exported and
// read back, and the posting from the differences page.
#include "testsupport.h"
#include "stockfixture.h"
#include "waiting.h"
#include "spreadsheet/spreadsheetreader.h"
#include "stock/stocktake.h"
#include "stock/stocktakewindow.h"
#include "widgets/datagrid.h"
#include "widgets/filedialogs.h"
#include "widgets/printservice.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

using namespace StockFixture;

namespace {
// Registers itself as the print service for its lifetime. It records each request's report, rows
// and variables instead of printing, so tests can check what would have printed.
struct Printer : PrintService {
    QStringList reports;
    QList<RowSet> rows;
    QList<QVariantMap> variables;
    Printer() { PrintService::setInstance(this); }
    ~Printer() { PrintService::release(this); }
    void print(QWidget *, const QString &report, const RowSet &r, const QVariantMap &v) override
    {
        reports << report;
        rows << r;
        variables << v;
    }
};

// Returns "-" for a null spsl so an uncounted item differs from one counted as 0. QString::number
// drops trailing zeros, giving "9" or "9.5".
QString countOf(Database &db, const QString &take, const QString &item)
{
    const QVariant v = db.scalar("select spsl from pdmx where pdbh = :p and bgypbh = :b", {{"p", take}, {"b", item}});
    return v.isNull() ? QString("-") : QString::number(v.toDouble());
}

QStringList titles(DataGrid *grid)
{
    QStringList t;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        t << grid->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    return t;
}

// Types the text and presses Return, the way a scanner sends a code.
void type(QWidget *field, const QString &text)
{
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}
}

class TestStockTakeWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void scannerFlow();
    void blindSheetHidesTheBookAndTheExport();
    void exportedSheetReadsBack();
    void postingFromTheDifferences();

private:
    // Held by pointer so init can build a fresh home for each test and cleanup can destroy it.
    std::unique_ptr<TestHome> m_home;
    QString m_take;
};

void TestStockTakeWindow::init()
{
    logIn();
    m_home = std::make_unique<TestHome>();
    Database &db = m_home->db();
    addReferenceRows(db);
    // Gives B a bar code for the scan test.
    db.exec("update bgypb set txm = '6901234567892' where bgypbh = 'B'");
    // A holds 10, B 20 and C 5 before the snapshot. m_take is the only take, and the window opens
    // on it.
    QVERIFY(stockIn(db, {{"A", 10, 1}, {"B", 20, 1}, {"C", 5, 1}}).saved());
    m_take = StockTake(db).create({Day, {}, {}, false}).number;
    QVERIFY(!m_take.isEmpty());
}

void TestStockTakeWindow::cleanup()
{
    // The tests' responders capture local paths by reference. Clearing the responder keeps a later
    // test from calling a lambda whose captures are gone.
    FileDialogs::setResponder({});
    m_home.reset();
}

void TestStockTakeWindow::scannerFlow()
{
    Database &db = m_home->db();
    MessageLog log;
    StockTakeWindow window(db);
    showActive(&window);
    QCOMPARE(window.current(), m_take);
    auto *code = child<QLineEdit>(&window, "bh");
    auto *count = child<QLineEdit>(&window, "spsl");
    auto *sheet = child<DataGrid>(&window, "pdb");
    QCOMPARE(titles(sheet), QStringList({"编号", "名称", "规格", "单位", "账面数量", "实盘数量"}));
    QVERIFY(code->hasFocus());  // ready for the first scan

    // Code + Enter: the count field takes the focus, its text selected; count + Enter stores it.
    type(code, "a");
    QVERIFY(count->hasFocus());
    QVERIFY(child<QLabel>(&window, "wpxx")->text().contains("账面：10"));
    type(count, "9");
    QCOMPARE(countOf(db, m_take, "A"), QString("9"));
    QVERIFY(code->hasFocus());
    QVERIFY(code->text().isEmpty());
    QCOMPARE(sheet->rows().value(0, "spsl").toDouble(), 9.0);

    // A bar code finds its item too.
    type(code, "6901234567892");
    type(count, "20");
    QCOMPARE(countOf(db, m_take, "B"), QString("20"));

    // Counted again: 替换 or 累加 (the item on a second shelf); the field shows the count so far.
    log.expect(QRegularExpression("^物料 A 已盘数量为 9。"), QMessageBox::No);
    type(code, "A");
    QCOMPARE(count->text(), QString("9"));
    QCOMPARE(count->selectedText(), QString("9"));
    type(count, "2");
    QCOMPARE(countOf(db, m_take, "A"), QString("11"));
    log.expect(QRegularExpression("^物料 A 已盘数量为 11。"), QMessageBox::Yes);
    type(code, "A");
    type(count, "4");
    QCOMPARE(countOf(db, m_take, "A"), QString("4"));

    // Wrong input loses nothing and keeps the focus where the fix goes.
    log.expect(StockTake::quantityMessage()).expect(StockTake::quantityMessage());
    type(code, "C");
    type(count, "-1");
    QVERIFY(count->hasFocus());
    type(count, "1e2");  // no exponents: a scanned code typed into the count looks like one
    QCOMPARE(countOf(db, m_take, "C"), QString("-"));
    // Esc starts over at the item.
    QTest::keyClick(count, Qt::Key_Escape);
    QVERIFY(code->hasFocus());
    QVERIFY(count->text().isEmpty());
    log.expect("未找到该物料，请重新输入！");
    code->setFocus();
    // An unknown code leaves the focus on the code field.
    type(code, "ZZ");
    QVERIFY(code->hasFocus());

    // An item that came after the snapshot is put on the sheet when the user agrees.
    db.exec("insert into bgypb (bgypbh, bgypmc, jldwbh) values ('N', '新品', '01')");
    // Ok puts N on the sheet as a fourth row.
    log.expect("物料“N 新品”不在本盘点表中，是否加入盘点表？", QMessageBox::Ok);
    code->setFocus();
    code->selectAll();
    type(code, "N");
    QVERIFY(count->hasFocus());
    type(count, "1.5");
    QCOMPARE(countOf(db, m_take, "N"), QString("1.5"));
    QCOMPARE(sheet->rows().rowCount(), 4);
    // Every entry of an item is kept, with who and where.
    sheet->setCurrentRow(0);
    // The entries message lists A's three entries with their kind, quantity and operator.
    log.expect(QRegularExpression("^物料 A 的录入记录：\n.*录入  9  操作员 0001.*\n.*累加  2 .*\n.*录入  4 "));
    child<QPushButton>(&window, "lrjl")->click();
    // A, B and N are counted and C is not, out of four items.
    QVERIFY(child<QLabel>(&window, "pdxx")->text().contains("已盘 3 / 共 4 个物料"));
    // Every expected message was shown.
    QCOMPARE(log.pending(), QStringList());
}

void TestStockTakeWindow::blindSheetHidesTheBookAndTheExport()
{
    Database &db = m_home->db();
    const QString blind = StockTake(db).create({Day, {}, {}, true}).number;
    // A is counted 7 on the blind take before the window opens.
    QVERIFY(StockTake(db).count(blind, "A", 7, StockTake::Mode::First).stored());
    MessageLog log;
    Printer printer;
    StockTakeWindow window(db);
    showActive(&window);
    window.choose(blind);
    // The blind sheet has no book column.
    QCOMPARE(titles(child<DataGrid>(&window, "pdb")), QStringList({"编号", "名称", "规格", "单位", "实盘数量"}));
    type(child<QLineEdit>(&window, "bh"), "B");
    QVERIFY(!child<QLabel>(&window, "wpxx")->text().contains("账面"));

    QTemporaryDir dir;
    const QString path = dir.filePath("blind.xlsx");
    // The file dialog answers with the temporary path.
    FileDialogs::setResponder([&](FileDialogs::Kind, const QString &, const QString &) { return path; });
    log.expect(QRegularExpression("^导出完毕："));
    child<QPushButton>(&window, "dcpdb")->click();
    const Worksheet sheet = Worksheet::read(path);
    // The export has five columns with the count last. It stays empty under its heading even for
    // A's 7, and the four rows are the heading and three items.
    QCOMPARE(sheet.columnCount(1, sheet.rowCount()), 5);
    QCOMPARE(sheet.text(1, 5), QString("实盘数量"));
    for (int row = 2; row <= sheet.rowCount(); ++row)
        QCOMPARE(sheet.text(row, 5), QString());  // A's count of 7 stays off the paper
    QCOMPARE(sheet.rowCount(), 4);

    child<QPushButton>(&window, "dypdb")->click();
    QCOMPARE(printer.reports, QStringList({"库存盘点表"}));
    // The printed rows carry no zmsl, and the report variable names the blind mode.
    QVERIFY(printer.rows[0].value(0, "zmsl").isNull());
    QCOMPARE(printer.variables[0].value("盘点方式").toString(), QString("盲盘"));
}

void TestStockTakeWindow::exportedSheetReadsBack()
{
    Database &db = m_home->db();
    StockTake take(db);
    // The first take has A at 9.5 and C at 0, with B uncounted.
    QVERIFY(take.count(m_take, "A", 9.5, StockTake::Mode::First).stored());
    QVERIFY(take.count(m_take, "C", 0, StockTake::Mode::First).stored());
    const QString second = take.create({Day, {}, {}, false}).number;
    MessageLog log;
    PreviewLog previews;
    StockTakeWindow window(db);
    showActive(&window);
    QTemporaryDir dir;
    const QString path = dir.filePath("sheet.xlsx");
    FileDialogs::setResponder([&](FileDialogs::Kind, const QString &, const QString &) { return path; });
    window.choose(m_take);
    log.expect(QRegularExpression("^导出完毕："));
    child<QPushButton>(&window, "dcpdb")->click();

    window.choose(second);
    log.expect("导入完毕：2 个物料的实盘数量。");
    // The import reads the same file into the second take. It stores two counts: B's blank is
    // skipped and C's 0 is stored as 0, not left uncounted. One preview is shown.
    child<QPushButton>(&window, "drsp")->click();
    QCOMPARE(countOf(db, second, "A"), QString("9.5"));
    QCOMPARE(countOf(db, second, "B"), QString("-"));
    QCOMPARE(countOf(db, second, "C"), QString("0"));
    QCOMPARE(previews.shown.size(), 1);

    // Read again: both counted already, so the user says how; 累加 doubles them.
    log.expect(QRegularExpression("^文件中有 2 个物料已经盘点过。"), QMessageBox::No).expect("导入完毕：2 个物料的实盘数量。");
    child<QPushButton>(&window, "drsp")->click();
    QCOMPARE(countOf(db, second, "A"), QString("19"));
    QCOMPARE(log.pending(), QStringList());
}

void TestStockTakeWindow::postingFromTheDifferences()
{
    Database &db = m_home->db();
    QVERIFY(StockTake(db).count(m_take, "A", 8, StockTake::Mode::First).stored());
    QVERIFY(StockTake(db).count(m_take, "B", 20, StockTake::Mode::First).stored());
    // B matches its book and A is counted 8 against 10. Issuing 1 of A leaves its stock at 9 and
    // marks it as moved.
    QVERIFY(stockOut(db, {{"A", 1, 1}}).saved());  // after the snapshot
    MessageLog log;
    Printer printer;
    StockTakeWindow window(db);
    showActive(&window);
    child<QTabWidget>(&window, "PageControl1")->setCurrentIndex(1);
    auto *differences = child<DataGrid>(&window, "pdcy");
    QCOMPARE(differences->rows().rowCount(), 1);  // A: 8 against 10; B agrees
    QCOMPARE(differences->rows().text(0, "yd"), QString("1"));
    // The uncounted list holds only C.
    QCOMPARE(child<DataGrid>(&window, "wpwp")->rows().rowCount(), 1);  // C

    child<QPushButton>(&window, "dycy")->click();
    QCOMPARE(printer.reports, QStringList({"盘点差异表"}));

    // Checking wpl counts uncounted items as 0, which brings the second question about one item.
    child<QCheckBox>(&window, "wpl")->setChecked(true);
    log.expect("您确定要过账吗？过账后按实盘数量调整库存，盘点单不能再修改或删除。", QMessageBox::Ok)
        .expect("有 1 个物料没有盘点，将按实盘数量0处理，您确定吗？", QMessageBox::Ok)
        .expect("过账成功。");
    child<QPushButton>(&window, "gz")->click();
    QCOMPARE(stockOf(db, "A"), 7.0);  // 9 now, less the 2 missing at the snapshot
    // C's 5 is written off.
    QCOMPARE(stockOf(db, "C"), 0.0);
    QVERIFY(!child<QPushButton>(&window, "gz")->isEnabled());
    QVERIFY(!child<QLineEdit>(&window, "bh")->isEnabled());
    QVERIFY(!child<QPushButton>(&window, "scpd")->isEnabled());
    QVERIFY(child<QLabel>(&window, "pdxx")->text().contains("过账，只能查看"));

    child<QTabWidget>(&window, "PageControl1")->setCurrentIndex(2);
    // Starting the query from 2000 covers the posting date. It finds two adjustment rows, A at −2
    // and C at −5, and none for B.
    child<QDateEdit>(&window, "qsrq")->setDate(QDate(2000, 1, 1));
    child<QPushButton>(&window, "cx")->click();
    QCOMPARE(child<DataGrid>(&window, "tzcx")->rows().rowCount(), 2);
    QCOMPARE(log.pending(), QStringList());
    QCOMPARE(ledgerMismatch(db), QString());
}

QTEST_MAIN(TestStockTakeWindow)
#include "test_stocktakewindow.moc"
