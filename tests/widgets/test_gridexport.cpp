// Export from a grid to .xlsx, read back by an independent reader (openpyxl), and copying rows.
#include "testsupport.h"
#include "sheetreader.h"
#include "tooling.h"
#include "core/appsettings.h"
#include "widgets/datagrid.h"
#include "widgets/filedialogs.h"
#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QDate>
#include <QProcess>
#include <QProgressDialog>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>
#include <cmath>
#include <optional>

namespace {
using SheetReader::readBack;
using SheetReader::Sheet;

RowSet materials()
{
    RowSet rows(QStringList{"bh", "mc", "dj", "rq", "bz"});
    rows.append({"0001", "螺丝刀（十字）", 12.5, "2024-03-05", "常用"});
    rows.append({"0002", "打印纸", 7.0, "2024-11-20", QVariant()});
    rows.append({"0010", "胶水", 0.25, QVariant(), "备注\t含制表符"});
    return rows;
}

void fill(DataGrid &grid)
{
    grid.setColumns({{"编码", "bh"}, {"名称", "mc"}, {"单价", "dj"}, {"日期", "rq"}, {"备注", "bz"}});
    grid.setRows(materials());
    grid.setFooter("mc", DataGrid::Footer::Text, "合计");
    grid.setFooter("dj", DataGrid::Footer::Sum);
}
}

class TestGridExport : public QObject {
    Q_OBJECT
private slots:
    // A dialog answered remembers its folder in the program home: a home of the suite's own.
    void initTestCase() { AppSettings::setCurrent(m_home.path()); }
    void cleanup() { FileDialogs::setResponder({}); }
    void menuExportWritesASheetOthersCanRead();
    void exportReplacesAnOldFileAndLeavesNoPart();
    void failedWriteTellsAndKeepsNothing();
    void cancelledExportKeepsTheOldFile_data();
    void cancelledExportKeepsTheOldFile();
    void dateColumnsOnlyWhenAllDates_data();
    void dateColumnsOnlyWhenAllDates();
    void copyPutsTitlesAndCurrentRowOnClipboard();
    void ctrlCCopiesAsCopyDoes();
    void awkwardValuesDoNotSpoilTheFile();
    void manyRowsComeBackCellForCell();

private:
    QTemporaryDir m_home;
};

void TestGridExport::menuExportWritesASheetOthersCanRead()
{
    REQUIRE_TOOL("openpyxl");
    QTemporaryDir dir;
    // The file is named after the list's own window, not the main window around it.
    QWidget mainWindow;
    mainWindow.setWindowTitle("库房管理");
    QWidget form(&mainWindow);
    form.setWindowTitle("材料清单");
    DataGrid grid(&form);
    fill(grid);
    const QString path = dir.filePath("材料.xlsx");
    QString caption;
    FileDialogs::setResponder([&](FileDialogs::Kind kind, const QString &c, const QString &proposed) {
        caption = c;
        return kind == FileDialogs::Kind::Save && proposed.endsWith("材料清单.xlsx") ? path : QString();
    });
    MessageLog log;
    log.expect(QString("已导出到：%1").arg(path));
    auto *action = grid.findChild<QAction *>("exportExcel");
    QVERIFY(action);
    QCOMPARE(action->text(), QString("导出Excel…"));
    action->trigger();
    QCOMPARE(log.texts(), QStringList{QString("已导出到：%1").arg(path)});

    const std::optional<Sheet> sheet = readBack(path);
    QVERIFY(sheet);
    QCOMPARE(sheet->rows.size(), 5);  // titles, three rows, footer
    QCOMPARE(sheet->cell(0, 1)["v"].toString(), QString("名称"));
    QCOMPARE(sheet->cell(1, 0)["v"].toString(), QString("0001"));  // a code stays text, zeros kept
    QCOMPARE(sheet->cell(1, 0)["t"].toString(), QString("str"));
    QCOMPARE(sheet->cell(1, 1)["v"].toString(), QString("螺丝刀（十字）"));
    QCOMPARE(sheet->cell(1, 2)["t"].toString(), QString("float"));
    QCOMPARE(sheet->cell(1, 2)["v"].toString(), QString("12.5"));
    QCOMPARE(sheet->cell(2, 3)["t"].toString(), QString("datetime"));
    QCOMPARE(sheet->cell(2, 3)["v"].toString(), QString("2024-11-20 00:00:00"));
    QCOMPARE(sheet->cell(3, 3)["t"].toString(), QString("NoneType"));
    QCOMPARE(sheet->cell(4, 1)["v"].toString(), QString("合计"));
    QCOMPARE(sheet->cell(4, 2)["t"].toString(), QString("float"));
    QCOMPARE(sheet->cell(4, 2)["v"].toString().toDouble(), 19.75);
    // Wide enough for seven Chinese characters, which take two widths each.
    QVERIFY2(sheet->widths.at(1).toDouble() >= 14, qPrintable(QString::number(sheet->widths.at(1).toDouble())));
}

