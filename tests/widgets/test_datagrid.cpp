/*
 * Tests DataGrid, its row model and the label printing built on it, using fixed RowSets and an
 * in-memory SQLite connection that hands rows over the way a database driver does. Most slots set
 * columns and rows on a grid, then drive it through header clicks, model setData, mouse clicks or
 * keys, and check order, footers, colours and selection through the grid's accessors. Message
 * boxes are caught by MessageLog with the texts and answers each test expects. Printing goes to a
 * PrintRecorder installed as the PrintService instance and released afterwards. The copies
 * question is answered by a responder set on LabelPrint, or by ModalAnswer for the real dialog.
 */
#include "testsupport.h"
#include "waiting.h"
#include "core/decimals.h"
#include "widgets/datagrid.h"
#include "widgets/labelprint.h"
#include "widgets/messages.h"
#include "widgets/printservice.h"
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// Three rows not in code order (B2, A1, C3), so a sort by code visibly changes row 0. Quantities
// are 2, 10 and 1, and the amounts add up to 3.5 + 255 + 4.25 = 262.75, the numbers the sort and
// footer checks expect.
RowSet lines()
{
    RowSet rows(QStringList{"bgypbh", "bgypmc", "sl", "je"});
    rows.append({"B2", "铅笔", 2.0, 3.5});
    rows.append({"A1", "打印纸", 10.0, 255.0});
    rows.append({"C3", "胶水", 1.0, 4.25});
    return rows;
}

// Reads one column of every row in the RowSet's current order, so comparing it with a list checks
// the order left by a sort.
QStringList codes(const RowSet &rows, const QString &column = "bgypbh")
{
    QStringList c;
    for (int r = 0; r < rows.rowCount(); ++r)
        c << rows.text(r, column);
    return c;
}

// Rows as an engine hands them over: codes as text, a quantity column of numbers (with a NULL),
// and amounts that arrive as text although the column is numeric. SQLite does the latter with a
// column declared "numeric text" (numeric to Qt, text to SQLite), as the PostgreSQL driver does
// with NUMERIC in high-precision mode.
RowSet engineRows()
{
    // Reuses the "rows" connection if one was already added, so this helper and
    // codesInAnExpressionColumnStayText share a single connection instead of adding it twice.
    QSqlDatabase db = QSqlDatabase::contains("rows") ? QSqlDatabase::database("rows") : QSqlDatabase::addDatabase("QSQLITE", "rows");
    db.setDatabaseName(":memory:");
    // Gives an empty RowSet when the database does not open; sortsByTheColumnsKind then fails on
    // its row count of 4.
    if (!db.open())
        return {};
    QSqlQuery q(db);
    // Dropping the table first means each call starts from just the four rows below.
    q.exec("drop table if exists t");
    q.exec("create table t (bgypbh varchar(20), sl double precision, je numeric text)");
    q.prepare("insert into t (bgypbh, sl, je) values (:c, :s, :j)");
    // These four rows fix the expected orders: codes "10", "0001", "9", "002"; a NULL quantity on
    // "002"; amounts as text. Quantities add up to 3 + 20 + 1.5 = 24.5, and amounts to 12.50 +
    // 9.75 + 100.00 + 1.005 = 123.255.
    const QList<QVariantList> values = {{"10", 3, "12.50"}, {"0001", 20, "9.75"}, {"9", 1.5, "100.00"}, {"002", QVariant(), "1.005"}};
    for (const QVariantList &v : values) {
        q.bindValue(":c", v[0]);
        q.bindValue(":s", v[1]);
        q.bindValue(":j", v[2]);
        q.exec();
    }
    // Ordering by rowid gives back the insertion order, so row 0 is "10" and row 1 is "0001", as
    // numbersHeldAsTextSumAsNumbers reads them.
    q.exec("select bgypbh, sl, je from t order by rowid");
    return RowSet::fromQuery(q);
}

// Five rows listed as B2 A1 C3 E5 D4, so list order, code order and quantity order all differ in
// the selection tests.
RowSet fiveLines()
{
    RowSet rows = lines();
    rows.append({"E5", "墨盒", 4.0, 80.0});
    rows.append({"D4", "笔记本", 6.0, 18.0});
    return rows;
}

// The codes of the rows the grid reports selected.
QStringList selectedCodes(const DataGrid &grid)
{
    QStringList c;
    // selectedSourceRows gives row numbers of grid.rows(), which the tests expect in list order.
    // When nothing is selected, severalRowsByMouse expects the current row alone.
    for (int r : grid.selectedSourceRows())
        c << grid.rows().text(r, "bgypbh");
    return c;
}

// Clicks the centre of the row's second cell, with Ctrl or Shift when given. The model row is also
// the row of grid.rows(), because the grid sorts its RowSet rather than a proxy.
void clickRow(DataGrid &grid, int row, Qt::KeyboardModifiers modifiers = {})
{
    const QRect cell = grid.view()->visualRect(grid.model()->index(row, 1));
    QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, modifiers, cell.center());
}

