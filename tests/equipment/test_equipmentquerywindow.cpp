// The equipment query window as an equipment keeper uses it: the condition lists, the result with
// its red final rows and footer, opening an item, its pictures, printing and deleting.
#include "equipmentqueryfixture.h"
#include "testsupport.h"
#include "core/session.h"
#include "equipment/equipmentquerywindow.h"
#include "widgets/codenamelist.h"
#include "widgets/datagrid.h"
#include "widgets/equipmenteditor.h"
#include "widgets/labelprint.h"
#include "widgets/pictureservice.h"
#include "widgets/printservice.h"
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace EquipmentQueryFixture;

namespace {
// Stands in for the main window: records what the query window asks of the others.
struct Host : EquipmentEditor, PrintService, PictureService {
    // Codes passed to editEquipment, in call order.
    QStringList edited;
    // Captures one print call: the report name, the rows and the variables, for both list and
    // label printing.
    struct Printed {
        QString report;
        RowSet rows;
        QVariantMap variables;
    };
    QList<Printed> printed;
    // Captures one showPictures call with its owner code, picture kind, heading and view-only
    // flag.
    struct Shown {
        QString code, kind, heading;
        bool viewOnly;
    };
    QList<Shown> pictures;
    // Registers the host as the instance of all three services so the window's requests arrive
    // here. Each test declares it before the window, so it is released only after the window is
    // destroyed.
    Host()
    {
        EquipmentEditor::setInstance(this);
        PrintService::setInstance(this);
        PictureService::setInstance(this);
    }
    ~Host()
    {
        EquipmentEditor::release(this);
        PrintService::release(this);
        PictureService::release(this);
    }
    void editEquipment(const QString &code) override { edited << code; }
    void print(QWidget *, const QString &report, const RowSet &rows, const QVariantMap &variables) override
    {
        printed.append({report, rows, variables});
    }
    void showPictures(QWidget *, const QString &code, const QString &kind, const QString &heading, bool viewOnly) override
    {
        pictures.append({code, kind, heading, viewOnly});
    }
};

// Reads the grid's row set rather than the view, so the codes come in result order.
QStringList shownCodes(DataGrid *grid)
{
    QStringList codes;
    for (int r = 0; r < grid->rows().rowCount(); ++r)
        codes << grid->rows().text(r, "zcbh");
    return codes;
}

QStringList entries(QComboBox *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->itemText(i);
    return texts;
}

// The buttons that act on listed rows. They start disabled, and only a query that returns rows
// enables them.
const QStringList RowCommands = {"BitBtn2", "BitBtn3", "BitBtn4", "BitBtn5",
                                 "PrintLabels"};  // 删除, 详细信息查看/修改, 图片, 打印, 打印标签

// Checks first that every button exists, so a missing one gives false instead of being
// dereferenced in the second loop.
bool rowCommandsEnabled(QWidget *w)
{
    for (const QString &name : RowCommands)
        if (!child<QPushButton>(w, name.toLatin1()))
            return false;
    for (const QString &name : RowCommands)
        if (!child<QPushButton>(w, name.toLatin1())->isEnabled())
            return false;
    return true;
}

// True only when none of the row commands is enabled.
bool rowCommandsDisabled(QWidget *w)
{
    for (const QString &name : RowCommands)
        if (child<QPushButton>(w, name.toLatin1())->isEnabled())
            return false;
    return true;
}

// BitBtn1 is the query button. Clicking it runs the query with the conditions currently set in the
// window.
void query(QWidget *w)
{
    child<QPushButton>(w, "BitBtn1")->click();
}
}

class TestFrmzccx : public QObject {
    Q_OBJECT
private slots:
    void init();
    void deleteShownOnlyWithTheRight_data();
    void deleteShownOnlyWithTheRight();
    void listsAtCreation();
    void subcategoryFillsDetailItems();
    void dateBoxEnablesThePickers();
    void queryShowsRowsFooterAndCommands();
    void finalRowsAreRed();
    void queryWithoutRowsLeavesCommandsDisabled();
    void conditionsReachTheQuery();
    void enterInCodeRunsTheQuery_data();
    void enterInCodeRunsTheQuery();
    void detailAndDoubleClickOpenTheItem();
    void picturesAreViewOnly();
    void printsTheListWithItsHeadings();
    void deleteAsksDeletesAndQueriesAgain();
    void labelsForTheSelectedItems_data();
    void labelsForTheSelectedItems();
    void labelDateFromEitherEngine_data();
    void labelDateFromEitherEngine();
};

