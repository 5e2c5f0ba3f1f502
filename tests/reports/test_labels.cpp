/*
 * Tests label sheets in the reports module: how Barcode::encode picks a symbology and falls back,
 * the A4 grid and roll layouts of the default 物料标签 and 设备标签 definitions, their JSON round trip and
 * validation, how ReportCatalogue adds them to existing stores, and how ReportDesigner and
 * PrintWindow handle labels. Rendered PDFs are checked with outside tools: pdftoppm renders pages
 * to PNG, zbarimg reads the codes back, pdfinfo counts pages and pdftotext extracts the text;
 * tests needing a tool declare it with REQUIRE_TOOL. Each test gets a fresh TestHome whose
 * catalogue holds the default reports, and cleanup clears the file dialog responder before
 * dropping the home.
 */
#include "testsupport.h"
#include "tooling.h"
#include "waiting.h"
#include "core/appsettings.h"
#include "core/session.h"
#include "reports/barcode.h"
#include "reports/printwindow.h"
#include "reports/reportcatalogue.h"
#include "reports/reportdesigner.h"
#include "reports/reportrenderer.h"
#include "widgets/filedialogs.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QCheckBox>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

namespace {
// What a scanner reads off every page of a PDF: "CODE-128:WL0001", "EAN-13:…", "QR-Code:…", sorted.
// The pages are rendered at 300 dpi, as a label printer prints. KARVEL_KEEP_PDF=DIR keeps the pictures.
QStringList scanned(const QString &pdf)
{
    // pdftoppm writes one PNG per page, named from this prefix, next to the PDF; entryList finds
    // them by the same base name.
    const QString prefix = QFileInfo(pdf).absolutePath() + '/' + QFileInfo(pdf).completeBaseName();
    QProcess render;
    render.start("pdftoppm", {"-r", "300", "-png", pdf, prefix});
    render.waitForFinished(60000);
    QStringList found;
    const QStringList pictures = QDir(QFileInfo(pdf).absolutePath()).entryList({QFileInfo(pdf).completeBaseName() + "-*.png"});
    for (const QString &picture : pictures) {
        const QString path = QFileInfo(pdf).absolutePath() + '/' + picture;
        if (const QString keep = qEnvironmentVariable("KARVEL_KEEP_PDF"); !keep.isEmpty())
            QFile::copy(path, keep + '/' + picture);
        QProcess scan;
        scan.start("zbarimg", {"-q", path});
        scan.waitForFinished(60000);
        // zbarimg -q prints one line per decoded symbol, for example "CODE-128:WL0001".
        for (const QString &line : QString::fromUtf8(scan.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
            found << line;
        // Each picture is removed so that a later scan of a PDF with the same base name cannot
        // pick up old pages.
        QFile::remove(path);
    }
    // Sorting makes the result independent of page order and of the order in which symbols are
    // found.
    found.sort();
    return found;
}

// Reads the "Pages:" line of pdfinfo, returning -1 if it is missing. For example, "Pages:
// 2" becomes "          2", then "2", then 2.
int pdfPages(const QString &pdf)
{
    QProcess info;
    info.start("pdfinfo", {pdf});
    info.waitForFinished(30000);
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    const qsizetype at = out.indexOf("Pages:");
    return at < 0 ? -1 : out.mid(at + 6).section('\n', 0, 0).trimmed().toInt();
}

// The built-in definition with this name, or an empty definition if no default report has it.
ReportDefinition defaultDefinition(const QString &name)
{
    for (const DefaultReports::Report &r : DefaultReports::all())
        if (r.name == name)
            return r.definition;
    return {};
}

// One bar code filling a 60 × 30 mm roll label, from field "code".
ReportDefinition oneCodeLabel(const QString &symbology)
{
    ReportDefinition d;
    d.labels = LabelLayout::roll50x30();
    d.labels.width = 60;
    LabelElement e;
    e.kind = "barcode";
    e.text = "code";
    e.symbology = symbology;
    e.x = e.y = 3;
    e.width = 54;
    e.height = 24;
    d.labels.elements = {e};
    return d;
}

// One item row per bar code, with txm holding the code. Row i gets item code arg(i, 4, 10, '0'),
// so i = 2 gives "WL0002".
RowSet itemLabelRows(const QStringList &barCodes)
{
    RowSet rows(QStringList{"bgypbh", "bgypmc", "bgypgg", "jldwmc", "txm"});
    int i = 0;
    for (const QString &code : barCodes) {
        ++i;
        rows.append({QString("WL%1").arg(i, 4, 10, QChar('0')), QString("打印纸%1").arg(i), "A4 70克", "包", code});
    }
    return rows;
}
}

class TestLabels : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void symbologyAndFallbacks_data();
    void symbologyAndFallbacks();
    void printedCodesScanBack_data();
    void printedCodesScanBack();
    void defaultLabelsScanBackFromThePrintWindow();
    void sheetGrid();
    void sheetPages_data();
    void sheetPages();
    void labelDefinitionsRoundTrip();
    void labelLimits_data();
    void labelLimits();
    void labelValuesOfTheWrongType_data();
    void labelValuesOfTheWrongType();
    void longNamesShrinkIntoTheirBox();
    void catalogueGetsLabelDefinitions();
    void designerEditsLabels();
    void blankLabelsSayWhy();

private:
    std::unique_ptr<TestHome> m_home;
};

void TestLabels::init()
{
    m_home = std::make_unique<TestHome>();
    // The fresh database gets the default reports, so PrintWindow can load the labels by name.
    ReportCatalogue(m_home->db()).addMissingDefaults();
    session().pubtitle = "库房管理";
}

void TestLabels::cleanup()
{
    // Clears the responder so that a lambda capturing a finished test's locals, as in
    // defaultLabelsScanBackFromThePrintWindow, is never called later.
    FileDialogs::setResponder({});
    m_home.reset();
}

void TestLabels::symbologyAndFallbacks_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("request");
    QTest::addColumn<int>("symbology");  // -1: nothing printed
    const int code128 = int(Barcode::Symbology::Code128), ean13 = int(Barcode::Symbology::Ean13),
              qr = int(Barcode::Symbology::Qr);
    // auto picks EAN-13 only for 13 digits with a correct check digit. A wrong check digit or 12
    // digits falls back to Code 128, even when ean13 is asked for. Chinese text falls back to QR,
    // even when code128 is asked for. An empty code gives an empty symbol.
    QTest::newRow("item code") << "WL0001" << "auto" << code128;
    QTest::newRow("valid EAN-13 chosen automatically") << "6901234567892" << "auto" << ean13;
    QTest::newRow("EAN-13 asked for") << "6901234567892" << "ean13" << ean13;
    QTest::newRow("wrong check digit") << "6901234567891" << "auto" << code128;
    QTest::newRow("wrong check digit asked as EAN-13") << "6901234567891" << "ean13" << code128;
    QTest::newRow("12 digits") << "690123456789" << "ean13" << code128;
    QTest::newRow("Chinese for Code 128") << "办公桌-01" << "code128" << qr;
    QTest::newRow("Chinese automatically") << "打印纸" << "auto" << qr;
    QTest::newRow("asset tag") << "2024010001" << "qr" << qr;
    QTest::newRow("empty") << "" << "auto" << -1;
    QTest::newRow("empty QR") << "" << "qr" << -1;
}