// Records each print call instead of printing: one entry per call in each of the three lists, so
// index 0 of every list belongs to the first call.
struct PrintRecorder : PrintService {
    QStringList reports;
    QList<RowSet> rows;
    QList<QVariantMap> variables;
    void print(QWidget *, const QString &reportName, const RowSet &r, const QVariantMap &v) override
    {
        reports << reportName;
        rows << r;
        variables << v;
    }
};

// Labels of the test lines: code and name.
LabelPrint::Kind lineLabels()
{
    // The second string is the report name the recorder sees; the two columns and the function
    // build one label row from a grid row.
    return {"物料", "物料标签", {"bgypbh", "bgypmc"},
            [](const RowSet &list, int r) { return QVariantList{list.text(r, "bgypbh"), list.text(r, "bgypmc")}; }};
}
}

class TestDataGrid : public QObject {
    Q_OBJECT
private slots:
    void sortingFooterAndFind();
    void editableColumnValidates();
    void refusedValueIsTypedAgainInItsCell();
    void sortsByTheColumnsKind_data();
    void sortsByTheColumnsKind();
    void numbersHeldAsTextSumAsNumbers();
    void footerWorkedOutOncePerDataChange();
    void footerSumWrittenAsItsColumn_data();
    void footerSumWrittenAsItsColumn();
    void colourRuleAskedOncePerRow();
    void selectionFollowsItsItemWhenSorted();
    void codesInAnExpressionColumnStayText();
    void namesSortInPinyinOrder();
    void reloadKeepsTheUsersOrderAndAClickBelowKeepsTheRow();
    void severalRowsByMouse();
    void severalRowsByKeys();
    void selectedRowsFollowTheirItemsWhenSorted();
    void labelsForTheChosenRows_data();
    void labelsForTheChosenRows();
    void labelsForAnEmptyList();
    void tooManyLabelsAreRefused();
    void copiesDialog_data();
    void copiesDialog();
};

void TestDataGrid::sortingFooterAndFind()
{
    DataGrid grid;
    grid.setColumns({{"编号", "bgypbh", {}}, {"名称", "bgypmc", {}}, {"数量", "sl", {}}, {"金额", "je", {}}});
    grid.setRows(lines());
    // With false, setSortMark only sets the header's mark and the rows keep the order they were
    // given; with true the rows are sorted at once.
    grid.setSortMark("bgypbh", false);
    QCOMPARE(grid.rows().text(0, "bgypbh"), QString("B2"));  // marked, not sorted
    grid.setSortMark("bgypbh", true);
    QCOMPARE(grid.rows().text(0, "bgypbh"), QString("A1"));
    // A title click sorts by that column; a second click reverses.
    grid.view()->horizontalHeader()->sectionClicked(2);
    // A click on a new column sorts it ascending, so C3 (quantity 1) comes first; the next click
    // puts A1 (10) first.
    QCOMPARE(grid.rows().value(0, "sl").toDouble(), 1.0);
    grid.view()->horizontalHeader()->sectionClicked(2);
    QCOMPARE(grid.rows().value(0, "sl").toDouble(), 10.0);
    QCOMPARE(grid.view()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

    // Text shows the given text, Count the number of rows (3), and Sum the total. Column 2 has no
    // footer, so its text is empty.
    grid.setFooter("bgypbh", DataGrid::Footer::Text, "合计：");
    grid.setFooter("bgypmc", DataGrid::Footer::Count);
    grid.setFooter("je", DataGrid::Footer::Sum);
    QCOMPARE(grid.footerText(0), QString("合计："));
    QCOMPARE(grid.footerText(1), QString("3"));
    QCOMPARE(grid.footerText(2), QString());
    QCOMPARE(grid.footerText(3), QString("262.75"));

    // With row 0 current, findNext returns the row of grid.rows() whose text contains the search,
    // or -1 when no row does.
    grid.setCurrentRow(0);
    const int found = grid.findNext("胶");
    QCOMPARE(grid.rows().text(found, "bgypmc"), QString("胶水"));
    QCOMPARE(grid.findNext("没有"), -1);
}

void TestDataGrid::editableColumnValidates()
{
    DataGrid grid;
    grid.setColumns({{"编号", "bgypbh", {}}, {"数量", "sl", {}}});
    grid.setRows(lines());
    // The validator gets the row, the typed text and a message to fill; returning false refuses
    // the value.
    grid.setEditable("sl", [](int, const QString &value, QString &message) {
        if (value.toDouble() > 5) {
            message = "退回数量不能大于出库数量！";
            return false;
        }
        return true;
    });
    MessageLog log;
    log.expect("退回数量不能大于出库数量！");
    RowSetModel *model = grid.model();
    // Only the column made editable takes edits; the code column stays read-only.
    QVERIFY(!(model->flags(model->index(0, 0)) & Qt::ItemIsEditable));
    QVERIFY(model->setData(model->index(0, 1), "4", Qt::EditRole));
    QCOMPARE(grid.rows().text(0, "sl"), QString("4"));
    // "9" is over 5, so setData returns false and the cell keeps "4".
    QVERIFY(!model->setData(model->index(0, 1), "9", Qt::EditRole));
    QCOMPARE(grid.rows().text(0, "sl"), QString("4"));
    QTRY_COMPARE(log.texts(), QStringList({"退回数量不能大于出库数量！"}));  // once the edit is over
}

// A value refused by Enter: the message, then the same cell again with its text selected, although
// the box took the focus (which closes the cell's editor) and Enter would move on.
void TestDataGrid::refusedValueIsTypedAgainInItsCell()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *grid = new DataGrid;
    QLineEdit elsewhere;  // where a message box takes the focus
    layout->addWidget(grid);
    layout->addWidget(&elsewhere);
    grid->setColumns({{"编号", "bgypbh", {}}, {"数量", "sl", {}}});
    grid->setRows(lines());
    grid->setEditable("sl", [](int, const QString &value, QString &message) {
        message = value.toDouble() > 5 ? QStringLiteral("数量不能大于5！") : QString();
        return message.isEmpty();
    });
    MessageLog log;
    log.expect("数量不能大于5！");
    // whileShown runs while the box is up. Moving the focus to the line edit and processing events
    // closes the cell's editor, the case the grid must recover from.
    log.whileShown = [&](const Messages::Box &) {
        elsewhere.setFocus(Qt::ActiveWindowFocusReason);
        QCoreApplication::processEvents();
    };
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTableView *view = grid->view();
    view->setCurrentIndex(grid->model()->index(0, 1));
    view->setFocus();
    QTest::keyClick(view, Qt::Key_9);  // opens the cell's editor with the 9
    // Return goes to the cell's editor, which has the focus now, so the value is committed from
    // the editor.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(log.texts(), QStringList({"数量不能大于5！"}));
    // QTRY_VERIFY waits because the editor is opened again only after the box is gone.
    QTRY_VERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()) && view->isAncestorOf(QApplication::focusWidget()));
    auto *editor = static_cast<QLineEdit *>(QApplication::focusWidget());
    QCOMPARE(view->currentIndex(), grid->model()->index(0, 1));
    QCOMPARE(editor->selectedText(), QString("2"));  // the value kept
}