void TestGridExport::exportReplacesAnOldFileAndLeavesNoPart()
{
    REQUIRE_TOOL("openpyxl");
    QTemporaryDir dir;
    const QString path = dir.filePath("list.xlsx");
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older export");
    }
    DataGrid grid;
    fill(grid);
    QCOMPARE(XlsxExport::write(path, grid.exportTable()), QString());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"list.xlsx"});
    QVERIFY(QFileInfo(path).permission(QFile::ReadOther));  // not left private like a temporary file
    const std::optional<Sheet> sheet = readBack(path);
    QVERIFY(sheet);
    QCOMPARE(sheet->cell(3, 1)["v"].toString(), QString("胶水"));
}

void TestGridExport::failedWriteTellsAndKeepsNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("no-such-folder/list.xlsx");
    DataGrid grid;
    fill(grid);
    FileDialogs::setResponder([&](FileDialogs::Kind, const QString &, const QString &) { return path; });
    MessageLog log;
    // The export's progress dialog stays gone while the message is up (its show timer once went
    // off under the message and put it back over it, dead).
    bool progressShown = false;
    log.whileShown = [&](const Messages::Box &) {
        QTest::qWait(700);
        for (const QProgressDialog *d : grid.findChildren<QProgressDialog *>())
            progressShown = progressShown || d->isVisible();
    };
    log.expect(QRegularExpression("^无法写入文件"));
    grid.exportExcel();
    QCOMPARE(log.boxes.size(), 1);
    QVERIFY2(log.texts().first().startsWith("无法写入文件"), qPrintable(log.texts().first()));
    QVERIFY(!progressShown);
    QVERIFY(!QFile::exists(path));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{});

    // A folder no file can be made in: said in words the user can act on, without the name of
    // the file being built or the system's English.
    FileDialogs::setResponder([](FileDialogs::Kind, const QString &, const QString &) { return QString("/proc/list.xlsx"); });
    log.expect(QString("无法写入文件“/proc/list.xlsx”：无法在这个文件夹中建立文件，请选择另一个文件夹。"));
    grid.exportExcel();
    QCOMPARE(log.boxes.size(), 2);
    QVERIFY(!progressShown);

    // Cancelling the file dialog writes nothing and says nothing.
    FileDialogs::setResponder([](FileDialogs::Kind, const QString &, const QString &) { return QString(); });
    grid.exportExcel();
    QCOMPARE(log.boxes.size(), 2);
}

void TestGridExport::cancelledExportKeepsTheOldFile_data()
{
    QTest::addColumn<bool>("oldFile");
    QTest::addColumn<int>("stopAt");  // the progress report that answers 取消: -1 the last one
    QTest::newRow("at the start, over an old file") << true << 0;
    QTest::newRow("half way, over an old file") << true << 2;
    QTest::newRow("with every row written, over an old file") << true << -1;
    QTest::newRow("half way, no file before") << false << 2;
}

