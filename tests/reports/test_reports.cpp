/*
 * Tests for the report module: definitions and their JSON form, the catalogue stored in the
 * database, the print, catalogue and designer windows, PDF rendering and the operation log for
 * catalogue changes. Each test gets a fresh TestHome, with the default reports already added, from
 * init(), and cleanup() removes the file-dialog and designer hooks a test may have set. PDFs
 * written by ReportRenderer or by the print window are read back through the external pdftotext
 * tool, either as laid-out text or as word boxes, so layout and text-layer checks run on the file
 * itself. Tests that need pdftotext are skipped through REQUIRE_TOOL when it is not installed.
 */
#include "testsupport.h"
#include "tooling.h"
#include "waiting.h"
#include "core/appsettings.h"
#include "core/session.h"
#include "reports/printwindow.h"
#include "reports/reportcataloguewindow.h"
#include "reports/reportcatalogue.h"
#include "reports/reportdesigner.h"
#include "reports/reportprinting.h"
#include "reports/reportrenderer.h"
#include "widgets/datagrid.h"
#include "widgets/filedialogs.h"
#include "reports/reportdata.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QtTest>

namespace {
// KARVEL_KEEP_PDF=DIR keeps a copy of every PDF read, to look at.
QString runPdfToText(const QStringList &arguments)
{
    // The PDF path is taken as the second-to-last argument because both callers end with "-"
    // (write to stdout). The old copy is removed first because QFile::copy does not overwrite an
    // existing file.
    if (const QString keep = qEnvironmentVariable("KARVEL_KEEP_PDF"); !keep.isEmpty()) {
        const QString pdf = arguments.at(arguments.size() - 2);
        QFile::remove(keep + '/' + QFileInfo(pdf).fileName());
        QFile::copy(pdf, keep + '/' + QFileInfo(pdf).fileName());
    }
    QProcess p;
    p.start("pdftotext", arguments);
    // A missing tool or a run past 30 seconds gives empty or partial output, so the caller's text
    // checks then fail rather than hang.
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The PDF's text layer exactly as a reader copies or searches it: no normalisation, so a
// radical standing in for 日 or 页 fails the comparison.
QString pdfText(const QString &pdf)
{
    return runPdfToText({"-layout", pdf, "-"});
}

// One word from pdftotext's -bbox output, used to compare where words are drawn.
struct PdfWord {
    QString text;
    QRectF box;  // in points, from the top left of the page
};

// Every word of the first page with the box it is drawn in.
QList<PdfWord> pdfWords(const QString &pdf)
{
    // -f 1 -l 1 limits the output to the first page; the bounding-box output lists one <word>
    // element per word.
    const QString html = runPdfToText({"-bbox", "-f", "1", "-l", "1", pdf, "-"});
    // Captures 1 to 4 are xMin, yMin, xMax, yMax and capture 5 is the word text; the pattern is
    // static so it is compiled once.
    static const QRegularExpression word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    QList<PdfWord> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        words.append({m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                            QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return words;
}

// Looks up a built-in definition by report name; an unknown name gives an empty ReportDefinition.
ReportDefinition defaultDefinition(const QString &name)
{
    for (const DefaultReports::Report &r : DefaultReports::all())
        if (r.name == name)
            return r.definition;
    return {};
}

bool shows(const QString &text, const QString &expected)
{
    return text.contains(expected);
}

// A small valid definition as JSON, with one value replaced: `path` names the value as
// "table.columns.0.decimals", "title.0.0.size" or "page.margins.2".
QByteArray definitionWith(const QString &path, const QJsonValue &value)
{
    // Builds the base definition: one centred title line and a single column on field "je" with 2
    // decimals and a sum total.
    ReportDefinition d;
    d.title.append({ReportText{QStringLiteral("[单位名称]领料单"), "center", 14, true, 1}});
    ReportColumn c;
    c.title = "金额";
    c.field = "je";
    c.decimals = 2;
    c.total = "sum";
    d.table.columns = {c};
    QJsonObject root = QJsonDocument::fromJson(d.toJson()).object();
    // Example: "title.0.0.size" splits into title, 0, 0, size, so the recursion replaces
    // root["title"][0][0]["size"] and rebuilds each enclosing array and object on the way back up.
    const QStringList keys = path.split('.');
    // Numeric keys index arrays; other keys index objects, and a missing object key starts from an
    // empty object.
    std::function<QJsonValue(const QJsonValue &, int)> replace = [&](const QJsonValue &node, int i) -> QJsonValue {
        if (i == keys.size())
            return value;
        if (node.isArray()) {
            QJsonArray a = node.toArray();
            a[keys[i].toInt()] = replace(a[keys[i].toInt()], i + 1);
            return a;
        }
        QJsonObject o = node.toObject();
        o[keys[i]] = replace(o.value(keys[i]), i + 1);
        return o;
    };
    // The JSON is returned unparsed, so values that fromJson must refuse still reach it.
    return QJsonDocument(replace(root, 0).toObject()).toJson();
}

// Values a definition must not hold, each enough to stall or break printing.
const QList<std::pair<QString, QJsonValue>> badValues = {
    {"table.columns.0.decimals", 2147483647}, {"table.columns.0.width", 1e308}, {"title.0.0.size", 0}};

RowSet stockOutLines(int count)
{
    RowSet rows(QStringList{"bgypbh", "bgypmc", "bgypgg", "jldwmc", "sl", "dj", "je", "txm", "zjm", "kcsl"});
    for (int i = 1; i <= count; ++i)
        rows.append({QString("WL%1").arg(i, 4, 10, QChar('0')), QString("打印纸%1").arg(i), "A4", "包", 2.0, 25.5, 51.0,
                     "", "DYZ", double(i)});
    return rows;
}
}

// QtTest calls init() before and cleanup() after every private slot below; the _data slots supply
// rows for the test of the same name.
class TestReports : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void definitionsRoundTrip();
    void catalogueHoldsEveryReportName();
    void everyWorkstationReadsTheStoresCatalogue();
    void voucherRendersVariablesAndTotals();
    void longListBreaksAcrossPages();
    void printWindowFailures();
    void noPrinterWarns();
    void twoPrintsDoNotShareVariables();
    void importAndExport();
    void designerEditsAndSaves();
    void pdfTextLayerIsExact_data();
    void pdfTextLayerIsExact();
    void cellTextSharesOneBaselineAndWraps();
    void definitionLimits_data();
    void definitionLimits();
    void outOfRangeDefinitionsRefused();
    void designerAcceptsOnlySaneValues();
    void numbersRoundAsEverywhere_data();
    void numbersRoundAsEverywhere();
    void pdfExportReplacesWholeFiles();
    void catalogueChangesAreLogged();

private:
    // Per-test database and working folder; replaced in init() and destroyed in cleanup().
    std::unique_ptr<TestHome> m_home;
};

void TestReports::init()
{
    m_home = std::make_unique<TestHome>();
    // Puts the built-in reports into the fresh catalogue, so each test starts with all of them.
    ReportCatalogue(m_home->db()).addMissingDefaults();
    // twoPrintsDoNotShareVariables expects 单位名称 to read this same text without the caller passing
    // it.
    session().pubtitle = "库房管理";
}

void TestReports::cleanup()
{
    // Responders capture a test's locals by reference, so they are cleared before those locals are
    // gone and before the next test runs.
    FileDialogs::setResponder({});
    ReportCatalogueWindow::setDesignerRunner({});
    m_home.reset();
}

void TestReports::definitionsRoundTrip()
{
    for (const DefaultReports::Report &r : DefaultReports::all()) {
        const QByteArray json = r.definition.toJson();
        // The round trip must give back the same bytes, not just an equal definition.
        QCOMPARE(ReportDefinition::fromJson(json).toJson(), json);
        QVERIFY(!r.definition.isEmpty());
    }
    // A voucher prints the unit price as entered (up to 4 decimals), so quantity × price reads as the amount.
    for (const DefaultReports::Report &r : DefaultReports::all())
        if (r.name == "物料入库单" || r.name == "物料出库单" || r.name == "物料退回单")
            for (const ReportColumn &c : r.definition.table.columns)
                if (c.field == "dj")
                    QCOMPARE(c.decimals, -1);
    // A document whose format field is anything else, and text that is not JSON, are both refused
    // with std::runtime_error.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, ReportDefinition::fromJson("{\"format\": \"other\"}"));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, ReportDefinition::fromJson("not json"));
    // An empty definition survives the round trip and is still empty.
    QVERIFY(ReportDefinition::fromJson(ReportDefinition().toJson()).isEmpty());
}

void TestReports::catalogueHoldsEveryReportName()
{
    Database &db = m_home->db();
    // Thirty report names; each must be stored with a non-empty definition and nothing else may be
    // in the list.
    ReportCatalogue cat(db);
    const QStringList names = {"设备档案表", "设备明细表", "物料信息表", "物料入库单", "物料出库单", "物料退回单", "物料库存表",
                               "办公用品库存表", "物料入库明细表", "物料入库商品汇总表", "物料入库供应商汇总表",
                               "物料入库供应商物料汇总表", "物料出库明细表", "物料出库商品汇总表", "物料出库部门汇总表",
                               "物料出库人员汇总表", "物料出库部门物料汇总表", "物料出库人员物料汇总表", "物料出库退回明细表",
                               "物料综合查询表", "物料标签", "设备标签", "库存盘点表", "盘点差异表", "操作日志表",
                               "采购建议表", "部门领用统计表", "领用趋势表", "物料排行表", "库存金额表"};
    for (const QString &name : names) {
        const auto stored = cat.definition(name);
        QVERIFY2(stored && !stored->isEmpty(), qPrintable(name));
    }
    QCOMPARE(cat.list().size(), names.size());
    QVERIFY(!cat.definition("没有这个报表"));
    // init() already added the defaults, so a second call adds nothing and the list keeps its
    // size.
    QCOMPARE(cat.addMissingDefaults(), 0);  // offered once only
    QCOMPARE(cat.list().size(), names.size());
}

void TestReports::everyWorkstationReadsTheStoresCatalogue()
{
    // A second connection to the store stands for another workstation (or another program
    // instance): it prints what the first one designed and imported.
    Database other;
    // Opens a separate connection on the same configuration as the test home's database.
    other.open(m_home->config());
    MessageLog log;
    ReportCatalogueWindow window(m_home->db());
    // The name holds a quote, a percent sign and a backslash, characters with special meaning in
    // SQL text, and Chinese.
    const QString name = "O'Brien 50% \\领料单";
    ReportDefinition mine = defaultDefinition("物料出库单");
    mine.title[0][0].text = "[单位名称]领料单";
    // Added through the first connection while the print window reads through the second, so the
    // definition must come from the shared store.
    const qint64 id = ReportCatalogue(m_home->db()).add(name, "说明", mine.toJson());
    window.reloadList();
    PrintWindow print(other);
    print.setReportName(name);
    QVERIFY(print.loadReport());
    QVERIFY(print.definition());
    // The loaded definition must be byte-identical to what was added, including the edited title.
    QCOMPARE(print.definition()->toJson(), mine.toJson());

    // An entry another workstation removed meanwhile is not written as if it were there, and a
    // name too wide for the store is refused before anything is written.
    RowSetModel *model = window.grid()->model();
    // The entry just added is the grid's last row; the id check proves the row points at it before
    // it is deleted.
    const int row = window.grid()->rows().rowCount() - 1;
    QCOMPARE(window.grid()->rows().value(row, "id").toLongLong(), id);
    // Deleted through the other connection, so the grid's row is now stale.
    other.exec("delete from report where id = :id", {{"id", id}});
    log.expect("该记录已不存在，请重新查询。");
    // Renaming the stale row must fail, with one message and nothing written.
    QVERIFY(!model->setData(model->index(row, 0), "改名", Qt::EditRole));
    QCOMPARE(log.texts(), QStringList({"该记录已不存在，请重新查询。"}));
    // A 26-character name is too wide for the store: add throws DbError, and the other connection
    // then finds no such entry.
    QVERIFY_THROWS_EXCEPTION(DbError, ReportCatalogue(m_home->db()).add(QString(26, QChar(0x8868)), "", mine.toJson()));
    QVERIFY(!ReportCatalogue(other).definition(QString(26, QChar(0x8868))));
}

void TestReports::voucherRendersVariablesAndTotals()
{
    REQUIRE_TOOL("pdftotext");
    ReportData data;
    // Amounts print as stored, with their total: 3 × 0.3333 is 0.9999, not 1.00.
    RowSet lines = stockOutLines(3);
    lines.setValue(0, "sl", 3.0);
    lines.setValue(0, "dj", 0.3333);
    lines.setValue(0, "je", 0.9999);
    data.setDataSet("查询1", lines);
    data.setVariable("单位名称", "库房管理");
    data.setVariable("出库日期", QDate(2009, 3, 5));
    data.setVariable("领用部门", "办公室");
    data.setVariable("领用人", "张三");
    data.setVariable("流水号", "C20090305000");
    const ReportDefinition def = defaultDefinition("物料出库单");
    const QString pdf = m_home->path() + "/voucher.pdf";
    QVERIFY(ReportRenderer(def, data).writePdf(pdf));
    const QString text = pdfText(pdf);
    for (const QString expected : {"库房管理物料出库单", "出库日期：2009-03-05", "办公室", "流水号：C20090305000",
                                   "打印纸3", "WL0002", "合计：", "0.3333", "0.9999", "102.9999", "第 1 页，共 1 页"})
        QVERIFY2(shows(text, expected), qPrintable(expected + " in\n" + text));
    // Neither the row nor the total may be rounded, so 1.00 and 103.00 must not appear.
    QVERIFY2(!text.contains("1.00") && !text.contains("103.00"), qPrintable(text));
}

void TestReports::longListBreaksAcrossPages()
{
    REQUIRE_TOOL("pdftotext");
    ReportData data;
    // 300 rows are enough for the list to run past three pages.
    data.setDataSet("查询1", stockOutLines(300));
    data.setVariable("查询条件", "类别：全部");
    const QString pdf = m_home->path() + "/list.pdf";
    QVERIFY(ReportRenderer(defaultDefinition("物料库存表"), data).writePdf(pdf));
    // pdftotext separates pages with a form feed; empty parts, such as one after the last page
    // break, are dropped.
    const QStringList pages = pdfText(pdf).split('\f', Qt::SkipEmptyParts);
    QVERIFY(pages.size() > 3);
    QVERIFY(pages[1].contains("库存数量"));  // the column titles repeat
    QVERIFY(!pages[1].contains("查询条件"));  // the title only on the first page
    // The page count in the footer must equal the number of pages the file really has.
    QVERIFY(shows(pages[1], QString("第 2 页，共 %1 页").arg(pages.size())));
    QVERIFY(pages.last().contains("WL0300"));
    // The kcsl column holds 1 to 300, so its total is 300 × 301 / 2 = 45150; je is 51.0 in each
    // row, and 300 × 51 = 15300.
    QVERIFY(pages.last().contains("45150"));  // sum of kcsl 1..300
    QVERIFY(pages.last().contains("15300"));  // sum of je
}

void TestReports::printWindowFailures()
{
    MessageLog log;
    PrintWindow window(m_home->db());
    window.setReportName("没有这个报表");
    // A name not in the catalogue loads without error but leaves no definition, and preview and
    // export then do nothing and show no message.
    QVERIFY(window.loadReport());
    QVERIFY(!window.definition());
    window.preview();  // nothing happens
    window.exportPdf();
    QVERIFY(log.boxes.isEmpty());

    Database &db = m_home->db();
    // An entry whose definition is not JSON makes loadReport return false and show one error.
    ReportCatalogue(db).add("坏报表", "", "garbage");
    window.setReportName("坏报表");
    log.expect("报表打开失败！");
    QVERIFY(!window.loadReport());
    QCOMPARE(log.texts().last(), QString("报表打开失败！"));
}

void TestReports::noPrinterWarns()
{
    // The warnings can only be produced where no printer is installed.
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        SKIP_SHOWN("this machine has a printer");
    MessageLog log;
    // Two warnings are expected: one from printReport and one from printSetup.
    log.expect("未安装打印机").expect("未安装打印机");
    PrintWindow window(m_home->db());
    window.setReportName("物料出库单");
    QVERIFY(window.loadReport());
    window.printReport();
    window.printSetup();
    QCOMPARE(log.texts(), QStringList({"未安装打印机", "未安装打印机"}));
    QCOMPARE(log.boxes[0].title, QString("警告"));
    QCOMPARE(log.boxes[0].icon, QMessageBox::Warning);

    QString exported;
    // The dialog answers with a path only when the proposed file name ends with the report name
    // plus .pdf; any other proposal is treated as cancelled, leaving no file and failing the size
    // check.
    FileDialogs::setResponder([&](FileDialogs::Kind, const QString &, const QString &proposed) {
        exported = m_home->path() + "/out.pdf";
        return proposed.endsWith("物料出库单.pdf") ? exported : QString();
    });
    log.expect("已导出到：" + m_home->path() + "/out.pdf");
    window.exportPdf();
    QVERIFY(QFileInfo(exported).size() > 0);
    REQUIRE_TOOL("pdftotext");
    QVERIFY(pdfText(exported).contains("物料出库单"));
}

void TestReports::twoPrintsDoNotShareVariables()
{
    QList<QHash<QString, QVariant>> seen;
    // Called for each modal dialog; a PrintWindow has its variables recorded and is rejected so
    // print() returns, and the return value tells whether the dialog was handled.
    const ModalAnswer closeWhenShown([&](QWidget *modal) {
        auto *w = qobject_cast<PrintWindow *>(modal);
        if (w) {
            seen.append(w->data().variables);
            w->reject();
        }
        return w != nullptr;
    });
    ReportPrinting printing(m_home->db());
    printing.print(nullptr, "物料入库单", stockOutLines(1), {{"入库日期", "2009-03-05"}, {"供货商", "文具店"}});
    printing.print(nullptr, "物料出库单", stockOutLines(1), {{"出库日期", "2009-03-06"}});
    QCOMPARE(seen.size(), 2);
    QVERIFY(seen[0].contains("供货商"));
    // The second print must not see 供货商, which only the first print passed.
    QVERIFY(!seen[1].contains("供货商"));
    QCOMPARE(seen[1].value("单位名称").toString(), QString("库房管理"));
}

void TestReports::importAndExport()
{
    MessageLog log;
    ReportCatalogueWindow window(m_home->db());
    const int before = window.grid()->rows().rowCount();
    const QString apt = m_home->path() + "/设备档案表.apt";
    QString answer;
    // Every file dialog returns the current value of answer, so the test sets answer before each
    // action.
    FileDialogs::setResponder([&](FileDialogs::Kind, const QString &, const QString &) { return answer; });

    // Export the first entry, then import it as a new one named after the file.
    window.grid()->setCurrentRow(0);
    const QString firstName = window.grid()->currentValue("bbm").toString();
    answer = apt;
    window.exportReport();
    QVERIFY(QFileInfo(apt).size() > 0);
    // Importing the just-exported file adds an entry named after the file, extension included.
    window.importNew();
    QCOMPARE(window.grid()->rows().rowCount(), before + 1);
    QCOMPARE(window.grid()->rows().text(before, "bbm"), QString("设备档案表.apt"));

    // An empty definition changes nothing, as new entry or as replacement.
    const QString empty = m_home->path() + "/empty.apt";
    QFile f(empty);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(ReportDefinition().toJson());
    f.close();
    answer = empty;
    // Importing an empty definition, as a new entry or over the first entry, must leave the row
    // count and the first entry's definition as they were.
    window.importNew();
    window.grid()->setCurrentRow(0);
    window.importReplacing();
    QCOMPARE(window.grid()->rows().rowCount(), before + 1);
    Database &db = m_home->db();
    QVERIFY(!ReportDefinition::fromJson(*ReportCatalogue(db).definition(firstName)).isEmpty());

    // Renaming in place.
    RowSetModel *model = window.grid()->model();
    // Column 0 of the grid is the report name; editing it renames the entry in the store.
    QVERIFY(model->setData(model->index(before, 0), "设备档案表2", Qt::EditRole));
    QVERIFY(ReportCatalogue(db).definition("设备档案表2"));
    QVERIFY(log.boxes.isEmpty());
}

void TestReports::designerEditsAndSaves()
{
    // The designer's controls give back the definition they were given, and edits show.
    const ReportDefinition original = defaultDefinition("物料出库单");
    ReportData data;
    data.setDataSet("查询1", stockOutLines(2));
    ReportDesigner designer(original, data);
    // Before any edit the designer must give back the definition it was given, byte for byte.
    QCOMPARE(designer.definition().toJson(), original.toJson());
    // Row 0, column 1 of the title table holds the first title text; row 1, column 0 of the
    // columns table holds the second column's title.
    designer.table("title")->item(0, 1)->setText("[单位名称]领料单");
    designer.table("columns")->item(1, 0)->setText("物料名称");
    const ReportDefinition edited = designer.definition();
    QCOMPARE(edited.title[0][0].text, QString("[单位名称]领料单"));
    QCOMPARE(edited.table.columns[1].title, QString("物料名称"));

    // Designing from the catalogue window saves into the chosen entry, and the print changes.
    ReportCatalogueWindow window(m_home->db());
    int row = 0;
    // If the entry is not found, row ends at rowCount and the test then works on no valid row.
    for (; row < window.grid()->rows().rowCount(); ++row)
        if (window.grid()->rows().text(row, "bbm") == "物料出库单")
            break;
    window.grid()->setCurrentRow(row);
    // The runner stands in for the designer dialog: it returns the edited definition for the
    // stock-out voucher and gives any other definition back unchanged.
    ReportCatalogueWindow::setDesignerRunner([&](QWidget *, const ReportDefinition &d) {
        return std::optional<ReportDefinition>(d.title[0][0].text.contains("物料出库单") ? edited : d);
    });
    window.designReport();
    PrintWindow print(m_home->db());
    print.setReportName("物料出库单");
    QVERIFY(print.loadReport());
    print.data().setDataSet("查询1", stockOutLines(2));
    print.data().setVariable("单位名称", "库房管理");
    const QString pdf = m_home->path() + "/edited.pdf";
    // Rendered from the definition the print window loaded from the store, so the text shows
    // whether designReport saved the edit.
    QVERIFY(ReportRenderer(*print.definition(), print.data()).writePdf(pdf));
    // The tool check comes after the render, so loading and rendering are still checked where
    // pdftotext is missing.
    REQUIRE_TOOL("pdftotext");
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains("库房管理领料单"), qPrintable(text));
    QVERIFY(text.contains("物料名称"));
}

void TestReports::pdfTextLayerIsExact_data()
{
    QTest::addColumn<QString>("expected");
    // The ideographs that share a glyph with a Kangxi radical in some CJK fonts, digits right
    // after a letter, and the page variables.
    for (const QString &expected : {"打印日期", "第 1 页", "C20090305000", "一二八十日用页", "WL0002", "库房管理物料出库单"})
        QTest::newRow(qPrintable(expected)) << expected;
}

void TestReports::pdfTextLayerIsExact()
{
    REQUIRE_TOOL("pdftotext");
    QFETCH(QString, expected);
    // Exported as the operator does it: print window, 导出PDF.
    MessageLog log;
    PrintWindow window(m_home->db());
    window.setReportName("物料出库单");
    QVERIFY(window.loadReport());
    window.data().setDataSet("查询1", stockOutLines(3));
    window.data().setVariable("单位名称", "库房管理");
    window.data().setVariable("领用原因", "一二八十日用页");
    window.data().setVariable("流水号", "C20090305000");
    const QString pdf = m_home->path() + "/物料出库单.pdf";
    // Every file dialog answers with the same path.
    FileDialogs::setResponder([&](FileDialogs::Kind, const QString &, const QString &) { return pdf; });
    log.expect("已导出到：" + pdf);
    window.exportPdf();
    // The export must show its one confirmation and nothing else.
    QCOMPARE(log.texts(), QStringList({"已导出到：" + pdf}));
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(expected), qPrintable(expected + " in\n" + text));
    // U+2E80 to U+2FDF covers the CJK Radicals Supplement and Kangxi Radicals blocks, so no
    // character in the text layer may fall there.
    for (const QChar c : text)
        QVERIFY2(c.unicode() < 0x2E80 || c.unicode() > 0x2FDF, qPrintable(QString("radical U+%1").arg(c.unicode(), 4, 16)));
}

