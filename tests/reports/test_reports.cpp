#include "testsupport.h"
#include "core/appsettings.h"
#include "core/session.h"
#include "reports/frmprint.h"
#include "reports/frmprintset.h"
#include "reports/reportcatalogue.h"
#include "reports/reportdesigner.h"
#include "reports/reportprinting.h"
#include "reports/reportrenderer.h"
#include "widgets/datagrid.h"
#include "widgets/filedialogs.h"
#include <QPrinterInfo>
#include <QProcess>
#include <QTableWidget>
#include <QtTest>

namespace {
QString pdfText(const QString &pdf)
{
    if (qEnvironmentVariableIsSet("KARVEL_KEEP_PDF"))
        QFile::copy(pdf, "/tmp/" + QFileInfo(pdf).fileName());
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    p.waitForFinished(30000);
    // Noto CJK maps some ideographs and their Kangxi radicals to one glyph, and the PDF names the
    // radical (日 comes back as U+2F47): compatibility normalisation gives the ideographs back.
    // The few supplement radicals have no decomposition: map the ones these reports use.
    QString text = QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    text.replace(QChar(0x2EDA), QChar(0x9875));  // 页
    text.replace(QChar(0x2ED4), QChar(0x95E8));  // 门
    return text;
}

ReportDefinition defaultDefinition(const QString &name)
{
    for (const DefaultReports::Report &r : DefaultReports::all())
        if (r.name == name)
            return r.definition;
    return {};
}

// Compared after the same normalisation as the extracted text.
bool shows(const QString &text, const QString &expected)
{
    return text.contains(expected.normalized(QString::NormalizationForm_KC));
}

RowSet stockOutLines(int count)
{
    RowSet rows(QStringList{"bgypbh", "bgypmc", "bgypgg", "jldwmc", "sl", "dj", "je", "txm", "zjm", "kcsl"});
    for (int i = 1; i <= count; ++i)
        rows.append({QString("WL%1").arg(i, 4, 10, QChar('0')), QString("打印纸%1").arg(i), "A4", "包", 2.0, 25.5, 51.0,
                     "", "DYZ", double(i)});
    return rows;
}
}

class TestReports : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void definitionsRoundTrip();
    void catalogueHoldsEveryReportName();
    void voucherRendersVariablesAndTotals();
    void longListBreaksAcrossPages();
    void printWindowFailures();
    void noPrinterWarns();
    void twoPrintsDoNotShareVariables();
    void importAndExport();
    void designerEditsAndSaves();

private:
    std::unique_ptr<TestHome> m_home;
    QString catalogue() const { return AppSettings::current().reportCatalogue(); }
};

void TestReports::init()
{
    m_home = std::make_unique<TestHome>();
    ReportCatalogue::create(catalogue());
    session().pubtitle = "库房管理";
}

void TestReports::cleanup()
{
    FileDialogs::setResponder({});
    TFrmprintset::setDesignerRunner({});
    m_home.reset();
}

void TestReports::definitionsRoundTrip()
{
    for (const DefaultReports::Report &r : DefaultReports::all()) {
        const QByteArray json = r.definition.toJson();
        QCOMPARE(ReportDefinition::fromJson(json).toJson(), json);
        QVERIFY(!r.definition.isEmpty());
    }
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, ReportDefinition::fromJson("{\"format\": \"other\"}"));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, ReportDefinition::fromJson("not json"));
    QVERIFY(ReportDefinition::fromJson(ReportDefinition().toJson()).isEmpty());
}

void TestReports::catalogueHoldsEveryReportName()
{
    Database db;
    DatabaseConfig config;
    config.file = catalogue();
    db.open(config);
    ReportCatalogue cat(db);
    const QStringList names = {"设备档案表", "设备明细表", "物料信息表", "物料入库单", "物料出库单", "物料退回单", "物料库存表",
                               "办公用品库存表", "物料入库明细表", "物料入库商品汇总表", "物料入库供应商汇总表",
                               "物料入库供应商物料汇总表", "物料出库明细表", "物料出库商品汇总表", "物料出库部门汇总表",
                               "物料出库人员汇总表", "物料出库部门物料汇总表", "物料出库人员物料汇总表", "物料出库退回明细表",
                               "物料综合查询表"};
    for (const QString &name : names) {
        const auto stored = cat.definition(name);
        QVERIFY2(stored && !stored->isEmpty(), qPrintable(name));
    }
    QCOMPARE(cat.list().size(), names.size());
    QVERIFY(!cat.definition("没有这个报表"));
    QVERIFY_THROWS_EXCEPTION(DbError, ReportCatalogue::create(catalogue()));
}

void TestReports::voucherRendersVariablesAndTotals()
{
    ReportData data;
    data.setDataSet("查询1", stockOutLines(3));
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
                                   "打印纸3", "WL0002", "合计：", "153.00", "第 1 页，共 1 页"})
        QVERIFY2(shows(text, expected), qPrintable(expected + " in\n" + text));
}

void TestReports::longListBreaksAcrossPages()
{
    ReportData data;
    data.setDataSet("查询1", stockOutLines(300));
    data.setVariable("查询条件", "类别：全部");
    const QString pdf = m_home->path() + "/list.pdf";
    QVERIFY(ReportRenderer(defaultDefinition("物料库存表"), data).writePdf(pdf));
    const QStringList pages = pdfText(pdf).split('\f', Qt::SkipEmptyParts);
    QVERIFY(pages.size() > 3);
    QVERIFY(pages[1].contains("库存数量"));  // the column titles repeat
    QVERIFY(!pages[1].contains("查询条件"));  // the title only on the first page
    QVERIFY(shows(pages[1], QString("第 2 页，共 %1 页").arg(pages.size())));
    QVERIFY(pages.last().contains("WL0300"));
    QVERIFY(pages.last().contains("45150"));  // sum of kcsl 1..300
    QVERIFY(pages.last().contains("15300.00"));  // sum of je
}