// Runs before every test with a fresh session. The title is what printing reports as 单位名称, and
// pubqx9 "1" grants the delete right the other tests rely on.
void TestFrmzccx::init()
{
    session() = Session();
    session().pubtitle = "测试单位";
    session().pubqx9 = "1";
}

// Only "1" shows the delete button. Both "0" and an empty value hide it.
void TestFrmzccx::deleteShownOnlyWithTheRight_data()
{
    QTest::addColumn<QString>("flag");
    QTest::addColumn<bool>("shown");
    QTest::newRow("granted") << "1" << true;
    QTest::newRow("refused") << "0" << false;
    QTest::newRow("anything else") << "" << false;
}

// The window is shown because isVisible is false for any widget whose window is hidden. The five
// other buttons stay visible whatever the flag.
void TestFrmzccx::deleteShownOnlyWithTheRight()
{
    QFETCH(QString, flag);
    QFETCH(bool, shown);
    session().pubqx9 = flag;
    TestHome home;
    fill(home.db());
    EquipmentQueryWindow w(home.db());
    w.show();
    QCOMPARE(child<QPushButton>(&w, "BitBtn2")->text(), QString("删除"));
    QCOMPARE(child<QPushButton>(&w, "BitBtn2")->isVisible(), shown);
    for (const char *name : {"BitBtn3", "BitBtn4", "BitBtn5", "BitBtn6", "BitBtn15"})
        QVERIFY(child<QPushButton>(&w, name)->isVisible());
}

// Each list starts with the "全    部" entry and lists only active entries, so the retired L9 and S9
// are absent. lbxm1 offers just 不使用 until a subcategory is chosen.
void TestFrmzccx::listsAtCreation()
{
    TestHome home;
    fill(home.db());
    EquipmentQueryWindow w(home.db());
    QCOMPARE(w.windowTitle(), QString("设备查询"));
    const QString all = "全    部";
    QCOMPARE(entries(child<QComboBox>(&w, "bm1")), (QStringList{all, "办公室", "车间"}));
    QCOMPARE(entries(child<QComboBox>(&w, "syr1")), (QStringList{all, "张三", "李四"}));
    QCOMPARE(entries(child<QComboBox>(&w, "lb1")), (QStringList{all, "电脑", "家具"}));
    QCOMPARE(entries(child<QComboBox>(&w, "mxlb1")), (QStringList{all, "台式机", "桌子"}));
    QCOMPARE(entries(child<QComboBox>(&w, "dqzk1")), (QStringList{all, "在用", "闲置", "报废"}));
    QCOMPARE(entries(child<QComboBox>(&w, "lbxm1")), QStringList{"不使用"});
    QCOMPARE(entries(child<QComboBox>(&w, "js")), (QStringList{"等于", "包含", "大于", "小于", "大于等于", "小于等于"}));
    for (const char *name : {"bm1", "syr1", "lb1", "mxlb1", "dqzk1", "lbxm1", "js"})
        QCOMPARE(child<QComboBox>(&w, name)->currentIndex(), 0);
    QVERIFY(rowCommandsDisabled(&w));
    QCOMPARE(child<QCheckBox>(&w, "CheckBox1")->text(), QString("按购置日期："));
    QCOMPARE(child<QCheckBox>(&w, "CheckBox1")->toolTip(), QString("选择按购置日期后，将查询在这个时间范围内购置的资产。"));
}