void TestReports::cellTextSharesOneBaselineAndWraps()
{
    REQUIRE_TOOL("pdftotext");
    // A narrow mnemonic column beside a wide name column, on A4 portrait with 15 mm margins.
    ReportDefinition def;
    ReportColumn mnemonic;
    mnemonic.title = "助记码";
    mnemonic.field = "zjm";
    ReportColumn name;
    name.title = "名称";
    name.field = "bgypmc";
    // The mnemonic column keeps its default width and the name column gets width 3.
    name.width = 3;
    def.table.columns = {mnemonic, name};
    // A single long word with no spaces, so it can only fit the column by wrapping.
    const QString longMnemonic = "DYZA4FYZB5HBJC6BJBD7WJJE8DSJF9MHG0XGH1";
    RowSet rows(QStringList{"zjm", "bgypmc"});
    rows.append({longMnemonic, "打印纸 A4B5"});
    ReportData data;
    data.setDataSet("查询1", rows);
    const QString pdf = m_home->path() + "/cells.pdf";
    QVERIFY(ReportRenderer(def, data).writePdf(pdf));
    const QList<PdfWord> words = pdfWords(pdf);

    // Chinese and Latin of one cell: the same height and the same line, as one font draws both.
    const auto find = [&](const QString &text) {
        for (const PdfWord &w : words)
            if (w.text == text)
                return w;
        return PdfWord();
    };
    const PdfWord chinese = find("打印纸"), latin = find("A4B5");
    QVERIFY2(!chinese.text.isEmpty() && !latin.text.isEmpty(), "the name cell's words are in the text layer");
    // Top and bottom edges must agree within 0.2 points for the two words of one cell.
    QVERIFY(qAbs(chinese.box.top() - latin.box.top()) < 0.2);
    QVERIFY(qAbs(chinese.box.bottom() - latin.box.bottom()) < 0.2);

    // The long mnemonic wraps inside its column (a quarter of the 180 mm line) and loses nothing.
    const double columnRight = (15 + 180 / 4.0) * 72 / 25.4;
    QString mnemonicText;
    for (const PdfWord &w : words)
        if (w.box.left() < columnRight && w.text != "助记码") {
            QVERIFY2(w.box.right() <= columnRight + 0.5, qPrintable(w.text));
            mnemonicText += w.text;
        }
    // The wrapped pieces joined in page order must give the original text, with nothing dropped or
    // added.
    QCOMPARE(mnemonicText, longMnemonic);
}