void TestDataGrid::sortsByTheColumnsKind_data()
{
    // column is the header section clicked; 1 click sorts ascending and 2 descending; order lists
    // the codes afterwards.
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QStringList>("order");
    // Codes are text even when they look like numbers: "0001" < "002" < "10" < "9".
    QTest::newRow("text codes") << 0 << 1 << QStringList({"0001", "002", "10", "9"});
    QTest::newRow("text codes, reversed") << 0 << 2 << QStringList({"9", "10", "002", "0001"});
    // Ascending by quantity puts the NULL of "002" first, then 1.5 ("9"), 3 ("10") and 20
    // ("0001").
    QTest::newRow("numbers, null first") << 1 << 1 << QStringList({"002", "9", "10", "0001"});
    QTest::newRow("numbers, reversed") << 1 << 2 << QStringList({"0001", "10", "9", "002"});
    // Amounts compare as numbers: 1.005, 9.75, 12.50, 100.00. Compared as text, "100.00" would
    // come before "12.50".
    QTest::newRow("numbers that came as text") << 2 << 1 << QStringList({"002", "0001", "10", "9"});
    QTest::newRow("numbers that came as text, reversed") << 2 << 2 << QStringList({"9", "10", "0001", "002"});
}

void TestDataGrid::sortsByTheColumnsKind()
{
    QFETCH(int, column);
    QFETCH(int, clicks);
    QFETCH(QStringList, order);
    DataGrid grid;
    grid.setColumns({{"编号", "bgypbh", {}}, {"数量", "sl", {}}, {"金额", "je", {}}});
    grid.setRows(engineRows());
    // Four rows show that the database opened and every insert went in.
    QCOMPARE(grid.rows().rowCount(), 4);
    for (int i = 0; i < clicks; ++i)
        emit grid.view()->horizontalHeader()->sectionClicked(column);
    QCOMPARE(codes(grid.rows()), order);
}

void TestDataGrid::numbersHeldAsTextSumAsNumbers()
{
    const RowSet rows = engineRows();
    // A column's kind comes from the query: varchar is text, while double precision and "numeric
    // text" count as numeric.
    QVERIFY(!rows.isNumeric(rows.columnIndex("bgypbh")));
    QVERIFY(rows.isNumeric(rows.columnIndex("sl")));
    // "JE" in capitals finds the "je" column, so columnIndex does not care about case.
    QVERIFY(rows.isNumeric(rows.columnIndex("JE")));
    // The text "12.50" reads back as the number 12.5.
    QCOMPARE(rows.value(0, "je").toDouble(), 12.5);
    QCOMPARE(rows.text(1, "bgypbh"), QString("0001"));  // a text code keeps its zeros

    DataGrid grid;
    grid.setColumns({{"编号", "bgypbh", {}}, {"数量", "sl", {}}, {"金额", "je", {}}});
    // The footers are set before the rows here, so setRows itself works out the totals.
    grid.setFooter("bgypbh", DataGrid::Footer::Count);
    grid.setFooter("sl", DataGrid::Footer::Sum);
    grid.setFooter("je", DataGrid::Footer::Sum);
    grid.setRows(rows);
    QCOMPARE(grid.footerText(0), QString("4"));
    // 3 + 20 + 1.5 = 24.5, and the NULL adds nothing.
    QCOMPARE(grid.footerText(1), QString("24.5"));
    // 123.255 is held as 123.25499…: the total is written as stored, not as the double holds it.
    QCOMPARE(grid.footerText(2), QString("123.255"));
}