void TestLabels::symbologyAndFallbacks()
{
    QFETCH(QString, code);
    QFETCH(QString, request);
    QFETCH(int, symbology);
    const Barcode::Symbol symbol = Barcode::encode(code, request);
    if (symbology < 0) {
        QVERIFY(symbol.isEmpty());
        return;
    }
    QVERIFY(!symbol.isEmpty());
    QCOMPARE(int(symbol.symbology), symbology);
    QCOMPARE(symbol.text, code);
    QVERIFY(!symbol.bars.isEmpty());
    // Every bar must lie within the symbol's own size.
    for (const QRectF &bar : symbol.bars)
        QVERIFY(QRectF(QPointF(), symbol.size).contains(bar));
}

void TestLabels::printedCodesScanBack_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("read");  // what the scanner gives; empty: nothing on the label
    QTest::newRow("Code 128") << "WL0001-A" << "auto" << "CODE-128:WL0001-A";
    QTest::newRow("EAN-13") << "6901234567892" << "auto" << "EAN-13:6901234567892";
    QTest::newRow("bad EAN-13 as Code 128") << "6901234567891" << "ean13" << "CODE-128:6901234567891";
    QTest::newRow("asset tag QR") << "2024010001" << "qr" << "QR-Code:2024010001";
    QTest::newRow("Chinese asset tag QR") << "设备2024-001" << "qr" << "QR-Code:设备2024-001";
    QTest::newRow("Chinese for Code 128 as QR") << "办公桌-01" << "code128" << "QR-Code:办公桌-01";
    QTest::newRow("empty code") << "" << "auto" << "";
}