void TestReports::definitionLimits_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("accepted");
    // Each row is a name, the path to replace, the new value and whether fromJson accepts it. The
    // accepted bounds shown are decimals from -1 to 6, text size up to 72, and page sizes such as
    // A5; text values where numbers belong are refused.
    const QList<std::tuple<const char *, QString, QJsonValue, bool>> rows = {
        {"decimals at int max", "table.columns.0.decimals", 2147483647, false},
        {"ten million decimals", "table.columns.0.decimals", 10000000, false},
        {"seven decimals", "table.columns.0.decimals", 7, false},
        {"fractional decimals", "table.columns.0.decimals", 2.5, false},
        {"decimals below -1", "table.columns.0.decimals", -2, false},
        {"decimals beyond int", "table.columns.0.decimals", 1e12, false},
        {"decimals as text", "table.columns.0.decimals", "2", false},
        {"six decimals", "table.columns.0.decimals", 6, true},
        {"decimals as they come", "table.columns.0.decimals", -1, true},
        {"column width near the largest double", "table.columns.0.width", 1e308, false},
        {"column width zero", "table.columns.0.width", 0, false},
        {"column width negative", "table.columns.0.width", -1, false},
        {"column width as text", "table.columns.0.width", "wide", false},
        {"column width 100", "table.columns.0.width", 100, true},
        {"column align unknown", "table.columns.0.align", "middle", false},
        {"column total unknown", "table.columns.0.total", "avg", false},
        {"table font huge", "table.fontSize", 1e308, false},
        {"table font zero", "table.fontSize", 0, false},
        {"text size zero", "title.0.0.size", 0, false},
        {"text size 73", "title.0.0.size", 73, false},
        {"text size 72", "title.0.0.size", 72, true},
        {"text width huge", "title.0.0.width", 1e308, false},
        {"text width zero", "title.0.0.width", 0, false},
        {"margin huge", "page.margins.0", 1e308, false},
        {"margin negative", "page.margins.1", -5, false},
        {"margin as text", "page.margins.2", "x", false},
        {"margin 100", "page.margins.3", 100, true},
        {"page size unknown", "page.size", "A0", false},
        {"page size A5", "page.size", "A5", true},
    };
    for (const auto &[name, path, value, accepted] : rows)
        QTest::newRow(name) << path << value << accepted;
}