// Whenever 取消 is answered, the export leaves no file of its own (nor a part of one, nor an open
// temporary file of its rows) and an old file of that name exactly as it was.
void TestGridExport::cancelledExportKeepsTheOldFile()
{
    QFETCH(bool, oldFile);
    QFETCH(int, stopAt);
    QTemporaryDir dir;
    const QString path = dir.filePath("list.xlsx");
    const QByteArray old = "an older export";
    if (oldFile) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    RowSet rows(QStringList{"bh", "sl"});
    for (int r = 0; r < 5000; ++r)
        rows.append({QString::number(r), r * 1.5});
    DataGrid grid;
    grid.setColumns({{"编号", "bh"}, {"数量", "sl"}});
    grid.setRows(rows);
    const auto openFiles = [] { return QDir("/proc/self/fd").entryList(QDir::Files | QDir::System).size(); };
    const qsizetype openBefore = openFiles();
    int reports = 0;
    bool lastSeen = false;
    const XlsxExport::Result result = grid.exportTo(path, [&](int done, int total) {
        lastSeen = done == total;
        return stopAt < 0 ? !lastSeen : reports++ != stopAt;
    });
    QCOMPARE(int(result.status), int(XlsxExport::Result::Status::Cancelled));
    QVERIFY(stopAt >= 0 || lastSeen);
    QCOMPARE(openFiles(), openBefore);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), oldFile ? QStringList{"list.xlsx"} : QStringList{});
    if (oldFile) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), old);
    }
}

void TestGridExport::dateColumnsOnlyWhenAllDates_data()
{
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<int>("expectedType");
    QTest::newRow("all dates, one empty") << QVariantList{"2024-01-31", QVariant(), "2023-12-01"} << int(QMetaType::QDate);
    QTest::newRow("one not a date") << QVariantList{"2024-01-31", "待定", "2023-12-01"} << int(QMetaType::QString);
    QTest::newRow("an impossible date") << QVariantList{"2024-02-30", "2024-01-31", "2023-12-01"} << int(QMetaType::QString);
    QTest::newRow("a letter among the digits") << QVariantList{"2024-01-31", "2024-1O-01"} << int(QMetaType::QString);
    QTest::newRow("a date and a time") << QVariantList{"2024-01-31 08:00", "2024-01-31"} << int(QMetaType::QString);
    QTest::newRow("all empty") << QVariantList{QVariant(), "", QVariant()} << int(QMetaType::QString);
}

void TestGridExport::dateColumnsOnlyWhenAllDates()
{
    QFETCH(QVariantList, values);
    QFETCH(int, expectedType);
    RowSet rows(QStringList{"rq"});
    for (const QVariant &v : values)
        rows.append({v});
    DataGrid grid;
    grid.setColumns({{"日期", "rq"}});
    grid.setRows(rows);
    const XlsxExport::Table table = grid.exportTable();
    QCOMPARE(table.rows.size(), values.size());
    QVERIFY(table.footer.isEmpty());
    QCOMPARE(table.rows[0][0].typeId(), expectedType);
    if (expectedType == QMetaType::QDate)
        QCOMPARE(table.rows[0][0].toDate(), QDate(2024, 1, 31));
}

// A very long note, a value that is not a number, and a code column shown through words: the file
// is still written, and shows what the grid shows.
void TestGridExport::awkwardValuesDoNotSpoilTheFile()
{
    REQUIRE_TOOL("openpyxl");
    QTemporaryDir dir;
    const QString path = dir.filePath("awkward.xlsx");
    RowSet rows(QStringList{"zt", "je", "bz"});
    rows.append({9, std::nan(""), QString(40000, QChar(0x5907))});
    rows.append({0, 1.5, "短"});
    DataGrid grid;
    grid.setColumns({{"状态", "zt", [](const QVariant &v) { return v.toInt() == 9 ? QString("无效") : QString("有效"); }},
                     {"金额", "je"}, {"备注", "bz"}});
    grid.setRows(rows);
    QCOMPARE(XlsxExport::write(path, grid.exportTable()), QString());
    const std::optional<Sheet> sheet = readBack(path);
    QVERIFY(sheet);
    QCOMPARE(sheet->cell(1, 0)["v"].toString(), QString("无效"));
    QCOMPARE(sheet->cell(1, 1)["v"].toString(), QString());
    QCOMPARE(sheet->cell(1, 2)["v"].toString().size(), 32767);
    QCOMPARE(sheet->cell(2, 1)["t"].toString(), QString("float"));

    // A null of another kind than number, text or date (a boolean the server left empty) stays empty.
    const QString nulls = dir.filePath("nulls.xlsx");
    const XlsxExport::Table table{{"已审核"}, {{QVariant(QMetaType::fromType<bool>())}, {true}}, {}};
    QCOMPARE(XlsxExport::write(nulls, table), QString());
    const std::optional<Sheet> back = readBack(nulls);
    QVERIFY(back);
    QCOMPARE(back->cell(1, 0)["t"].toString(), QString("NoneType"));
    QCOMPARE(back->cell(2, 0)["v"].toString(), QString("true"));
}