void TestDataGrid::footerWorkedOutOncePerDataChange()
{
    DataGrid grid;
    grid.setColumns({{"编号", "bgypbh", {}}, {"数量", "sl", {}}, {"金额", "je", {}}});
    grid.setFooter("sl", DataGrid::Footer::Sum);
    grid.setFooter("je", DataGrid::Footer::Sum);
    // An empty validator still makes "sl" editable, so setData below goes through.
    grid.setEditable("sl", {});
    // footerChanged marks each time the totals are worked out.
    QSignalSpy worked(&grid, &DataGrid::footerChanged);
    grid.setRows(lines());
    // One setRows, one working out.
    QCOMPARE(worked.count(), 1);
    QCOMPARE(grid.footerText(2), QString("262.75"));

    grid.resize(500, 300);
    grid.show();
    for (int i = 0; i < 3; ++i)
        grid.grab();  // painting reads the footer, never works it out
    // Sorting by amount changes only the order, which leaves the totals as they were.
    emit grid.view()->horizontalHeader()->sectionClicked(2);
    grid.grab();
    QCOMPARE(worked.count(), 1);  // a new order has the same totals

    QVERIFY(grid.model()->setData(grid.model()->index(0, 1), "7", Qt::EditRole));
    // The edit works the totals out once more: 7 + 10 + 1 = 18.
    QCOMPARE(worked.count(), 2);
    QCOMPARE(grid.footerText(1), QString("18"));  // B2, first by amount, now 7 instead of 2
    // Fresh rows bring the quantity back to 2 + 10 + 1 = 13 with a third working out.
    grid.setRows(lines());
    QCOMPARE(worked.count(), 3);
    QCOMPARE(grid.footerText(1), QString("13"));
}

void TestDataGrid::footerSumWrittenAsItsColumn_data()
{
    QTest::addColumn<QString>("display");  // how the column writes a value
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QString>("footer");
    // A quantity column writing at most two decimals: cells "3" and "1" add up to "4", not "4.00".
    QTest::newRow("at most two decimals") << "upTo2" << QVariantList{3.0, 1.0} << "4";
    // 0.125 + 1 = 1.125, written the column's way with at most two decimals: 1.13.
    QTest::newRow("at most two decimals, rounded") << "upTo2" << QVariantList{0.125, 1.0} << "1.13";
    QTest::newRow("exactly two decimals") << "fixed2" << QVariantList{3.0, 1.0} << "4.00";
    // Amounts as stored: 3 × 0.3333 fifty times is 49.995, not 50.00.
    QVariantList amounts;
    // Fifty cells of 0.9999 each, added up as doubles.
    for (int i = 0; i < 50; ++i)
        amounts << 0.9999;
    QTest::newRow("amounts as stored") << "none" << amounts << "49.995";
    // With no display function, the sum keeps up to six decimals: 55 + 0.000001 is "55.000001".
    QTest::newRow("six decimals kept") << "none" << QVariantList{55.0, 0.000001} << "55.000001";
    // As doubles, 0.1 + 0.2 is 0.30000000000000004; the footer writes "0.3".
    QTest::newRow("binary noise dropped") << "none" << QVariantList{0.1, 0.2} << "0.3";
    // No rows sum to 0, written "0" by the at-most-two display.
    QTest::newRow("no rows") << "upTo2" << QVariantList{} << "0";
}

void TestDataGrid::footerSumWrittenAsItsColumn()
{
    QFETCH(QString, display);
    QFETCH(QVariantList, values);
    QFETCH(QString, footer);
    // The column has a title and a field; its display is left empty in the "none" rows.
    GridColumnDef column{"数量", "sl"};
    if (display == "upTo2")
        column.display = [](const QVariant &v) { return Decimals::general(Decimals::round(v.toDouble(), 2)); };
    else if (display == "fixed2")
        column.display = [](const QVariant &v) { return Decimals::fixed(v.toDouble(), 2); };
    RowSet rows(QStringList{"sl"});
    for (const QVariant &v : values)
        rows.append({v});
    DataGrid grid;
    grid.setColumns({column});
    grid.setFooter("sl", DataGrid::Footer::Sum);
    grid.setRows(rows);
    QCOMPARE(grid.footerText(0), footer);
}