void TestReports::definitionLimits()
{
    QFETCH(QString, path);
    QFETCH(QJsonValue, value);
    QFETCH(bool, accepted);
    const QByteArray json = definitionWith(path, value);
    if (!accepted) {
        // A refused value must throw and must not produce a definition.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, ReportDefinition::fromJson(json));
        return;
    }
    const ReportDefinition d = ReportDefinition::fromJson(json);
    // An accepted definition must also report no problem and render a one-row PDF.
    QVERIFY(d.problem().isEmpty());
    RowSet rows(QStringList{"je"});
    rows.append({1.25});
    ReportData data;
    data.setDataSet("查询1", rows);
    QVERIFY(ReportRenderer(d, data).writePdf(m_home->path() + "/sane.pdf"));
}

void TestReports::outOfRangeDefinitionsRefused()
{
    // Opposite margins that leave no room on A5 are refused as a whole.
    ReportDefinition cramped;
    cramped.pageSize = "A5";
    cramped.marginLeft = cramped.marginRight = 70;
    QVERIFY(!cramped.problem().isEmpty());
    cramped.landscape = true;
    QVERIFY(cramped.problem().isEmpty());

    Database &db = m_home->db();
    const QString apt = m_home->path() + "/bad.apt";
    // Open dialogs return the bad file; save dialogs return exported.apt, which must never be
    // written.
    FileDialogs::setResponder([&](FileDialogs::Kind kind, const QString &, const QString &) {
        return kind == FileDialogs::Kind::Open ? apt : m_home->path() + "/exported.apt";
    });
    for (const auto &[path, value] : badValues) {
        MessageLog log;
        // Three notices from loadReport, designReport and exportReport, then two file errors from
        // importNew and importReplacing, five boxes in all.
        log.expectNotices({"报表打开失败！", "报表打开失败！", "报表打开失败！"});
        log.expect(QRegularExpression("^报表文件无法读取或格式不正确：")).expect(QRegularExpression("^报表文件无法读取或格式不正确："));
        const QByteArray json = definitionWith(path, value);
        // The bad definition goes into the store directly, bypassing any import check.
        ReportCatalogue(db).add("坏报表", "坏报表", json);

        // Read from the catalogue by the print window and by the catalogue window.
        PrintWindow print(m_home->db());
        print.setReportName("坏报表");
        QVERIFY(!print.loadReport());
        ReportCatalogueWindow window(m_home->db());
        // The bad entry is the last row of the grid.
        window.grid()->setCurrentRow(window.grid()->rows().rowCount() - 1);
        window.designReport();
        window.exportReport();
        QCOMPARE(log.texts(), QStringList({"报表打开失败！", "报表打开失败！", "报表打开失败！"}));
        // A refused export must not create the target file.
        QVERIFY(!QFileInfo::exists(m_home->path() + "/exported.apt"));

        // Imported from an .apt file: a clear message, nothing added or replaced.
        QFile f(apt);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(json);
        f.close();
        const int before = window.grid()->rows().rowCount();
        window.grid()->setCurrentRow(0);
        // Kept to prove that importReplacing left the first entry's stored definition unchanged.
        const QByteArray firstBefore = ReportCatalogue(db).definition(window.grid()->currentValue("id").toLongLong());
        window.importNew();
        window.importReplacing();
        QCOMPARE(window.grid()->rows().rowCount(), before);
        QCOMPARE(ReportCatalogue(db).definition(window.grid()->currentValue("id").toLongLong()), firstBefore);
        // texts()[3] is the first of the two import errors, after the three open failures.
        QCOMPARE(log.boxes.size(), 5);
        QVERIFY(log.texts()[3].startsWith("报表文件无法读取或格式不正确："));
        // Removing the entry lets the next bad value be added under the same name.
        db.exec("delete from report where bbm = :bbm", {{"bbm", "坏报表"}});
    }

    // A file far larger than any definition is refused before it is read whole.
    QFile big(apt);
    QVERIFY(big.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // 64 << 20 is 67,108,864 bytes, well over the 1024 KB limit named in the message.
    QVERIFY(big.resize(64 << 20));
    big.close();
    MessageLog log;
    log.expect("报表文件无法读取或格式不正确：" + apt + "\n文件大于 1024 KB，不是本软件的报表文件");
    ReportCatalogueWindow window(m_home->db());
    const int before = window.grid()->rows().rowCount();
    window.importNew();
    QCOMPARE(window.grid()->rows().rowCount(), before);
    QCOMPARE(log.texts(), QStringList({"报表文件无法读取或格式不正确：" + apt + "\n文件大于 1024 KB，不是本软件的报表文件"}));
}

void TestReports::designerAcceptsOnlySaneValues()
{
    MessageLog log;
    ReportData data;
    data.setDataSet("查询1", stockOutLines(2));
    ReportDesigner designer(defaultDefinition("物料出库单"), data);
    QTableWidget *columns = designer.table("columns");
    QTableWidget *title = designer.table("title");

    // Typing: the number cells refuse what the limits do not admit.
    const auto typed = [](QTableWidget *t, int column, const QString &text) {
        QStyleOptionViewItem option;
        std::unique_ptr<QWidget> editor(t->itemDelegateForColumn(column)->createEditor(t->viewport(), option, t->model()->index(0, column)));
        auto *edit = qobject_cast<QLineEdit *>(editor.get());
        QString s = text;
        int pos = 0;
        return edit && edit->validator() && edit->validator()->validate(s, pos) == QValidator::Acceptable;
    };
    // Column 4 of the columns table is decimals, column 2 is width, and column 3 of the title
    // table is the text size, as the field names in the list below show.
    QVERIFY(typed(columns, 4, "6"));
    QVERIFY(typed(columns, 4, "-1"));
    QVERIFY(!typed(columns, 4, "7"));
    QVERIFY(!typed(columns, 4, "2147483647"));
    QVERIFY(typed(columns, 2, "1.5"));
    QVERIFY(!typed(columns, 2, "1e308"));
    QVERIFY(!typed(columns, 2, "0"));
    QVERIFY(!typed(title, 3, "0"));
    QVERIFY(typed(title, 3, "16"));

    // OK: a value set past the editors is named and the designer stays open.
    const QList<std::tuple<QTableWidget *, int, QString, QString>> bad = {
        {columns, 4, "2147483647", "小数位"}, {columns, 2, "1e308", "宽度"}, {title, 3, "0", "字号"}, {columns, 2, "abc", "宽度"}};
    // Each case sets a value past the editor, accepts, and expects the dialog to stay open with a
    // message naming the field, then restores the cell.
    for (const auto &[table, column, text, word] : bad) {
        const QString before = table->item(0, column)->text();
        table->item(0, column)->setText(text);
        // The result is reset first, so an earlier Accepted cannot let a bad value pass the check.
        designer.setResult(QDialog::Rejected);
        log.expect(QRegularExpression(QRegularExpression::escape(word)));
        designer.accept();
        QCOMPARE(designer.result(), int(QDialog::Rejected));
        QVERIFY2(!log.boxes.isEmpty() && log.boxes.last().text.contains(word), qPrintable(log.texts().join('|')));
        table->item(0, column)->setText(before);
    }
    QCOMPARE(log.boxes.size(), bad.size());
    // With every cell restored, accept closes the dialog and shows no further message.
    designer.accept();
    QCOMPARE(designer.result(), int(QDialog::Accepted));
    QCOMPARE(log.boxes.size(), bad.size());
}

void TestReports::numbersRoundAsEverywhere_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    // 2.675 is stored in binary just below 2.675, so plain rounding would give 2.67.
    QTest::newRow("half a cent rounds up") << QVariant(2.675) << 2 << "2.68";
    QTest::newRow("stored as text") << QVariant("2.675") << 2 << "2.68";
    // Rounding -0.001 to two places must not print -0.00.
    QTest::newRow("no minus zero") << QVariant(-0.001) << 2 << "0.00";
    // 0.1 + 0.2 is 0.30000000000000004 as a double; with decimals -1 the value prints as 0.3.
    QTest::newRow("binary noise dropped") << QVariant(0.1 + 0.2) << -1 << "0.3";
    QTest::newRow("whole number") << QVariant(45150) << -1 << "45150";
    QTest::newRow("date") << QVariant(QDate(2009, 3, 5)) << -1 << "2009-03-05";
    QTest::newRow("text stays") << QVariant("C20090305000") << -1 << "C20090305000";
    // A caller's mistake never reaches the formatter's limits.
    QTest::newRow("decimals at int max") << QVariant(1.5) << 2147483647 << "1.500000";
}

