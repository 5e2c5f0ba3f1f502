// The window 统计分析: its pages over a small store, an empty period, a wrong period, printing a
// page (chart as vector graphics and text in the PDF) and saving a chart as PNG and SVG.
#include "stockfixture.h"
#include "testsupport.h"
#include "tooling.h"
#include "reports/reportcatalogue.h"
#include "reports/reportrenderer.h"
#include "stock/statisticswindow.h"
#include "widgets/datagrid.h"
#include "widgets/filedialogs.h"
#include "widgets/printservice.h"
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolTip>
#include <QTabWidget>
#include <QtTest>

using namespace StockFixture;

namespace {
// Prints as the print window's 导出PDF does: the page's report definition, rows, variables and
// figure, written to a PDF file.
struct PdfPrinter : PrintService {
    // Filled by init with a file in the test home; report and variables keep the report name and
    // variables of the last printWithFigure call for the tests to check.
    QString path, report;
    QVariantMap variables;
    // Each statistics page must print together with its chart, so the plain print path fails the
    // test outright.
    void print(QWidget *, const QString &, const RowSet &, const QVariantMap &) override { QFAIL("printed without its chart"); }
    // Finds the default report whose name matches; if several match, the last one wins, and if
    // none does the definition stays default-built. It then passes the rows, every variable and
    // the figure's painter and height to the renderer and writes the PDF to path.
    void printWithFigure(QWidget *, const QString &name, const RowSet &rows, const QVariantMap &v, const PrintFigure &figure) override
    {
        report = name;
        variables = v;
        ReportDefinition definition;
        for (const DefaultReports::Report &r : DefaultReports::all())
            if (r.name == name)
                definition = r.definition;
        ReportData data;
        // The rows go in under the one data-set name 查询1, so only a definition that reads that
        // name shows them.
        data.setDataSet("查询1", rows);
        for (auto it = v.begin(); it != v.end(); ++it)
            data.setVariable(it.key(), it.value());
        data.figure = figure.paint;
        data.figureHeightMm = figure.heightMm;
        QVERIFY(ReportRenderer(definition, data).writePdf(path));
    }
};

// Runs a command-line tool and returns its standard output as UTF-8. It waits at most 30 seconds,
// drops standard error, and gives an empty string if the program does not start.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}
}

class TestStatisticsWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pagesShowTheirRowsAndCharts();
    void emptyAndWrongPeriods();
    void printsChartAndTableAsVectorsAndText();
    void hoverShowsTheValue();
    void exportsPictures_data();
    void exportsPictures();
    void anotherPageLearnsTheCategory();

private:
    // Sets the period to all of March 2024 and presses BitBtn1, the query button. The window then
    // has the stock-in of 03-01 and both issues.
    void queryMarch();
    // Owns the database directory of one test. It is made in init and reset last in cleanup.
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<StatisticsWindow> m_window;
    // Lives as long as the test object. It is installed as the print service in init and released
    // in cleanup.
    PdfPrinter m_printer;
};

// Items A, B, C (unit 包); departments D1 办公室 and D2 财务部; stock-in on 2024-03-01, issues on
// 2024-03-05 (D1) and 2024-03-06 (D2).
void TestStatisticsWindow::init()
{
    logIn();
    m_home = std::make_unique<TestHome>();
    Database &db = m_home->db();
    addReferenceRows(db);
    db.exec("insert into sybmb (sybmbh, sybmmc) values ('D2', '财务部')");
    db.exec("insert into syrb (syrbh, syrmc, sybmbh) values ('P2', '李四', 'D2')");
    QVERIFY(stockIn(db, {{"A", 100, 2}, {"B", 50, 1}}, {2024, 3, 1}).saved());
    QVERIFY(stockOut(db, {{"A", 10, 2}}, {2024, 3, 5}).saved());
    QVERIFY(StockOutSave(db).save({{2024, 3, 6}, "D2", "P2", {}, {}, {}, {{"A", 5, 2}, {"B", 20, 1}}}).saved());
    // Installed before the window is built, so the window's print button reaches this printer.
    PrintService::setInstance(&m_printer);
    m_printer.path = m_home->path() + "/printed.pdf";
    // Built after the data are written, because the window queries once when it opens (see
    // anotherPageLearnsTheCategory).
    m_window = std::make_unique<StatisticsWindow>(db);
    m_window->show();
}

void TestStatisticsWindow::cleanup()
{
    // The window, built over the home's database, is destroyed first; the home and its database go
    // last.
    m_window.reset();
    PrintService::release(&m_printer);
    // Removes the responder that exportsPictures installs, so the next test gets real dialogs.
    FileDialogs::setResponder({});
    m_home.reset();
}