void TestLabels::printedCodesScanBack()
{
    REQUIRE_TOOL("pdftoppm");
    REQUIRE_TOOL("zbarimg");
    QFETCH(QString, code);
    QFETCH(QString, request);
    QFETCH(QString, read);
    // A single row in field "code", the field oneCodeLabel prints.
    RowSet rows(QStringList{"code"});
    rows.append({code});
    ReportData data;
    data.setDataSet("查询1", rows);
    const QString pdf = m_home->path() + "/code.pdf";
    QVERIFY(ReportRenderer(oneCodeLabel(request), data).writePdf(pdf));
    // An empty code prints no symbol, so the scanner reads nothing.
    QCOMPARE(scanned(pdf), read.isEmpty() ? QStringList() : QStringList{read});
}

void TestLabels::defaultLabelsScanBackFromThePrintWindow()
{
    REQUIRE_TOOL("pdftoppm");
    REQUIRE_TOOL("zbarimg");
    MessageLog log;
    // The expected reads are sorted as scanned returns them. The invalid EAN-13 "6901234567891"
    // prints as Code 128. The asset label prints the same code twice, as Code 128 and as QR.
    const QList<std::tuple<QString, RowSet, QStringList>> cases = {
        {"物料标签", itemLabelRows({"6901234567892", "WL0002", "6901234567891"}),
         {"CODE-128:6901234567891", "CODE-128:WL0002", "EAN-13:6901234567892"}},
        {"设备标签",
         [] {
             RowSet rows(QStringList{"zcbh", "zcmc", "zcgg", "sybmmc", "gjrq"});
             rows.append({"2024010001", "台式电脑", "联想M720", "办公室", QDate(2024, 1, 5)});
             return rows;
         }(),
         {"CODE-128:2024010001", "QR-Code:2024010001"}},
    };
    for (const auto &[name, rows, expected] : cases) {
        PrintWindow window(m_home->db());
        window.setReportName(name);
        QVERIFY(window.loadReport());
        QVERIFY(window.definition() && window.definition()->labels.enabled);
        window.data().setDataSet("查询1", rows);
        const QString pdf = m_home->path() + '/' + name + ".pdf";
        // The responder hands back the PDF path in place of a file dialog.
        FileDialogs::setResponder([&](FileDialogs::Kind, const QString &, const QString &) { return pdf; });
        // The export's confirmation is registered before exportPdf and checked as the last message
        // afterwards.
        log.expect("已导出到：" + pdf);
        window.exportPdf();
        QCOMPARE(log.texts().last(), "已导出到：" + pdf);
        QCOMPARE(scanned(pdf), expected);
    }
}

