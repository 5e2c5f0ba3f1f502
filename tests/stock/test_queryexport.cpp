// 导出Excel from the query windows and the stock ledger: quantities, prices and amounts reach the
// sheet as numbers with the decimals the window shows, and the footer's sums as numbers that agree
// with the sheet's own sum of the column. Read back by an independent reader (openpyxl).
#include "testsupport.h"
#include "ledgerfixture.h"
#include "queryfixture.h"
#include "sheetreader.h"
#include "tooling.h"
#include "stock/stockinquerywindow.h"
#include "stock/stockledgerwindow.h"
#include "stock/stockoutquerywindow.h"
#include "stock/stockreturnquerywindow.h"
#include "stock/ledgerview.h"
#include "widgets/datagrid.h"
#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {
// Exports each of the three document query windows and the stock ledger to xlsx and reads the file
// back. Each visible column's title, number cell types, number formats and values are checked
// against what the grid shows; the footer is checked against both the grid's footer and the sheet
// column's own sum. Window picks which window a data row builds. LedgerFixture fills the ledger;
// QueryFixture fills the query windows, which are then queried over 14 to 18 March 2024.
enum class Window { StockIn, StockOut, Return, Ledger };
}
// Registers Window with the meta-type system so it can be a QTest column and read with QFETCH.
Q_DECLARE_METATYPE(Window)

class TestQueryExport : public QObject {
    Q_OBJECT
private slots:
    void numbersAsNumbersWithTheirDecimals_data();
    void numbersAsNumbersWithTheirDecimals();
};

void TestQueryExport::numbersAsNumbersWithTheirDecimals_data()
{
    QTest::addColumn<Window>("window");
    QTest::newRow("物料入库查询") << Window::StockIn;
    QTest::newRow("物料出库查询") << Window::StockOut;
    QTest::newRow("物料出库退回查询") << Window::Return;
    QTest::newRow("物料库存") << Window::Ledger;
}

void TestQueryExport::numbersAsNumbersWithTheirDecimals()
{
    // Skips the test when openpyxl is not available to read the file back.
    REQUIRE_TOOL("openpyxl");
    QFETCH(Window, window);
    TestHome home;
    StockFixture::logIn();
    // w owns whichever window is built and keeps it alive to the end, since grid points into it.
    std::unique_ptr<QWidget> w;
    DataGrid *grid = nullptr;
    if (window == Window::Ledger) {
        LedgerFixture::addItems(home.db());
        auto ledger = std::make_unique<StockLedgerWindow>(home.db());
        grid = ledger->view()->grid();
        w = std::move(ledger);
    } else {
        QueryFixture::fillStore(home.db());
        // Prices of four decimals and an amount of six, to see that none is lost on the way.
        if (window == Window::StockIn)
            QVERIFY(StockFixture::stockIn(home.db(), {{"A", 3, 0.3333}}, QDate(2024, 3, 16)).saved());
        std::unique_ptr<DocumentQueryWindow> query;
        if (window == Window::StockIn)
            query = std::make_unique<StockInQueryWindow>(home.db());
        else if (window == Window::StockOut)
            query = std::make_unique<StockOutQueryWindow>(home.db());
        else
            query = std::make_unique<StockReturnQueryWindow>(home.db());
        // 14 to 18 March 2024, a range that includes the extra stock-in on the 16th.
        child<QDateEdit>(query.get(), "DateTimePicker1")->setDate(QDate(2024, 3, 14));
        child<QDateEdit>(query.get(), "DateTimePicker2")->setDate(QDate(2024, 3, 18));
        child<QPushButton>(query.get(), "BitBtn1")->click();
        grid = query->grid();
        w = std::move(query);
    }
    // An empty grid would leave every column check with nothing to test.
    QVERIFY(grid->model()->rowCount() > 0);

    QTemporaryDir dir;
    const QString path = dir.filePath("export.xlsx");
    QVERIFY(grid->exportTo(path).written());
    const std::optional<SheetReader::Sheet> sheet = SheetReader::readBack(path);
    QVERIFY(sheet);
    const int rows = grid->model()->rowCount();
    // Title row, one row per grid row, then the footer row.
    QCOMPARE(sheet->rows.size(), rows + 2);  // titles, rows, footer
    int numberColumns = 0;
    // Hidden columns are not exported, so the sheet column advances only for visible ones.
    int sheetColumn = 0;
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        if (grid->view()->isColumnHidden(c))
            continue;
        const GridColumnDef &def = grid->model()->columns()[c];
        const int at = sheetColumn++;
        QCOMPARE(sheet->cell(0, at)["v"].toString(), def.title);
        // Negative decimals mark a text column; only number columns are checked cell by cell.
        if (def.decimals < 0)
            continue;
        ++numberColumns;
        double sum = 0;
        for (int r = 0; r < rows; ++r) {
            const QJsonObject cell = sheet->cell(r + 1, at);
            const QString where = def.title + QString(" row %1: ").arg(r) + QJsonDocument(cell).toJson(QJsonDocument::Compact);
            QVERIFY2(cell["t"] == "float" || cell["t"] == "int", qPrintable(where));
            QCOMPARE(cell["f"].toString(), XlsxExport::numberFormat(def.decimals));
            // The value the window shows, to the last decimal it shows.
            QCOMPARE(cell["v"].toString().toDouble(), grid->model()->displayText(r, c).toDouble());
            sum += cell["v"].toString().toDouble();
        }
        const QString footer = grid->footerText(c);
        if (footer.isEmpty())
            continue;
        const QJsonObject cell = sheet->cell(rows + 1, at);
        QVERIFY2(cell["t"] == "float" || cell["t"] == "int", qPrintable(def.title));
        QCOMPARE(cell["f"].toString(), XlsxExport::numberFormat(def.decimals));
        QCOMPARE(cell["v"].toString().toDouble(), footer.toDouble());
        // Adding 1 to both sides keeps qFuzzyCompare usable when the sum is 0, where it would
        // otherwise fail.
        QVERIFY2(qFuzzyCompare(1 + cell["v"].toString().toDouble(), 1 + sum), qPrintable(def.title));
    }
    // At least one number column must have been checked.
    QVERIFY(numberColumns > 0);
}

QTEST_MAIN(TestQueryExport)
#include "test_queryexport.moc"