void TestReports::numbersRoundAsEverywhere()
{
    QFETCH(QVariant, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(ReportExpressions::format(value, decimals), text);

    // Column totals and [SUM(...)] add the same way: 0.1 three times is 0.3, not 0.30000000000000004.
    RowSet rows(QStringList{"je"});
    for (int i = 0; i < 3; ++i)
        rows.append({0.1});
    ReportData data;
    data.setDataSet("查询1", rows);
    // The expanded SUM and sum() over three rows of 0.1 must both give 0.3.
    QCOMPARE(ReportExpressions::expand("[SUM(查询1.je)]", data, -1, 1, 1), QString("0.3"));
    QCOMPARE(ReportExpressions::sum(rows, "je"), 0.3);
}

void TestReports::pdfExportReplacesWholeFiles()
{
    // A report that cannot be written leaves the earlier file as it was and no stray files.
    const QString pdf = m_home->path() + "/out/list.pdf";
    QVERIFY(QDir().mkpath(m_home->path() + "/out"));
    QFile old(pdf);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("earlier export");
    old.close();
    ReportData data;
    // An empty definition cannot be rendered, so writePdf must fail.
    QVERIFY(!ReportRenderer(ReportDefinition(), data).writePdf(pdf));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("earlier export"));
    old.close();
    // Only the target file may be in the folder, so no partly written or temporary file is left
    // behind.
    QCOMPARE(QDir(m_home->path() + "/out").entryList(QDir::Files), QStringList({"list.pdf"}));

    data.setDataSet("查询1", stockOutLines(2));
    QVERIFY(ReportRenderer(defaultDefinition("物料库存表"), data).writePdf(pdf));
    QVERIFY(old.open(QIODevice::ReadOnly));
    // A successful write replaces the earlier bytes with a file starting with the PDF header.
    QVERIFY(old.readAll().startsWith("%PDF"));
    QCOMPARE(QDir(m_home->path() + "/out").entryList(QDir::Files), QStringList({"list.pdf"}));
    // A path in a folder that does not exist must fail rather than create it.
    QVERIFY(!ReportRenderer(defaultDefinition("物料库存表"), data).writePdf(m_home->path() + "/no such folder/x.pdf"));
}