void TestLabels::sheetGrid()
{
    // The A4 sheet of 物料标签: 24 labels in 3 columns and 8 rows, inside the margins, none overlapping.
    const ReportDefinition d = defaultDefinition("物料标签");
    QVERIFY(d.labels.enabled && !d.labels.roll);
    QCOMPARE(d.pageSize, QString("A4"));
    const QList<QRectF> rects = d.labels.labelRects(QPointF(d.marginLeft, d.marginTop));
    QCOMPARE(rects.size(), 24);
    QCOMPARE(d.labels.perPage(), 24);
    // A4 is 210 × 297 mm; inside is the page less the definition's margins.
    const QRectF inside(QPointF(d.marginLeft, d.marginTop), QPointF(210 - d.marginRight, 297 - d.marginBottom));
    QSet<double> lefts, tops;
    for (int i = 0; i < rects.size(); ++i) {
        // A 0.01 mm tolerance absorbs floating-point rounding at the margin edges.
        QVERIFY2(inside.adjusted(-0.01, -0.01, 0.01, 0.01).contains(rects[i]), qPrintable(QString::number(i)));
        QCOMPARE(rects[i].size(), QSizeF(d.labels.width, d.labels.height));
        for (int j = 0; j < i; ++j) {  // touching is fine (no vertical gap), overlapping is not
            const QRectF both = rects[i].intersected(rects[j]);
            QVERIFY2(both.width() < 0.001 || both.height() < 0.001, qPrintable(QString("%1 and %2").arg(i).arg(j)));
        }
        // Positions are rounded to 0.01 mm before going into the sets, so float noise cannot
        // create extra columns or rows; 3 lefts × 8 tops = 24 labels.
        lefts << std::round(rects[i].left() * 100) / 100;
        tops << std::round(rects[i].top() * 100) / 100;
    }
    QCOMPARE(lefts.size(), 3);
    QCOMPARE(tops.size(), 8);
    // Across first, then down.
    QCOMPARE(rects[1].top(), rects[0].top());
    QVERIFY(rects[1].left() > rects[0].left());
    QVERIFY(rects[3].top() > rects[0].top());
    QCOMPARE(rects[3].left(), rects[0].left());

    // The roll: one label on a page of exactly its size.
    const ReportDefinition roll = defaultDefinition("设备标签");
    QVERIFY(roll.labels.roll);
    // The roll's single label starts at the page origin, and the page layout has exactly 50 × 30
    // mm with no margins.
    QCOMPARE(roll.labels.labelRects(QPointF(roll.marginLeft, roll.marginTop)), QList<QRectF>{QRectF(0, 0, 50, 30)});
    ReportData data;
    const QPageLayout page = ReportRenderer(roll, data).pageLayout();
    QCOMPARE(page.fullRect(QPageLayout::Millimeter).size(), QSizeF(50, 30));
    QCOMPARE(page.margins(QPageLayout::Millimeter), QMarginsF());
}

void TestLabels::sheetPages_data()
{
    QTest::addColumn<QString>("report");
    QTest::addColumn<int>("labels");
    QTest::addColumn<int>("pages");
    QTest::newRow("24 on one A4 sheet") << "物料标签" << 24 << 1;
    QTest::newRow("25 on two sheets") << "物料标签" << 25 << 2;
    // pageCount(0) is 1, so an empty data set still renders one blank sheet.
    QTest::newRow("no rows: one empty sheet") << "物料标签" << 0 << 1;
    QTest::newRow("roll: one label a page") << "设备标签" << 3 << 3;
}

void TestLabels::sheetPages()
{
    QFETCH(QString, report);
    QFETCH(int, labels);
    QFETCH(int, pages);
    const ReportDefinition d = defaultDefinition(report);
    QCOMPARE(d.labels.pageCount(labels), pages);
    // The columns cover both the item fields and the asset fields, so the same rows serve either
    // report.
    RowSet rows(QStringList{"bgypbh", "bgypmc", "txm", "zcbh", "zcmc"});
    for (int i = 0; i < labels; ++i)
        rows.append({QString("WL%1").arg(i), "打印纸", QString("WL%1").arg(i), QString("2024%1").arg(i), "电脑"});
    ReportData data;
    data.setDataSet("查询1", rows);
    const QString pdf = m_home->path() + "/pages.pdf";
    QVERIFY(ReportRenderer(d, data).writePdf(pdf));
    REQUIRE_TOOL("pdfinfo");
    QCOMPARE(pdfPages(pdf), pages);
}