void TestStatisticsWindow::queryMarch()
{
    m_window->findChild<QDateEdit *>("DateTimePicker1")->setDate({2024, 3, 1});
    m_window->findChild<QDateEdit *>("DateTimePicker2")->setDate({2024, 3, 31});
    m_window->findChild<QPushButton *>("BitBtn1")->click();
}

void TestStatisticsWindow::pagesShowTheirRowsAndCharts()
{
    QTabWidget *pages = m_window->pages();
    QStringList titles;
    for (int i = 0; i < pages->count(); ++i)
        titles << pages->tabText(i);
    QCOMPARE(titles, QStringList({"部门领用", "领用趋势", "物料排行", "库存金额"}));
    QCOMPARE(m_window->windowTitle(), QString("统计分析"));
    queryMarch();
    // March has two departments (D1 and D2), one month, two items (A and B) and one month end,
    // 2024-03-31.
    const QList<int> rows = {2, 1, 2, 1};  // departments, one month, two items, one month end
    for (int page = 0; page < StatisticsWindow::chartPageCount; ++page) {
        pages->setCurrentIndex(page);
        QCOMPARE(m_window->grid(page)->rows().rowCount(), rows[page]);
        QVERIFY(!m_window->showsNoData(page));
        QVERIFY(!m_window->chartView(page)->chart()->series().isEmpty());
        QVERIFY(m_window->findChild<QPushButton *>("BitBtn2")->isEnabled());
    }
    // 财务部 took A 5 × 2 plus B 20 × 1, which is 30. 办公室 took A 10 × 2, which is 20. Departments are
    // ranked by amount.
    QCOMPARE(m_window->grid(0)->rows().text(0, "sybmmc"), QString("财务部"));  // 30 before 办公室's 20
    // 按领用数量 ranks B (20) before A (15).
    pages->setCurrentIndex(2);
    // By amount, A comes first at 15 × 2 = 30, ahead of B at 20 × 1 = 20.
    QCOMPARE(m_window->grid(2)->rows().text(0, "bgypbh"), QString("A"));
    m_window->findChild<QComboBox *>("pxfs")->setCurrentIndex(1);
    QCOMPARE(m_window->grid(2)->rows().text(0, "bgypbh"), QString("B"));
    // Stock value at 03-31 is the stock-in of 200 + 50, less the issues of 20 (D1) and 10 + 20
    // (D2), which gives 200.
    QCOMPARE(m_window->grid(3)->rows().value(0, "je").toDouble(), 200.0 + 50 - 20 - 30);
}

void TestStatisticsWindow::emptyAndWrongPeriods()
{
    // Collects the messages the window shows. expect names the ones due, and pending lists what
    // has not come.
    MessageLog log;
    m_window->findChild<QDateEdit *>("DateTimePicker1")->setDate({2023, 1, 1});
    m_window->findChild<QDateEdit *>("DateTimePicker2")->setDate({2023, 6, 30});
    m_window->findChild<QPushButton *>("BitBtn1")->click();
    for (int page = 0; page < StatisticsWindow::chartPageCount; ++page) {
        m_window->pages()->setCurrentIndex(page);
        // On every page the empty year shows the no-data state and disables both printing
        // (BitBtn2) and picture export (BitBtn4).
        QVERIFY(m_window->showsNoData(page));
        QVERIFY(!m_window->findChild<QPushButton *>("BitBtn2")->isEnabled());
        QVERIFY(!m_window->findChild<QPushButton *>("BitBtn4")->isEnabled());
    }
    // The chart view sits in a stacked widget whose label carries the no-data text.
    auto *stack = m_window->chartView(0)->parentWidget();
    QVERIFY(stack->findChildren<QLabel *>().constFirst()->text() == StatisticsWindow::noDataText());

    // An end before the start is refused; the pages keep what they showed.
    queryMarch();
    log.expect("起始日期不能大于截止日期！");
    m_window->findChild<QDateEdit *>("DateTimePicker2")->setDate({2024, 2, 1});
    m_window->findChild<QPushButton *>("BitBtn1")->click();
    // An empty pending list means the expected refusal message was shown.
    QCOMPARE(log.pending(), QStringList());
    QCOMPARE(m_window->grid(3)->rows().rowCount(), 1);
    QVERIFY(!m_window->showsNoData(3));
}