// Index 1 is 台式机 (S1), whose active items are 内存 and 型号; the retired X9 stays out. Index 2, 桌子,
// has no items, and index 0 clears the list, each time back to 不使用 at index 0.
void TestFrmzccx::subcategoryFillsDetailItems()
{
    TestHome home;
    fill(home.db());
    EquipmentQueryWindow w(home.db());
    auto *subcategory = child<CodeNameList>(&w, "mxlb1");
    auto *items = child<QComboBox>(&w, "lbxm1");
    subcategory->setCurrentIndex(1);
    QCOMPARE(entries(items), (QStringList{"不使用", "内存", "型号"}));
    QCOMPARE(items->currentIndex(), 0);
    subcategory->setCurrentIndex(2);
    QCOMPARE(entries(items), QStringList{"不使用"});
    subcategory->setCurrentIndex(0);
    QCOMPARE(entries(items), QStringList{"不使用"});
}

// No data is filled because only the widgets are checked. Both pickers start at today and
// disabled, and the box switches their enabled state and the filter's byPurchaseDate together.
void TestFrmzccx::dateBoxEnablesThePickers()
{
    TestHome home;
    EquipmentQueryWindow w(home.db());
    auto *box = child<QCheckBox>(&w, "CheckBox1");
    auto *from = child<QDateEdit>(&w, "DateTimePicker1");
    auto *to = child<QDateEdit>(&w, "DateTimePicker2");
    QCOMPARE(from->date(), QDate::currentDate());
    QCOMPARE(to->date(), QDate::currentDate());
    QVERIFY(!from->isEnabled() && !to->isEnabled());
    box->setChecked(true);
    QVERIFY(from->isEnabled() && to->isEnabled());
    QVERIFY(w.currentFilter().byPurchaseDate);
    box->setChecked(false);
    QVERIFY(!from->isEnabled() && !to->isEnabled());
    QVERIFY(!w.currentFilter().byPurchaseDate);
}

// The footer sums the three rows. Column 3: quantities 1+2+3 = 6. Column 10: 5000+3000+600 = 8600.
// Column 11: 4000.5+2000+500 = 6500.5. Column 1 shows the row count 3, and text and date columns
// stay empty. The purchase date is shown as yyyy-MM-dd.
void TestFrmzccx::queryShowsRowsFooterAndCommands()
{
    TestHome home;
    fill(home.db());
    EquipmentQueryWindow w(home.db());
    query(&w);
    DataGrid *grid = w.grid();
    QCOMPARE(shownCodes(grid), (QStringList{"2024010001", "2024010002", "2024010003"}));
    QVERIFY(rowCommandsEnabled(&w));
    QStringList titles;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        titles << grid->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    QCOMPARE(titles, (QStringList{"编号", "名称", "规格", "数量", "计量单位", "使用部门", "使用人", "存放位置", "设备大类",
                                  "设备小类", "购置金额", "当前价值", "购置日期", "购置单位", "维修单位", "使用年限",
                                  "财务编号", "当前状况"}));
    QCOMPARE(grid->footerText(0), QString("合计："));
    QCOMPARE(grid->footerText(1), QString("3"));
    QCOMPARE(grid->footerText(3).toDouble(), 6.0);
    QCOMPARE(grid->footerText(10).toDouble(), 8600.0);
    QCOMPARE(grid->footerText(11).toDouble(), 6500.5);
    for (int c : {2, 4, 5, 12, 17})
        QVERIFY(grid->footerText(c).isEmpty());
    QCOMPARE(grid->model()->displayText(0, 12), QString("2024-01-10"));
    // The rows are not red.
    QVERIFY(grid->model()->data(grid->model()->index(0, 0), Qt::ForegroundRole).value<QColor>() != QColor(Qt::red));
}