void TestDataGrid::colourRuleAskedOncePerRow()
{
    DataGrid grid;
    grid.setColumns({{"编号", "bgypbh", {}}, {"名称", "bgypmc", {}}, {"数量", "sl", {}}, {"金额", "je", {}}});
    int asked = 0;
    // The rule gets the rows and a row number and returns a RowColours. asked counts the calls, so
    // the checks show how often the grid asks.
    grid.setRowColours([&asked](const RowSet &rows, int r) {
        ++asked;
        RowColours c;
        if (rows.value(r, "sl").toDouble() > 5)
            c.foreground = Qt::red;
        else
            c.background = Qt::yellow;
        return c;
    });
    grid.setRows(lines());
    grid.resize(600, 300);
    grid.show();
    grid.grab();
    QCOMPARE(asked, 3);  // three rows painted in four columns, foreground and background
    grid.grab();
    // Sorting by code moves the rows and their stored colours without asking the rule again.
    emit grid.view()->horizontalHeader()->sectionClicked(0);
    grid.grab();
    QCOMPARE(asked, 3);

    // The colours moved with their rows: 打印纸 (10) is red wherever it now stands.
    RowSetModel *model = grid.model();
    // After the sort the order is A1 B2 C3, and only A1 (10) has more than 5.
    for (int r = 0; r < 3; ++r) {
        const bool many = grid.rows().value(r, "sl").toDouble() > 5;
        // A colour the rule did not set comes back as an invalid QColor().
        QCOMPARE(model->index(r, 1).data(Qt::ForegroundRole).value<QColor>(), many ? QColor(Qt::red) : QColor());
        QCOMPARE(model->index(r, 3).data(Qt::BackgroundRole).value<QColor>(), many ? QColor() : QColor(Qt::yellow));
    }

    // A changed row is asked again, the others are not.
    grid.setEditable("sl", {});
    // Row 0 is now A1; only its quantity changes to 1, so the rule is asked a fourth time.
    QVERIFY(model->setData(model->index(0, 2), "1", Qt::EditRole));
    grid.grab();
    QCOMPARE(asked, 4);
}

void TestDataGrid::selectionFollowsItsItemWhenSorted()
{
    DataGrid grid;
    grid.setColumns({{"编号", "bgypbh", {}}, {"名称", "bgypmc", {}}, {"数量", "sl", {}}});
    grid.setRows(lines());
    grid.resize(500, 300);
    grid.show();
    grid.setCurrentRow(2);  // C3 胶水
    QSignalSpy moved(&grid, &DataGrid::currentRowChanged);
    // The clicks sort by code, then by quantity ascending and descending, then by name. After each
    // one, C3 must still be current and the only selected row.
    for (const int column : {0, 2, 2, 1}) {
        emit grid.view()->horizontalHeader()->sectionClicked(column);
        QCOMPARE(grid.currentValue("bgypbh").toString(), QString("C3"));
        const QModelIndexList selected = grid.view()->selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(grid.rows().text(selected.first().row(), "bgypbh"), QString("C3"));
    }
    // C3's row number changes along the way, so currentRowChanged fires, and its last value is the
    // current row.
    QVERIFY(!moved.isEmpty());
    QCOMPARE(moved.last().first().toInt(), grid.currentRow());
}

// SQLite types an expression column by its first value: a number first must not turn the codes
// after it into numbers.
void TestDataGrid::codesInAnExpressionColumnStayText()
{
    // The same "rows" connection as engineRows.
    QSqlDatabase db = QSqlDatabase::contains("rows") ? QSqlDatabase::database("rows") : QSqlDatabase::addDatabase("QSQLITE", "rows");
    db.setDatabaseName(":memory:");
    QVERIFY(db.open());
    QSqlQuery q(db);
    q.exec("drop table if exists c");
    q.exec("create table c (n integer, t varchar(10))");
    // Row 1 has a NULL t, so coalesce gives the number 5 first, then the texts '0007' and '10'.
    q.exec("insert into c values (1, null), (2, '0007'), (3, '10')");
    QVERIFY(q.exec("select coalesce(t, 5) as code from c order by n"));
    const RowSet rows = RowSet::fromQuery(q);
    // "0007" stays a string and keeps its zeros.
    QCOMPARE(rows.value(1, "code"), QVariant(QString("0007")));
    RowSet sorted = rows;
    // Compared as text: "0007" < "10" < "5".
    sorted.sort(0, true);
    QCOMPARE(codes(sorted, "code"), QStringList({"0007", "10", "5"}));
}

void TestDataGrid::namesSortInPinyinOrder()
{
    RowSet rows(QStringList{"bgypmc"});
    for (const char *name : {"铅笔", "墨盒", "打印纸A4", "笔记本", "胶水"})
        rows.append({QString::fromUtf8(name)});
    // A NULL name reads back as "". It sorts first ascending and last descending.
    rows.append({QVariant()});
    rows.sort(0, true);
    // By pinyin: bǐ, dǎ, jiāo, mò, qiān.
    QCOMPARE(codes(rows, "bgypmc"), QStringList({"", "笔记本", "打印纸A4", "胶水", "墨盒", "铅笔"}));
    rows.sort(0, false);
    QCOMPARE(codes(rows, "bgypmc"), QStringList({"铅笔", "墨盒", "胶水", "打印纸A4", "笔记本", ""}));
}