void TestStatisticsWindow::printsChartAndTableAsVectorsAndText()
{
    REQUIRE_TOOL("pdftotext");
    REQUIRE_TOOL("pdfimages");
    queryMarch();
    m_window->pages()->setCurrentIndex(0);
    m_window->findChild<QPushButton *>("BitBtn2")->click();
    QCOMPARE(m_printer.report, QString("部门领用统计表"));
    QCOMPARE(m_printer.variables.value("起始日期").toString(), QString("2024-03-01"));
    QCOMPARE(m_printer.variables.value("类别").toString(), QString("全部"));
    // With "-" as the output file, pdftotext writes the text to standard output.
    const QString text = run("pdftotext", {m_printer.path, "-"});
    QVERIFY2(text.contains("部门领用统计表"), qPrintable(text));
    // Each department's name twice: on the chart's axis and in the table.
    QCOMPARE(text.count("财务部"), 2);
    QCOMPARE(text.count("办公室"), 2);
    // Drawn, not pasted in: the PDF holds no picture.
    const QStringList images = run("pdfimages", {"-list", m_printer.path}).split('\n', Qt::SkipEmptyParts);
    // pdfimages -list prints two heading lines and then one line per image, so two lines means the
    // PDF holds no image.
    QCOMPARE(images.size(), 2);  // the list's two heading lines only
}

void TestStatisticsWindow::hoverShowsTheValue()
{
    queryMarch();
    QChartView *view = m_window->chartView(0);
    // The view must be shown before the chart's plot area and mappings give real screen positions.
    QTRY_VERIFY(view->isVisible());
    // The top bar (财务部, 30) lies just below the plot's top edge.
    const QRectF plot = view->chart()->plotArea();
    // The point is 5 units right of the plot's left edge and a quarter of the way down. It is
    // mapped from chart to scene to view coordinates, so it falls on the first bar.
    const QPoint onBar = view->mapFromScene(view->chart()->mapToScene(QPointF(plot.left() + 5, plot.top() + plot.height() / 4)));
    // The cursor is first moved just off the point, so that the second move is a real change of
    // position over the bar.
    QTest::mouseMove(view->viewport(), onBar - QPoint(1, 1));
    QTest::mouseMove(view->viewport(), onBar);
    QTRY_VERIFY(QToolTip::isVisible());
    // The tooltip shows the value with two decimals.
    QVERIFY2(QToolTip::text().contains("财务部") && QToolTip::text().contains("30.00"), qPrintable(QToolTip::text()));
}

void TestStatisticsWindow::exportsPictures_data()
{
    QTest::addColumn<QString>("name");
    // The file name's extension chooses the picture format.
    QTest::newRow("png") << "趋势.png";
    QTest::newRow("svg") << "趋势.svg";
}

void TestStatisticsWindow::exportsPictures()
{
    QFETCH(QString, name);
    queryMarch();
    m_window->pages()->setCurrentIndex(1);
    const QString path = m_home->path() + '/' + name;
    // Answers every file dialog with this path, whatever its kind, title or filter.
    FileDialogs::setResponder([&](FileDialogs::Kind, const QString &, const QString &) { return path; });
    MessageLog log;
    log.expect("已导出到：" + path);
    m_window->findChild<QPushButton *>("BitBtn4")->click();
    QCOMPARE(log.pending(), QStringList());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    if (name.endsWith(".svg")) {
        // The legend and month labels are texts of the picture.
        QVERIFY(bytes.contains("<svg"));
        QVERIFY(QString::fromUtf8(bytes).contains("入库金额"));
        QVERIFY(QString::fromUtf8(bytes).contains("2024-03"));
    } else {
        const QImage image = QImage::fromData(bytes, "PNG");
        // However large the view is on screen, the PNG is at least 1000 × 640.
        QVERIFY(image.width() >= 1000 && image.height() >= 640);
    }
}

// A page added by another part of the program hears the category of every query.
class CategoryPage : public QWidget {
    Q_OBJECT
public:
    QStringList heard;
public slots:
    // Each call is recorded in order in heard, so the test can count the queries the page was told
    // about.
    void setCategory(const QString &code) { heard << code; }
};

void TestStatisticsWindow::anotherPageLearnsTheCategory()
{
    auto *page = new CategoryPage;
    m_window->addPage(page, "采购建议");
    // The window's opening query has no category chosen, so it passes the empty code.
    QCOMPARE(page->heard, QStringList({""}));  // the window queried when it opened
    m_window->pages()->setCurrentWidget(page);
    // The print button is off on a page the window did not build itself.
    QVERIFY(!m_window->findChild<QPushButton *>("BitBtn2")->isEnabled());
    queryMarch();
    // The March query passes the page a second empty category, because no category was chosen.
    QCOMPARE(page->heard, QStringList({"", ""}));
}

QTEST_MAIN(TestStatisticsWindow)
#include "test_statisticswindow.moc"