void TestLabels::labelDefinitionsRoundTrip()
{
    for (const QString &name : {"物料标签", "设备标签"}) {
        const ReportDefinition d = defaultDefinition(name);
        QVERIFY(d.problem().isEmpty());
        QVERIFY(!d.isEmpty());
        const QByteArray json = d.toJson();
        const ReportDefinition back = ReportDefinition::fromJson(json);
        // Writing, reading and writing again must give the same bytes.
        QCOMPARE(back.toJson(), json);
        QCOMPARE(back.labels.elements.size(), d.labels.elements.size());
        QCOMPARE(back.labels.roll, d.labels.roll);
    }
    // A definition of a list carries no label sheet, and its text is as it always was.
    const QByteArray list = defaultDefinition("物料库存表").toJson();
    // A list definition's JSON has no "labels" key at all, so definitions stored without labels
    // read the same.
    QVERIFY(!QJsonDocument::fromJson(list).object().contains("labels"));
    QVERIFY(!ReportDefinition::fromJson(list).labels.enabled);
}

void TestLabels::labelLimits_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("label width zero") << "width" << QJsonValue(0) << false;
    QTest::newRow("label width huge") << "width" << QJsonValue(1e308) << false;
    QTest::newRow("label width as text") << "width" << QJsonValue("wide") << false;
    QTest::newRow("no columns") << "columns" << QJsonValue(0) << false;
    QTest::newRow("21 columns") << "columns" << QJsonValue(21) << false;
    QTest::newRow("fractional rows") << "rows" << QJsonValue(2.5) << false;
    QTest::newRow("9 rows do not fit A4") << "rows" << QJsonValue(9) << false;
    // The box is x, y, width, height. The accepted filling box shows a 63.5 × 33.9 mm label.
    // Leaving out gaps and margins, 4 × 63.5 = 254 mm is more than A4's 210, 9 × 33.9 = 305.1 mm
    // is more than 297, and 7 rows take 237.3. The box at x 50 with width 20 ends at 70, past
    // 63.5.
    QTest::newRow("4 columns do not fit A4") << "columns" << QJsonValue(4) << false;
    QTest::newRow("7 rows fit") << "rows" << QJsonValue(7) << true;
    QTest::newRow("negative gap") << "gaps" << QJsonValue(QJsonArray{-1, 0}) << false;
    QTest::newRow("element beyond the label") << "elements.0.box" << QJsonValue(QJsonArray{50, 1, 20, 5}) << false;
    QTest::newRow("element of no size") << "elements.0.box" << QJsonValue(QJsonArray{1, 1, 0, 5}) << false;
    QTest::newRow("element box as text") << "elements.0.box" << QJsonValue(QJsonArray{1, "x", 20, 5}) << false;
    QTest::newRow("element filling the label") << "elements.0.box" << QJsonValue(QJsonArray{0, 0, 63.5, 33.9}) << true;
    QTest::newRow("unknown symbology") << "elements.1.symbology" << QJsonValue("pdf417") << false;
    QTest::newRow("unknown kind") << "elements.0.kind" << QJsonValue("picture") << false;
    QTest::newRow("font size zero") << "elements.0.size" << QJsonValue(0) << false;
    QTest::newRow("QR") << "elements.1.symbology" << QJsonValue("qr") << true;
}

void TestLabels::labelLimits()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QFETCH(bool, accepted);
    QJsonObject root = QJsonDocument::fromJson(defaultDefinition("物料标签").toJson()).object();
    QJsonObject labels = root.value("labels").toObject();
    const QStringList path = key.split('.');
    // A single key goes straight into labels. "elements.N.key" sets key on element N.
    if (path.size() == 1) {
        labels.insert(key, value);
    } else {
        QJsonArray elements = labels.value("elements").toArray();
        QJsonObject e = elements[path[1].toInt()].toObject();
        e.insert(path[2], value);
        elements[path[1].toInt()] = e;
        labels.insert("elements", elements);
    }
    root.insert("labels", labels);
    const QByteArray json = QJsonDocument(root).toJson();
    if (!accepted) {
        // A rejected definition throws std::runtime_error from fromJson.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, ReportDefinition::fromJson(json));
        return;
    }
    const ReportDefinition d = ReportDefinition::fromJson(json);
    ReportData data;
    data.setDataSet("查询1", itemLabelRows({"WL0001"}));
    // An accepted definition must also render.
    QVERIFY(ReportRenderer(d, data).writePdf(m_home->path() + "/sane.pdf"));
}