void TestDataGrid::reloadKeepsTheUsersOrderAndAClickBelowKeepsTheRow()
{
    DataGrid grid;
    grid.setColumns({{"编号", "bgypbh", {}}, {"名称", "bgypmc", {}}, {"数量", "sl", {}}});
    grid.setSortMark("bgypbh", false);  // a mark alone does not sort a reload
    grid.setRows(lines());
    QCOMPARE(codes(grid.rows()), QStringList({"B2", "A1", "C3"}));
    // By quantity ascending: C3 1, B2 2, A1 10.
    emit grid.view()->horizontalHeader()->sectionClicked(2);  // by quantity
    grid.setRows(lines());
    QCOMPARE(codes(grid.rows()), QStringList({"C3", "B2", "A1"}));  // still as the mark shows

    grid.resize(500, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.setCurrentRow(1);
    QWidget *viewport = grid.view()->viewport();
    // Clicks 5 pixels above the bottom of the viewport, below the last of the three rows. The
    // current row and its single selection must stay.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(20, viewport->height() - 5));
    QCOMPARE(grid.currentRow(), 1);
    QCOMPARE(grid.view()->selectionModel()->selectedRows().size(), 1);
}

void TestDataGrid::severalRowsByMouse()
{
    DataGrid grid;
    grid.setColumns({{"编号", "bgypbh", {}}, {"名称", "bgypmc", {}}, {"数量", "sl", {}}});
    grid.setRows(fiveLines());  // B2 A1 C3 E5 D4
    grid.resize(500, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // After setRows, row 0 is current and selected.
    QCOMPARE(selectedCodes(grid), QStringList({"B2"}));
    // A list whose commands all act on one row keeps one row chosen.
    clickRow(grid, 2, Qt::ControlModifier);
    clickRow(grid, 4, Qt::ShiftModifier);
    // With one-row selection, Ctrl and Shift clicks only select the row clicked.
    QCOMPARE(selectedCodes(grid), QStringList({"D4"}));
    grid.setCurrentRow(0);

    // From here on, Ctrl and Shift clicks build a selection of several rows.
    grid.setSeveralRowsSelectable(true);

    clickRow(grid, 1);
    clickRow(grid, 3, Qt::ShiftModifier);  // a range
    QCOMPARE(selectedCodes(grid), QStringList({"A1", "C3", "E5"}));
    // The current row follows the last click, the end of the range.
    QCOMPARE(grid.currentRow(), 3);
    clickRow(grid, 2, Qt::ControlModifier);  // out of the range again
    QCOMPARE(selectedCodes(grid), QStringList({"A1", "E5"}));
    clickRow(grid, 0, Qt::ControlModifier);  // and one more
    QCOMPARE(selectedCodes(grid), QStringList({"B2", "A1", "E5"}));
    // The commands for one row act on the row clicked last.
    QCOMPARE(grid.currentRow(), 0);
    QCOMPARE(grid.currentValue("bgypbh").toString(), QString("B2"));
    // "复制" takes every selected row, as the list shows them.
    QCOMPARE(grid.selectedRowsText(), QString("编号\t名称\t数量\nB2\t铅笔\t2\nA1\t打印纸\t10\nE5\t墨盒\t4\n"));

    // Choosing a row from the program (a find, a reload) leaves it alone selected.
    grid.setCurrentRow(4);
    QCOMPARE(selectedCodes(grid), QStringList({"D4"}));
    // Nothing selected: the current row stands for the selection.
    clickRow(grid, 4, Qt::ControlModifier);
    QCOMPARE(grid.view()->selectionModel()->selectedRows().size(), 0);
    QCOMPARE(grid.currentRow(), 4);
    QCOMPARE(selectedCodes(grid), QStringList({"D4"}));
    // A plain click chooses one row again.
    clickRow(grid, 2);
    QCOMPARE(selectedCodes(grid), QStringList({"C3"}));
    QCOMPARE(grid.currentValue("bgypbh").toString(), QString("C3"));
}

void TestDataGrid::severalRowsByKeys()
{
    DataGrid grid;
    grid.setSeveralRowsSelectable(true);
    grid.setColumns({{"编号", "bgypbh", {}}, {"名称", "bgypmc", {}}});
    grid.setRows(fiveLines());
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.view()->setFocus();
    // Shift+Down twice from row 0 stretches the selection over rows 0 to 2.
    QTest::keyClick(grid.view(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(grid.view(), Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(selectedCodes(grid), QStringList({"B2", "A1", "C3"}));
    QCOMPARE(grid.currentRow(), 2);
    // Shift+Up shrinks the range back to rows 0 and 1.
    QTest::keyClick(grid.view(), Qt::Key_Up, Qt::ShiftModifier);
    QCOMPARE(selectedCodes(grid), QStringList({"B2", "A1"}));
    // A plain Down moves to row 2 and selects it alone.
    QTest::keyClick(grid.view(), Qt::Key_Down);
    QCOMPARE(selectedCodes(grid), QStringList({"C3"}));
    QCOMPARE(grid.currentValue("bgypbh").toString(), QString("C3"));
}

void TestDataGrid::selectedRowsFollowTheirItemsWhenSorted()
{
    DataGrid grid;
    grid.setSeveralRowsSelectable(true);
    grid.setColumns({{"编号", "bgypbh", {}}, {"名称", "bgypmc", {}}, {"数量", "sl", {}}});
    grid.setRows(fiveLines());  // B2 A1 C3 E5 D4
    grid.resize(500, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    clickRow(grid, 0);
    clickRow(grid, 2, Qt::ControlModifier);
    clickRow(grid, 4, Qt::ControlModifier);
    QCOMPARE(selectedCodes(grid), QStringList({"B2", "C3", "D4"}));
    QHeaderView *header = grid.view()->horizontalHeader();
    // By code the order is A1 B2 C3 D4 E5, and the selection still holds the same three items.
    emit header->sectionClicked(0);  // by code
    QCOMPARE(selectedCodes(grid), QStringList({"B2", "C3", "D4"}));
    emit header->sectionClicked(0);  // reversed
    QCOMPARE(selectedCodes(grid), QStringList({"D4", "C3", "B2"}));
    emit header->sectionClicked(2);  // by quantity: C3 1, B2 2, A1 10... D4 6
    QCOMPARE(selectedCodes(grid), QStringList({"C3", "B2", "D4"}));
    // D4 was clicked last and stays current.
    QCOMPARE(grid.currentValue("bgypbh").toString(), QString("D4"));
}

void TestDataGrid::labelsForTheChosenRows_data()
{
    QTest::addColumn<QList<int>>("selected");  // rows Ctrl-clicked after the first one
    QTest::addColumn<int>("answer");           // to the question about the whole list
    QTest::addColumn<int>("copies");           // 0: the copies dialog cancelled
    QTest::addColumn<QStringList>("printed");  // codes on the labels; empty: nothing printed
    QTest::addColumn<bool>("asked");
    // With one row selected, the grid asks about the whole list. Yes prints all three rows once
    // each; No prints only B2, twice; Cancel prints nothing and asks no copies.
    QTest::newRow("one, all of them") << QList<int>{} << int(QMessageBox::Yes) << 1
                                      << QStringList({"B2", "A1", "C3"}) << true;
    QTest::newRow("one, that one") << QList<int>{} << int(QMessageBox::No) << 2 << QStringList({"B2", "B2"}) << true;
    QTest::newRow("one, cancelled") << QList<int>{} << int(QMessageBox::Cancel) << 1 << QStringList() << true;
    // With two rows selected, there is no question, and each row repeats copies times in list
    // order.
    QTest::newRow("several, three each") << QList<int>{2} << int(QMessageBox::Cancel) << 3
                                         << QStringList({"B2", "B2", "B2", "C3", "C3", "C3"}) << false;
    // A copies answer of 0 means the copies dialog was cancelled, so nothing is printed.
    QTest::newRow("copies cancelled") << QList<int>{1, 2} << int(QMessageBox::Yes) << 0 << QStringList() << false;
}

void TestDataGrid::labelsForTheChosenRows()
{
    QFETCH(QList<int>, selected);
    QFETCH(int, answer);
    QFETCH(int, copies);
    QFETCH(QStringList, printed);
    QFETCH(bool, asked);
    PrintRecorder printer;
    // Released before the checks, so a failed QCOMPARE, which returns at once, does not leave the
    // recorder installed.
    PrintService::setInstance(&printer);
    int copiesAsked = 0;
    // The responder takes the place of the copies dialog and counts how often it is asked.
    LabelPrint::setCopiesResponder([&] { ++copiesAsked; return copies; });
    DataGrid grid;
    grid.setSeveralRowsSelectable(true);
    grid.setColumns({{"编号", "bgypbh", {}}, {"名称", "bgypmc", {}}});
    grid.setRows(lines());
    grid.resize(500, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // Row 0 is already selected, so each Ctrl-click adds a row to it.
    for (int r : selected)
        clickRow(grid, r, Qt::ControlModifier);

    MessageLog log;
    if (asked)
        log.expect("是否为全部列出的物料打印标签？", QMessageBox::StandardButton(answer));
    // The map holds the report variables, checked on the recorder at the end.
    LabelPrint::print(&grid, grid, lineLabels(), {{"单位名称", "总部"}});
    LabelPrint::setCopiesResponder({});
    PrintService::release(&printer);

    QCOMPARE(log.texts(), asked ? QStringList({"是否为全部列出的物料打印标签？"}) : QStringList());
    if (asked)
        QCOMPARE(log.boxes.first().buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Copies are asked once, unless the question about the whole list was cancelled.
    QCOMPARE(copiesAsked, answer == QMessageBox::Cancel && asked ? 0 : 1);
    if (printed.isEmpty()) {
        QVERIFY(printer.reports.isEmpty());
        return;
    }
    QCOMPARE(printer.reports, QStringList({"物料标签"}));
    QCOMPARE(printer.rows.first().columns(), QStringList({"bgypbh", "bgypmc"}));
    QCOMPARE(codes(printer.rows.first()), printed);
    const RowSet &labels = printer.rows.first();
    for (int r = 0; r < labels.rowCount(); ++r)
        QCOMPARE(labels.text(r, "bgypmc"), grid.rows().text(codes(grid.rows()).indexOf(labels.text(r, "bgypbh")), "bgypmc"));
    QCOMPARE(printer.variables.first().value("单位名称").toString(), QString("总部"));
}

void TestDataGrid::labelsForAnEmptyList()
{
    PrintRecorder printer;
    PrintService::setInstance(&printer);
    int copiesAsked = 0;
    LabelPrint::setCopiesResponder([&] { return ++copiesAsked; });
    DataGrid grid;
    grid.setColumns({{"编号", "bgypbh", {}}});
    // Columns but no rows.
    grid.setRows(RowSet(QStringList{"bgypbh", "bgypmc"}));
    MessageLog log;
    log.expect("列表中没有物料，无法打印标签。");
    LabelPrint::print(&grid, grid, lineLabels(), {});
    LabelPrint::setCopiesResponder({});
    PrintService::release(&printer);
    QCOMPARE(log.texts(), QStringList({"列表中没有物料，无法打印标签。"}));
    // An empty list stops before the copies question.
    QCOMPARE(copiesAsked, 0);
    QVERIFY(printer.reports.isEmpty());
}

void TestDataGrid::tooManyLabelsAreRefused()
{
    PrintRecorder printer;
    PrintService::setInstance(&printer);
    int copies = LabelPrint::MaxLabels / 5 + 1;  // five rows: one run too many
    LabelPrint::setCopiesResponder([&] { return copies; });
    DataGrid grid;
    grid.setColumns({{"编号", "bgypbh", {}}});
    grid.setRows(fiveLines());
    MessageLog log;
    // The first print gets a Yes to the whole list, then a refusal whose text holds the total 5 ×
    // copies. The third expectation is for the second print.
    log.expect("是否为全部列出的物料打印标签？", QMessageBox::Yes)  // the whole list
        .expect(QRegularExpression(QString::number(5 * copies)))
        .expect("是否为全部列出的物料打印标签？", QMessageBox::Yes);
    LabelPrint::print(&grid, grid, lineLabels(), {});
    // The first print shows two boxes: the question and the refusal.
    QCOMPARE(log.boxes.size(), 2);
    QVERIFY(log.texts().last().contains(QString::number(5 * copies)));
    QVERIFY(printer.reports.isEmpty());

    copies = LabelPrint::MaxLabels / 5;  // exactly the most there may be
    LabelPrint::print(&grid, grid, lineLabels(), {});
    LabelPrint::setCopiesResponder({});
    PrintService::release(&printer);
    QCOMPARE(printer.rows.size(), 1);
    // One print call, with one label row for each of 5 rows × copies.
    QCOMPARE(printer.rows.first().rowCount(), LabelPrint::MaxLabels);
}

void TestDataGrid::copiesDialog_data()
{
    QTest::addColumn<QString>("typed");  // empty: left as it opens
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("copies");
    QTest::newRow("as it opens") << QString() << true << 1;
    QTest::newRow("typed") << QString("12") << true << 12;
    QTest::newRow("above the top") << QString("5000") << true << 500;  // the last digit does not fit
    // Cancel gives 0, whatever was typed.
    QTest::newRow("cancelled") << QString("7") << false << 0;
}

void TestDataGrid::copiesDialog()
{
    QFETCH(QString, typed);
    QFETCH(bool, ok);
    QFETCH(int, copies);
    QWidget parent;
    parent.show();
    QString caption;
    int minimum = 0, maximum = 0, initial = 0;
    // ModalAnswer runs this on the modal widget. Returning false passes over a widget that is not
    // the copies dialog; answered counts the dialogs handled.
    const ModalAnswer answer([&](QWidget *modal) {
        auto *dialog = qobject_cast<QDialog *>(modal);
        auto *spin = dialog ? dialog->findChild<QSpinBox *>("copies") : nullptr;
        if (!spin)
            return false;
        caption = dialog->findChild<QLabel *>()->text();
        minimum = spin->minimum(), maximum = spin->maximum(), initial = spin->value();
        if (!typed.isEmpty()) {
            // Select all first, so the typed digits replace the opening 1.
            spin->selectAll();
            QTest::keyClicks(spin, typed);
        }
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        return true;
    });
    // askCopies returns the spin box's value on OK and 0 on Cancel.
    QCOMPARE(LabelPrint::askCopies(&parent), copies);
    QCOMPARE(answer.answered(), 1);
    QCOMPARE(caption, QString("每个标签打印份数："));
    QCOMPARE(minimum, 1);
    QCOMPARE(maximum, 999);
    QCOMPARE(initial, 1);
}

QTEST_MAIN(TestDataGrid)
#include "test_datagrid.moc"