// Rows go to the file in blocks: 600 rows (whole blocks and a part; long notes end a block early)
// of texts of every length, empty cells, numbers and dates come back each in its place, with the
// footer after the last.
void TestGridExport::manyRowsComeBackCellForCell()
{
    REQUIRE_TOOL("openpyxl");
    QTemporaryDir dir;
    const QString path = dir.filePath("many.xlsx");
    RowSet rows(QStringList{"bh", "mc", "sl", "rq", "bz"});
    const int count = 600;
    for (int r = 0; r < count; ++r)
        rows.append({QString("%1").arg(r, 4, 10, QChar('0')), r % 9 == 0 ? QVariant() : QVariant(QString(r % 40 + 1, QChar(0x4E00 + r))),
                     r % 7 == 0 ? QVariant() : QVariant(r + 0.25), QDate(2024, 1, 1).addDays(r).toString(Qt::ISODate),
                     r >= 300 && r % 3 == 0 ? QString(30000, QChar(0x5000 + r)) : QString()});
    DataGrid grid;
    grid.setColumns({{"编码", "bh"}, {"名称", "mc"}, {"数量", "sl"}, {"日期", "rq"}, {"备注", "bz"}});
    grid.setRows(rows);
    grid.setFooter("bh", DataGrid::Footer::Count);
    QVERIFY(grid.exportTo(path).written());
    const std::optional<Sheet> sheet = readBack(path);
    QVERIFY(sheet);
    QCOMPARE(sheet->rows.size(), count + 2);
    for (int r = 0; r < count; ++r) {
        const int row = r + 1;
        QCOMPARE(sheet->cell(row, 0)["v"].toString(), rows.at(r, 0).toString());
        QCOMPARE(sheet->cell(row, 1)["v"].toString(), rows.at(r, 1).toString());
        if (rows.at(r, 2).isNull())
            QCOMPARE(sheet->cell(row, 2)["t"].toString(), QString("NoneType"));
        else
            QCOMPARE(sheet->cell(row, 2)["v"].toString().toDouble(), r + 0.25);
        QCOMPARE(sheet->cell(row, 3)["v"].toString(), rows.at(r, 3).toString() + " 00:00:00");
        QCOMPARE(sheet->cell(row, 4)["v"].toString(), rows.at(r, 4).toString());
    }
    QCOMPARE(sheet->cell(count + 1, 0)["v"].toString().toDouble(), double(count));
}

void TestGridExport::copyPutsTitlesAndCurrentRowOnClipboard()
{
    DataGrid grid;
    fill(grid);
    grid.view()->setColumnHidden(4, true);  // hidden columns are not copied
    grid.setCurrentRow(2);
    auto *action = grid.findChild<QAction *>("copyRows");
    QVERIFY(action);
    QCOMPARE(action->text(), QString("复制"));
    action->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("编码\t名称\t单价\t日期\n0010\t胶水\t0.25\t\n"));

    grid.view()->setColumnHidden(4, false);  // a tab inside a cell would split it when pasted
    grid.setCurrentRow(2);
    QCOMPARE(grid.selectedRowsText().split('\n').value(1), QString("0010\t胶水\t0.25\t\t备注 含制表符"));
}

// Ctrl+C in the grid puts the selected rows with their titles on the clipboard, as "复制" does;
// a cell being typed into copies its own text.
void TestGridExport::ctrlCCopiesAsCopyDoes()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *grid = new DataGrid;
    layout->addWidget(grid);
    fill(*grid);
    grid->setEditable("bz", {});
    grid->setSeveralRowsSelectable(true);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    grid->setCurrentRow(0);
    grid->view()->selectionModel()->select(grid->model()->index(2, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    grid->view()->setFocus();
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(grid->view(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), grid->selectedRowsText());
    QCOMPARE(QGuiApplication::clipboard()->text().split('\n').mid(0, 3),
             QStringList({"编码\t名称\t单价\t日期\t备注", "0001\t螺丝刀（十字）\t12.5\t2024-03-05\t常用",
                          "0010\t胶水\t0.25\t\t备注 含制表符"}));

    grid->view()->edit(grid->model()->index(0, 4));
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("常用"));
}

QTEST_MAIN(TestGridExport)
#include "test_gridexport.moc"