void TestLabels::labelValuesOfTheWrongType_data()
{
    // path: where in the definition of 物料标签 the value goes; an undefined value leaves the key out.
    // named: what the reason must mention so the user finds the value; empty: accepted.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("named");
    const QJsonValue absent(QJsonValue::Undefined);
    const QList<std::tuple<const char *, QString, QJsonValue, QString>> rows = {
        {"sheet as text", "labels", "x", "labels"},
        {"sheet null", "labels", QJsonValue(), "labels"},
        {"sheet as a list", "labels", QJsonArray(), "labels"},
        {"roll as text", "labels.roll", "yes", "roll"},
        {"gaps as text", "labels.gaps", "2.5", "gaps"},
        {"one gap", "labels.gaps", QJsonArray{2.5}, "标签间距"},
        {"elements as text", "labels.elements", "none", "elements"},
        {"element as a number", "labels.elements.0", 5, "elements"},
        {"kind as a number", "labels.elements.0.kind", 5, "kind"},
        {"text as a number", "labels.elements.0.text", 7, "text"},
        {"symbology null", "labels.elements.1.symbology", QJsonValue(), "symbology"},
        {"box of three", "labels.elements.0.box", QJsonArray{1, 1, 20}, "位置和大小"},
        {"bold as a number", "labels.elements.0.bold", 1, "bold"},
        {"caption as text", "labels.elements.1.caption", "no", "caption"},
        {"align as a list", "labels.elements.0.align", QJsonArray{"left"}, "align"},
        {"left out: roll", "labels.roll", absent, ""},
        {"left out: gaps", "labels.gaps", absent, ""},
        {"left out: caption", "labels.elements.1.caption", absent, ""},
    };
    for (const auto &[name, path, value, named] : rows)
        QTest::newRow(name) << path << value << named;
}

void TestLabels::labelValuesOfTheWrongType()
{
    QFETCH(QString, path);
    QFETCH(QJsonValue, value);
    QFETCH(QString, named);
    const ReportDefinition original = defaultDefinition("物料标签");
    const QStringList keys = path.split('.');
    // Walks the path recursively: arrays are indexed by number and objects by key. At the last
    // key, an undefined value removes the key and any other value replaces it. For example,
    // "labels.elements.1.caption" goes through root, labels and elements[1], then sets or drops
    // caption.
    std::function<QJsonValue(const QJsonValue &, int)> replace = [&](const QJsonValue &node, int i) -> QJsonValue {
        if (node.isArray()) {
            QJsonArray a = node.toArray();
            a[keys[i].toInt()] = i + 1 == keys.size() ? value : replace(a[keys[i].toInt()], i + 1);
            return a;
        }
        QJsonObject o = node.toObject();
        if (i + 1 < keys.size())
            o[keys[i]] = replace(o.value(keys[i]), i + 1);
        else if (value.isUndefined())
            o.remove(keys[i]);
        else
            o[keys[i]] = value;
        return o;
    };
    const QByteArray json =
        QJsonDocument(replace(QJsonDocument::fromJson(original.toJson()).object(), 0).toObject()).toJson();
    if (named.isEmpty()) {  // the defaults of 物料标签 are the values left out
        // Every left-out key defaults to the value 物料标签 itself uses, so the JSON comes out
        // identical.
        QCOMPARE(ReportDefinition::fromJson(json).toJson(), original.toJson());
        return;
    }
    try {
        ReportDefinition::fromJson(json);
        QFAIL("accepted");
    } catch (const std::runtime_error &e) {
        const QString reason = QString::fromUtf8(e.what());
        // The reason must contain the key, or the Chinese caption for it, so the user can find the
        // value.
        QVERIFY2(reason.contains(named), qPrintable(reason));
    }
}