// Choosing 91 lists only E4, and the check on its name cell in column 1 expects red.
void TestFrmzccx::finalRowsAreRed()
{
    TestHome home;
    fill(home.db());
    EquipmentQueryWindow w(home.db());
    child<CodeNameList>(&w, "dqzk1")->selectCode("91");
    query(&w);
    QCOMPARE(shownCodes(w.grid()), QStringList{"2024010004"});
    QCOMPARE(w.grid()->model()->data(w.grid()->model()->index(0, 1), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
}

// A first query enables the commands. A second one that matches nothing, here an unknown code,
// disables them again.
void TestFrmzccx::queryWithoutRowsLeavesCommandsDisabled()
{
    TestHome home;
    fill(home.db());
    EquipmentQueryWindow w(home.db());
    query(&w);
    QVERIFY(rowCommandsEnabled(&w));
    child<QLineEdit>(&w, "Edit1")->setText("没有这个编号");
    query(&w);
    QVERIFY(w.grid()->rows().isEmpty());
    QVERIFY(rowCommandsDisabled(&w));
}

// With D1, S1, X1 and Contains "9", only E1 ("95") is left: E2 is in D2, E3 is in S2, and E4 is
// final. Ticking dates from 2024-01-11 then drops E1, which was bought on 2024-01-10.
void TestFrmzccx::conditionsReachTheQuery()
{
    TestHome home;
    fill(home.db());
    EquipmentQueryWindow w(home.db());
    child<CodeNameList>(&w, "bm1")->selectCode("D1");
    child<CodeNameList>(&w, "mxlb1")->selectCode("S1");
    child<CodeNameList>(&w, "lbxm1")->selectCode("X1");
    child<QComboBox>(&w, "js")->setCurrentIndex(1);  // 包含
    child<QLineEdit>(&w, "Edit2")->setText("9");
    query(&w);
    QCOMPARE(shownCodes(w.grid()), QStringList{"2024010001"});

    child<QCheckBox>(&w, "CheckBox1")->setChecked(true);
    child<QDateEdit>(&w, "DateTimePicker1")->setDate(QDate(2024, 1, 11));
    child<QDateEdit>(&w, "DateTimePicker2")->setDate(QDate(2024, 12, 31));
    query(&w);
    QVERIFY(w.grid()->rows().isEmpty());
}

void TestFrmzccx::enterInCodeRunsTheQuery_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Enter of the number pad") << int(Qt::Key_Enter);
}

// Both keys run the query from the code box. Afterwards the typed code is selected and focus stays
// in the box.
void TestFrmzccx::enterInCodeRunsTheQuery()
{
    QFETCH(int, key);
    TestHome home;
    fill(home.db());
    EquipmentQueryWindow w(home.db());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *code = child<QLineEdit>(&w, "Edit3");
    code->setFocus();
    QTest::keyClicks(code, "2024010002");
    QTest::keyClick(code, Qt::Key(key));
    QCOMPARE(shownCodes(w.grid()), QStringList{"2024010002"});
    QCOMPARE(code->selectedText(), QString("2024010002"));
    QCOMPARE(QApplication::focusWidget(), code);
}

// BitBtn3 opens the current row, row 1 (E2). The single click makes row 2 current before the
// double-click opens E3. With an empty result, editCurrent passes no code on.
void TestFrmzccx::detailAndDoubleClickOpenTheItem()
{
    Host host;
    TestHome home;
    fill(home.db());
    EquipmentQueryWindow w(home.db());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    query(&w);
    w.grid()->setCurrentRow(1);
    child<QPushButton>(&w, "BitBtn3")->click();
    QCOMPARE(host.edited, QStringList{"2024010002"});

    QTableView *view = w.grid()->view();
    const QRect cell = view->visualRect(view->model()->index(2, 1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(host.edited, (QStringList{"2024010002", "2024010003"}));

    // With nothing listed there is nothing to open.
    child<QLineEdit>(&w, "Edit3")->setText("2099");
    query(&w);
    w.editCurrent();
    QCOMPARE(host.edited.size(), 2);
}

// The picture request names the current row's code, kind ZCZP and a heading built from the item's
// name, and it is always view-only.
void TestFrmzccx::picturesAreViewOnly()
{
    Host host;
    TestHome home;
    fill(home.db());
    EquipmentQueryWindow w(home.db());
    query(&w);
    w.grid()->setCurrentRow(0);
    child<QPushButton>(&w, "BitBtn4")->click();
    QCOMPARE(host.pictures.size(), 1);
    QCOMPARE(host.pictures[0].code, QString("2024010001"));
    QCOMPARE(host.pictures[0].kind, QString("ZCZP"));
    QCOMPARE(host.pictures[0].heading, QString("设备：电脑甲"));
    QVERIFY(host.pictures[0].viewOnly);
}

// The printed rows and headings are those of the last query (D1: E1 and E3). 部门 still reads 办公室
// after bm1 moves to D2, and an unchosen person prints as the "全    部" text.
void TestFrmzccx::printsTheListWithItsHeadings()
{
    Host host;
    TestHome home;
    fill(home.db());
    EquipmentQueryWindow w(home.db());
    child<CodeNameList>(&w, "bm1")->selectCode("D1");
    query(&w);
    // A list changed after the query does not head rows it did not choose.
    child<CodeNameList>(&w, "bm1")->selectCode("D2");
    child<QPushButton>(&w, "BitBtn5")->click();
    QCOMPARE(host.printed.size(), 1);
    QCOMPARE(host.printed[0].report, QString("设备明细表"));
    QCOMPARE(host.printed[0].rows.rowCount(), 2);
    QCOMPARE(host.printed[0].rows.text(1, "zcmc"), QString("桌子"));
    const QVariantMap expected = {{"单位名称", "测试单位"}, {"部门", "办公室"}, {"使用人", "全    部"}};
    QCOMPARE(host.printed[0].variables, expected);
}

// The confirmation uses a Question icon with Cancel as default, and cancelling keeps E1. The
// second log expects two confirmations and then the message given when no row is selected.
void TestFrmzccx::deleteAsksDeletesAndQueriesAgain()
{
    TestHome home;
    Database &db = home.db();
    fill(db);
    EquipmentQueryWindow w(db);
    child<CodeNameList>(&w, "bm1")->selectCode("D1");
    query(&w);
    QCOMPARE(shownCodes(w.grid()), (QStringList{"2024010001", "2024010003"}));
    auto *deleteButton = child<QPushButton>(&w, "BitBtn2");

    {
        MessageLog cancel;
        cancel.expect("您确定要删除吗？", QMessageBox::Cancel);
        deleteButton->click();
        QCOMPARE(cancel.texts(), QStringList{"您确定要删除吗？"});
        QCOMPARE(cancel.boxes[0].icon, QMessageBox::Question);
        QCOMPARE(cancel.boxes[0].defaultButton, QMessageBox::Cancel);
    }
    QCOMPARE(count(db, "zcb", "zcbh = '2024010001'"), 1);

    MessageLog ok;
    ok.expect("您确定要删除吗？", QMessageBox::Ok).expect("您确定要删除吗？", QMessageBox::Ok).expect("请选择待删除记录！");
    w.grid()->setCurrentRow(0);
    // After the delete the same query runs again, so only E3 remains in D1.
    deleteButton->click();
    QCOMPARE(shownCodes(w.grid()), QStringList{"2024010003"});
    QCOMPARE(count(db, "zcb", "zcbh = '2024010001'"), 0);
    QCOMPARE(count(db, "mxlbxmzb", "zcbh = '2024010001'"), 0);
    QCOMPARE(count(db, "zksmb", "zcbh = '2024010001'"), 0);
    QCOMPARE(count(db, "tpb", "lsh1 = '2024010001' and lx = 'ZCZP'"), 0);

    // The last row: the list empties, the commands stay, a second 删除 has nothing to delete.
    deleteButton->click();
    QVERIFY(w.grid()->rows().isEmpty());
    QVERIFY(rowCommandsEnabled(&w));
    // The boxes are cleared so texts() reflects only the click below. With no row left it shows
    // the selection warning without asking first, and 5 − 2 = 3 items remain.
    ok.boxes.clear();
    deleteButton->click();
    QCOMPARE(ok.texts(), QStringList{"请选择待删除记录！"});
    QCOMPARE(count(db, "zcb", "1 = 1"), 3);
}

// What the window adds to the label flow (tested on a bare grid in test_datagrid): its question,
// its report and label values, and several of its rows chosen by mouse.
void TestFrmzccx::labelsForTheSelectedItems_data()
{
    QTest::addColumn<QList<int>>("added");     // rows Ctrl-clicked besides the first one
    QTest::addColumn<int>("answer");           // to the question about every listed item
    QTest::addColumn<int>("copies");           // 0: the copies dialog cancelled
    QTest::addColumn<QStringList>("printed");  // the labels' codes; empty: nothing printed
    const QString a = "2024010001", b = "2024010002", c = "2024010003";
    // After the query the first row is selected. Answering Yes to the question prints a label for
    // every listed item.
    QTest::newRow("one, every listed item") << QList<int>{} << int(QMessageBox::Yes) << 1 << QStringList{a, b, c};
    // Row 0 plus the Ctrl-clicked row 2, three copies each. The copies of one item are printed
    // together, and no question is asked.
    QTest::newRow("two, three copies each") << QList<int>{2} << int(QMessageBox::Yes) << 3
                                            << QStringList{a, a, a, c, c, c};
}

void TestFrmzccx::labelsForTheSelectedItems()
{
    QFETCH(QList<int>, added);
    QFETCH(int, answer);
    QFETCH(int, copies);
    QFETCH(QStringList, printed);
    Host host;
    TestHome home;
    fill(home.db());
    EquipmentQueryWindow w(home.db());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    query(&w);
    QTableView *view = w.grid()->view();
    for (int r : added)
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          view->visualRect(view->model()->index(r, 1)).center());
    // The responder stands in for the copies dialog and is reset afterwards so later tests get the
    // dialog's own behaviour.
    LabelPrint::setCopiesResponder([copies] { return copies; });
    MessageLog log;
    if (added.isEmpty())
        log.expect("是否为全部列出的设备打印标签？", QMessageBox::StandardButton(answer));
    child<QPushButton>(&w, "PrintLabels")->click();
    LabelPrint::setCopiesResponder({});

    // Only a single selected item raises the question.
    QCOMPARE(log.texts(), added.isEmpty() ? QStringList{"是否为全部列出的设备打印标签？"} : QStringList());
    if (printed.isEmpty()) {
        QVERIFY(host.printed.isEmpty());
        return;
    }
    QCOMPARE(host.printed.size(), 1);
    QCOMPARE(host.printed[0].report, QString("设备标签"));
    const RowSet &labels = host.printed[0].rows;
    // Labels carry exactly these five columns. An empty zcgg stays "" and the date prints as
    // yyyy-MM-dd.
    QCOMPARE(labels.columns(), (QStringList{"zcbh", "zcmc", "zcgg", "sybmmc", "gjrq"}));
    QStringList codes;
    for (int r = 0; r < labels.rowCount(); ++r)
        codes << labels.text(r, "zcbh");
    QCOMPARE(codes, printed);
    QCOMPARE(labels.row(0), (QVariantList{"2024010001", "电脑甲", "T1", "办公室", "2024-01-10"}));
    if (codes.contains("2024010003"))
        QCOMPARE(labels.row(codes.indexOf("2024010003")), (QVariantList{"2024010003", "桌子", "", "办公室", "2024-03-01"}));
    QCOMPARE(host.printed[0].variables.value("单位名称").toString(), QString("测试单位"));
}

// Whether the engine returns a date, a timestamp, or text with or without a time, the label shows
// just yyyy-MM-dd. A null value prints as "".
void TestFrmzccx::labelDateFromEitherEngine_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("printed");
    QTest::newRow("date") << QVariant(QDate(2024, 1, 10)) << "2024-01-10";
    QTest::newRow("timestamp") << QVariant(QDateTime(QDate(2024, 1, 10), QTime(15, 30))) << "2024-01-10";
    QTest::newRow("text") << QVariant("2024-01-10") << "2024-01-10";
    QTest::newRow("text with a time") << QVariant("2024-01-10 15:30:00") << "2024-01-10";
    QTest::newRow("none") << QVariant() << "";
}

// EquipmentQuery::label is called on a one-row set built by hand, so no database is involved.
void TestFrmzccx::labelDateFromEitherEngine()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, printed);
    RowSet rows(QStringList{"zcbh", "zcmc", "zcgg", "sybmmc", "gjrq"});
    rows.append({"E1", "电脑", "T1", "办公室", stored});
    QCOMPARE(EquipmentQuery::label(rows, 0), (QVariantList{"E1", "电脑", "T1", "办公室", printed}));
}

QTEST_MAIN(TestFrmzccx)
#include "test_equipmentquerywindow.moc"