// Each change an operator makes to the catalogue writes one entry; what the program brings in
// itself (its own definitions) and a change that fails or changes nothing write none.
void TestReports::catalogueChangesAreLogged()
{
    Database &db = m_home->db();
    ReportCatalogue catalogue(db);
    // Only log entries written after this mark are checked.
    qint64 mark = LogEntries::mark(db);
    QCOMPARE(catalogue.addMissingDefaults(), 0);
    // The definition and its replacement are 120 and 300 bytes, the sizes the log entries must
    // name.
    const qint64 id = catalogue.add("月报.apt", "月报", QByteArray(120, 'a'));
    catalogue.setName(id, "月报表");
    // Setting the same name or the same definition again changes nothing and must write no entry.
    catalogue.setName(id, "月报表");  // unchanged
    catalogue.setDescription(id, "每月的报表");
    catalogue.setDefinition(id, QByteArray(300, 'b'));
    catalogue.setDefinition(id, QByteArray(300, 'b'));  // unchanged
    // An id that does not exist throws RecordGone; a 26-character description is too wide and
    // throws DbError; neither may be logged.
    QVERIFY_THROWS_EXCEPTION(RecordGone, catalogue.setName(id + 1000, "无此报表"));
    QVERIFY_THROWS_EXCEPTION(DbError, catalogue.setDescription(id, QString(26, QChar(0x8868))));
    // Makes updates of the report table fail until dropRefusal, so the rename throws and must
    // leave no entry.
    TestEngine::refuse(db, "no_report", "update", "report");
    QVERIFY_THROWS_EXCEPTION(DbError, catalogue.setName(id, "年报表"));
    TestEngine::dropRefusal(db, "no_report", "report");
    QStringList lines;
    for (const OperationLog::Stored &e : LogEntries::since(db, mark)) {
        QCOMPARE(e.command, QString("报表设置"));
        lines << e.action + " " + e.key + " " + e.summary;
    }
    // Four entries: the add is keyed by the name it had then, and later changes by the current
    // name.
    QCOMPARE(lines, QStringList({"新增 月报.apt 报表说明：月报；报表定义 120 字节", "修改 月报表 报表名：月报.apt → 月报表",
                                 "修改 月报表 报表说明：月报 → 每月的报表", "修改 月报表 报表定义已修改：120 字节 → 300 字节"}));
}

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestReports)
#include "test_reports.moc"