void TestLabels::longNamesShrinkIntoTheirBox()
{
    REQUIRE_TOOL("pdftotext");
    REQUIRE_TOOL("pdftoppm");
    REQUIRE_TOOL("zbarimg");
    const QString name = "超长名称多功能办公桌面收纳整理盒子带抽屉加厚透明";
    RowSet rows(QStringList{"bgypbh", "bgypmc", "bgypgg", "jldwmc", "txm"});
    rows.append({"WL0001", name, "亚克力材质大号", "个", "WL0001"});
    ReportData data;
    data.setDataSet("查询1", rows);
    const QString pdf = m_home->path() + "/long.pdf";
    QVERIFY(ReportRenderer(defaultDefinition("物料标签"), data).writePdf(pdf));
    QProcess text;
    text.start("pdftotext", {pdf, "-"});
    QVERIFY(text.waitForFinished(30000));
    // The whole name is printed (smaller, on two lines), and the bars below it still scan.
    const QString printed = QString::fromUtf8(text.readAllStandardOutput()).remove(QRegularExpression("\\s"));
    QVERIFY2(printed.contains(name), qPrintable(printed));
    QCOMPARE(scanned(pdf), QStringList({"CODE-128:WL0001"}));
}

void TestLabels::catalogueGetsLabelDefinitions()
{
    Database &db = m_home->db();
    ReportCatalogue cat(db);
    for (const QString &name : {"物料标签", "设备标签"}) {
        const auto stored = cat.definition(name);
        QVERIFY2(stored && ReportDefinition::fromJson(*stored).labels.enabled, qPrintable(name));
    }

    // A store made before the labels: they join it once, and an entry the user edited keeps the
    // user's definition.
    db.exec("delete from report where bbm in (:a, :b)", {{"a", "物料标签"}, {"b", "设备标签"}});
    db.exec("delete from report_offered where name in (:a, :b)", {{"a", "物料标签"}, {"b", "设备标签"}});
    // The first listed report gets a user edit, which addMissingDefaults must leave alone.
    const qint64 edited = cat.list().first().id;
    ReportDefinition mine = defaultDefinition("物料出库单");
    mine.title[0][0].text = "[单位名称]领料单";
    cat.setDefinition(edited, mine.toJson());
    const int before = int(cat.list().size());
    // Exactly the two labels are added, and the edited entry keeps its definition byte for byte.
    QCOMPARE(cat.addMissingDefaults(), 2);
    QCOMPARE(int(cat.list().size()), before + 2);
    QVERIFY(cat.definition("物料标签") && cat.definition("设备标签"));
    QCOMPARE(cat.definition(edited), mine.toJson());
    QCOMPARE(cat.addMissingDefaults(), 0);  // nothing more the second time
    QCOMPARE(int(cat.list().size()), before + 2);

    // Once offered, a label the user deleted (or renamed) does not come back.
    db.exec("delete from report where bbm = :a", {{"a", "物料标签"}});
    QCOMPARE(cat.addMissingDefaults(), 0);
    QVERIFY(!cat.definition("物料标签"));
    QCOMPARE(int(cat.list().size()), before + 1);
}

void TestLabels::designerEditsLabels()
{
    MessageLog log;
    const ReportDefinition original = defaultDefinition("物料标签");
    ReportDesigner designer(original, ReportData());
    QCOMPARE(designer.definition().toJson(), original.toJson());
    QTableWidget *elements = designer.table("labelElements");
    QCOMPARE(elements->rowCount(), original.labels.elements.size());
    if (const QString keep = qEnvironmentVariable("KARVEL_KEEP_PDF"); !keep.isEmpty()) {  // to look at
        designer.show();
        // Tab 6 is the one shown for the screenshot.
        designer.findChild<QTabWidget *>()->setCurrentIndex(6);
        designer.refreshPreview();
        QTest::qWait(200);
        designer.grab().save(keep + "/designer.png");
    }

    // A fourth column does not fit on A4: named, and the designer stays open.
    child<QSpinBox>(&designer, "LabelColumns")->setValue(4);
    // The result is set to Rejected before accept, so a Rejected result afterwards shows that
    // accept refused and did not close.
    designer.setResult(QDialog::Rejected);
    log.expect(QRegularExpression("标签排不下"));
    designer.accept();
    QCOMPARE(designer.result(), int(QDialog::Rejected));
    QVERIFY2(log.texts().last().contains("标签排不下"), qPrintable(log.texts().join('|')));
    child<QSpinBox>(&designer, "LabelColumns")->setValue(3);

    // An element past the label's edge is named too; a fitting one is kept.
    elements->item(0, 5)->setText("80");
    log.expect(QRegularExpression("标签项目第 1 项"));
    designer.accept();
    QVERIFY(log.texts().last().contains("标签项目第 1 项"));
    elements->item(0, 5)->setText("40");
    QCOMPARE(designer.definition().labels.elements[0].width, 40.0);
    designer.accept();
    QCOMPARE(designer.result(), int(QDialog::Accepted));
    // Exactly two message boxes: the column refusal and the element refusal.
    QCOMPARE(log.boxes.size(), 2);

    // A list becomes a label sheet by one tick, and the preview has sample rows for its fields.
    ReportDesigner list(defaultDefinition("物料库存表"), ReportData());
    QVERIFY(!list.definition().labels.enabled);
    child<QCheckBox>(&list, "LabelSheet")->setChecked(true);
    QVERIFY(list.definition().labels.enabled);
    // sampleRows gives preview rows with a column for each field the label prints.
    const RowSet samples = sampleRows(original);
    for (const QString &field : {"bgypmc", "bgypgg", "txm", "bgypbh", "jldwmc"})
        QVERIFY2(samples.columnIndex(field) >= 0, qPrintable(field));
}