void TestReports::printWindowFailures()
{
    MessageLog log;
    {
        TFrmprint missingCatalogue(m_home->path() + "/report/none.crb");
        QVERIFY(!missingCatalogue.isOpen());
        QCOMPARE(log.texts(), QStringList({"系统错误！"}));
    }
    TFrmprint window(catalogue());
    QVERIFY(window.isOpen());
    window.setReportName("没有这个报表");
    QVERIFY(window.loadReport());
    QVERIFY(!window.definition());
    window.preview();  // nothing happens
    window.exportPdf();
    QCOMPARE(log.boxes.size(), 1);

    Database db;
    DatabaseConfig config;
    config.file = catalogue();
    db.open(config);
    ReportCatalogue(db).add("坏报表", "", "garbage");
    window.setReportName("坏报表");
    QVERIFY(!window.loadReport());
    QCOMPARE(log.texts().last(), QString("报表打开失败！"));
}

void TestReports::noPrinterWarns()
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        QSKIP("this machine has a printer");
    MessageLog log;
    TFrmprint window(catalogue());
    window.setReportName("物料出库单");
    QVERIFY(window.loadReport());
    window.printReport();
    window.printSetup();
    QCOMPARE(log.texts(), QStringList({"未安装打印机", "未安装打印机"}));
    QCOMPARE(log.boxes[0].title, QString("警告"));
    QCOMPARE(log.boxes[0].icon, QMessageBox::Warning);

    QString exported;
    FileDialogs::setResponder([&](FileDialogs::Kind, const QString &, const QString &proposed) {
        exported = m_home->path() + "/out.pdf";
        return proposed.endsWith("物料出库单.pdf") ? exported : QString();
    });
    window.exportPdf();
    QVERIFY(QFileInfo(exported).size() > 0);
    QVERIFY(pdfText(exported).contains("物料出库单"));
}

void TestReports::twoPrintsDoNotShareVariables()
{
    QList<QHash<QString, QVariant>> seen;
    auto closeWhenShown = [&] {
        QTimer::singleShot(0, [&] {
            auto *w = qobject_cast<TFrmprint *>(QApplication::activeModalWidget());
            if (w) {
                seen.append(w->data().variables);
                w->reject();
            }
        });
    };
    ReportPrinting printing;
    closeWhenShown();
    printing.print(nullptr, "物料入库单", stockOutLines(1), {{"入库日期", "2009-03-05"}, {"供货商", "文具店"}});
    closeWhenShown();
    printing.print(nullptr, "物料出库单", stockOutLines(1), {{"出库日期", "2009-03-06"}});
    QCOMPARE(seen.size(), 2);
    QVERIFY(seen[0].contains("供货商"));
    QVERIFY(!seen[1].contains("供货商"));
    QCOMPARE(seen[1].value("单位名称").toString(), QString("库房管理"));
}

void TestReports::importAndExport()
{
    MessageLog log;
    TFrmprintset window(catalogue());
    QVERIFY(window.isOpen());
    const int before = window.grid()->rows().rowCount();
    const QString apt = m_home->path() + "/设备档案表.apt";
    QString answer;
    FileDialogs::setResponder([&](FileDialogs::Kind, const QString &, const QString &) { return answer; });

    // Export the first entry, then import it as a new one named after the file.
    window.grid()->setCurrentRow(0);
    const QString firstName = window.grid()->currentValue("bbm").toString();
    answer = apt;
    window.exportReport();
    QVERIFY(QFileInfo(apt).size() > 0);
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
    window.importNew();
    window.grid()->setCurrentRow(0);
    window.importReplacing();
    QCOMPARE(window.grid()->rows().rowCount(), before + 1);
    Database db;
    DatabaseConfig config;
    config.file = catalogue();
    db.open(config);
    QVERIFY(!ReportDefinition::fromJson(*ReportCatalogue(db).definition(firstName)).isEmpty());

    // Renaming in place.
    RowSetModel *model = window.grid()->model();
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
    QCOMPARE(designer.definition().toJson(), original.toJson());
    designer.table("title")->item(0, 1)->setText("[单位名称]领料单");
    designer.table("columns")->item(1, 0)->setText("物料名称");
    const ReportDefinition edited = designer.definition();
    QCOMPARE(edited.title[0][0].text, QString("[单位名称]领料单"));
    QCOMPARE(edited.table.columns[1].title, QString("物料名称"));

    // Designing from the catalogue window saves into the chosen entry, and the print changes.
    TFrmprintset window(catalogue());
    int row = 0;
    for (; row < window.grid()->rows().rowCount(); ++row)
        if (window.grid()->rows().text(row, "bbm") == "物料出库单")
            break;
    window.grid()->setCurrentRow(row);
    TFrmprintset::setDesignerRunner([&](QWidget *, const ReportDefinition &d) {
        return std::optional<ReportDefinition>(d.title[0][0].text.contains("物料出库单") ? edited : d);
    });
    window.designReport();
    TFrmprint print(catalogue());
    print.setReportName("物料出库单");
    QVERIFY(print.loadReport());
    print.data().setDataSet("查询1", stockOutLines(2));
    print.data().setVariable("单位名称", "库房管理");
    const QString pdf = m_home->path() + "/edited.pdf";
    QVERIFY(ReportRenderer(*print.definition(), print.data()).writePdf(pdf));
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains("库房管理领料单"), qPrintable(text));
    QVERIFY(text.contains("物料名称"));
}

QTEST_MAIN(TestReports)
#include "test_reports.moc"