void TestLabels::blankLabelsSayWhy()
{
    MessageLog log;
    // The designer names what keeps the preview blank as soon as it is previewed, and the note goes
    // once the sheet fits again.
    ReportDesigner designer(defaultDefinition("物料标签"), ReportData());
    auto *why = child<QLabel>(&designer, "PreviewProblem");
    QVERIFY(why->isHidden());
    // Twenty columns cannot fit, so the preview's note names the problem. Going back to 3 columns
    // hides it, with no message box in either case.
    child<QSpinBox>(&designer, "LabelColumns")->setValue(20);
    designer.refreshPreview();
    QVERIFY2(why->text().startsWith("标签排不下"), qPrintable(why->text()));
    QVERIFY(!why->isHidden());
    if (const QString keep = qEnvironmentVariable("KARVEL_KEEP_PDF"); !keep.isEmpty()) {  // to look at
        designer.show();
        designer.findChild<QTabWidget *>()->setCurrentIndex(6);
        QTest::qWait(200);
        designer.grab().save(keep + "/designer-blank.png");
    }
    child<QSpinBox>(&designer, "LabelColumns")->setValue(3);
    designer.refreshPreview();
    QVERIFY(why->isHidden());
    QVERIFY(log.boxes.isEmpty());

    // The print window says why before any preview or file dialog.
    ReportDefinition empty = defaultDefinition("物料标签");
    // A label definition with no elements is stored as 空标签.
    empty.labels.elements.clear();
    {
        ReportCatalogue(m_home->db()).add("空标签", QString(), empty.toJson());
    }
    const QString blank = "标签上还没有项目：请在报表编辑器的“标签”页增加文字或条码。";
    // The same explanation is expected twice, once from preview and once from exportPdf.
    log.expect(blank).expect(blank);
    PrintWindow window(m_home->db());
    window.setReportName("空标签");
    QVERIFY(window.loadReport());
    {
        // Closes any print preview that opens. answered() == 0 shows that none was opened.
        const ModalAnswer closer([](QWidget *modal) {  // a preview wrongly opened is closed again, not waited on
            auto *dialog = qobject_cast<QPrintPreviewDialog *>(modal);
            if (dialog)
                dialog->reject();
            return dialog != nullptr;
        });
        window.preview();
        QCOMPARE(closer.answered(), 0);
    }
    bool asked = false;
    // Records whether export asks for a file; the blank label must be refused before that.
    FileDialogs::setResponder([&](FileDialogs::Kind, const QString &, const QString &) {
        asked = true;
        return QString();
    });
    window.exportPdf();
    QVERIFY(!asked);
    QCOMPARE(log.texts(), QStringList(2, blank));
    QVERIFY(log.texts().first().contains("标签上还没有项目"));
}

QTEST_MAIN(TestLabels)
#include "test_labels.moc"
