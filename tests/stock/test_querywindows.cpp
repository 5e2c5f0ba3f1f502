// The three document query windows as a storekeeper uses them: filters, summary types, the 删除
// menu with its questions, and printing with the headings of the query shown.
#include "queryfixture.h"
#include "testsupport.h"
#include "stock/documentdeletion.h"
#include "stock/stockoutquerywindow.h"
#include "stock/stockreturnquerywindow.h"
#include "stock/stockinquerywindow.h"
#include "widgets/codenamelist.h"
#include "widgets/commandhost.h"
#include "widgets/datagrid.h"
#include "widgets/printservice.h"
#include <QDateEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QtTest>
#include <memory>

using namespace StockFixture;
using namespace QueryFixture;

// Registers DocumentKind with Qt's meta-type system so it can be a QTest data column and be read
// back with QFETCH.
Q_DECLARE_METATYPE(DocumentKind)

namespace {
// Records print and help requests instead of carrying them out. Construction installs it as the
// instance of both services and destruction releases it. Tests declare it before the window, so
// the window is destroyed first and never calls a released host.
struct Host : PrintService, HelpService {
    struct Printed {
        QString report;
        RowSet rows;
        QVariantMap variables;
    };
    // Gets one entry per print call, in call order; a size of 1 shows a single click printed
    // exactly once.
    QList<Printed> printed;
    QStringList help;
    Host()
    {
        PrintService::setInstance(this);
        HelpService::setInstance(this);
    }
    ~Host()
    {
        PrintService::release(this);
        HelpService::release(this);
    }
    // Stores the report name, rows and variables as passed, so they can be compared after the test
    // has changed the window's controls.
    void print(QWidget *, const QString &report, const RowSet &rows, const QVariantMap &variables) override
    {
        printed.append({report, rows, variables});
    }
    void showHelp(const QString &caption) override { help << caption; }
};

// Maps each kind to its window. Return breaks out of the switch and reaches the final return, so
// every kind gets a window.
std::unique_ptr<DocumentQueryWindow> open(Database &db, DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::StockIn: return std::make_unique<StockInQueryWindow>(db);
    case DocumentKind::StockOut: return std::make_unique<StockOutQueryWindow>(db);
    case DocumentKind::Return: break;
    }
    return std::make_unique<StockReturnQueryWindow>(db);
}

// Runs 查询 over the fixture's days with the summary type at `summary`.
void query(DocumentQueryWindow *w, int summary = 0)
{
    // Both ends are set before the 查询 click, so the query uses this range and not the pickers'
    // starting value of today.
    child<QDateEdit>(w, "DateTimePicker1")->setDate(QDate(2024, 3, 14));
    child<QDateEdit>(w, "DateTimePicker2")->setDate(QDate(2024, 3, 18));
    // The returns window has no hzlx list, so findChild gives null there and `summary` is ignored.
    if (auto *hzlx = w->findChild<QComboBox *>("hzlx"))
        hzlx->setCurrentIndex(summary);
    // BitBtn1 is the 查询 button.
    child<QPushButton>(w, "BitBtn1")->click();
}

// Keeps the titles of the columns the view does not hide, in model order, so comparisons match
// what the user sees rather than every column the model holds.
QStringList shownTitles(DataGrid *grid)
{
    QStringList titles;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (!grid->view()->isColumnHidden(c))
            titles << grid->model()->columns()[c].title;
    return titles;
}

// Looks up a 删除 menu command by its exact text; qFatal ends the whole run if it is missing.
QAction *menuCommand(DocumentQueryWindow *w, const QString &text)
{
    for (QAction *a : w->deleteMenu()->actions())
        if (a->text() == text)
            return a;
    qFatal("no menu command");
    // Reached only after qFatal, which does not return; it just satisfies the return type.
    return nullptr;
}
}

class TestQueryWindows : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function. pubqx10 = "1" is the setting under which the delete button
    // shows (see controlsAndPermission_data), and pubtitle comes back as 单位名称 in the print
    // variables.
    void init()
    {
        logIn();
        session().pubqx10 = "1";
        session().pubtitle = "某某单位";
    }
    void controlsAndPermission_data();
    void controlsAndPermission();
    void filterLists();
    void summaryTypes_data();
    void summaryTypes();
    void amountsShownAsStored_data();
    void amountsShownAsStored();
    void endBeforeStartIsRefused();
    void deletions_data();
    void deletions();
    void cancelledQuestionDeletesNothing();
    void nothingToDelete();
    void deletedMeanwhileIsSaid();
    void failedDeletionChangesNothing();
    void engineFailuresReachTheErrorBox();
    void printsWhatTheQueryShowed_data();
    void printsWhatTheQueryShowed();
    void helpAndQuit();
};

void TestQueryWindows::controlsAndPermission_data()
{
    QTest::addColumn<DocumentKind>("kind");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("lists");
    QTest::addColumn<bool>("deleteShown");
    // The exact lists each window must have. The test compares counts as well, so an extra list
    // fails just as a missing one does.
    const QStringList outLists = {"bm1", "ry1", "lb1", "mc1", "hzlx"}, inLists = {"ghs1", "lb1", "mc1", "hzlx"},
                      returnLists = {"lb1", "mc1"};
    QTest::newRow("stock-out, may delete") << DocumentKind::StockOut << "1" << "物料出库查询" << outLists << true;
    QTest::newRow("stock-out, may not") << DocumentKind::StockOut << "0" << "物料出库查询" << outLists << false;
    QTest::newRow("stock-in, may delete") << DocumentKind::StockIn << "1" << "物料入库查询" << inLists << true;
    QTest::newRow("stock-in, may not") << DocumentKind::StockIn << "0" << "物料入库查询" << inLists << false;
    // Even with the flag at "1", the returns window keeps 删除 hidden.
    QTest::newRow("returns are never deleted here") << DocumentKind::Return << "1" << "物料出库退回查询" << returnLists << false;
}

void TestQueryWindows::controlsAndPermission()
{
    QFETCH(DocumentKind, kind);
    QFETCH(QString, flag);
    QFETCH(QString, caption);
    QFETCH(QStringList, lists);
    QFETCH(bool, deleteShown);
    TestHome home;
    fillStore(home.db());
    // Overrides init's value before the window is opened.
    session().pubqx10 = flag;
    auto w = open(home.db(), kind);
    QCOMPARE(w->windowTitle(), caption);
    QStringList present;
    // Probes all six known list names, so a list present in a window that should lack it makes the
    // counts differ.
    for (const char *name : {"bm1", "ry1", "ghs1", "lb1", "mc1", "hzlx"})
        if (w->findChild<QComboBox *>(name))
            present << name;
    QCOMPARE(present.size(), lists.size());
    for (const QString &name : lists)
        QVERIFY2(present.contains(name), qPrintable(name));
    QCOMPARE(child<QDateEdit>(w.get(), "DateTimePicker1")->date(), QDate::currentDate());
    QCOMPARE(child<QDateEdit>(w.get(), "DateTimePicker2")->date(), QDate::currentDate());
    for (const auto &[name, text] : QList<std::pair<const char *, QString>>{
             {"BitBtn1", "查询"}, {"BitBtn4", "删除"}, {"BitBtn2", "打印"}, {"BitBtn3", "退出"}, {"BitBtn15", "帮助"}})
        QCOMPARE(child<QPushButton>(w.get(), name)->text(), text);
    // BitBtn4 is 删除.
    QPushButton *deleteButton = child<QPushButton>(w.get(), "BitBtn4");
    // Shown or hidden follows the flag; enabled is a separate state. Before any query both 删除 and
    // 打印 are disabled, even where 删除 is shown.
    QCOMPARE(!deleteButton->isHidden(), deleteShown);
    QVERIFY(!deleteButton->isEnabled());
    QVERIFY(!child<QPushButton>(w.get(), "BitBtn2")->isEnabled());
    // A query enables 打印 but leaves the visibility of 删除 unchanged.
    query(w.get());
    QVERIFY(child<QPushButton>(w.get(), "BitBtn2")->isEnabled());
    QCOMPARE(!deleteButton->isHidden(), deleteShown);
}

void TestQueryWindows::filterLists()
{
    TestHome home;
    fillStore(home.db());
    // With zt set to '9', P2 is left out of ry1, which then lists one person.
    home.db().exec("update syrb set zt = '9' where syrbh = 'P2'");  // no longer in service
    StockOutQueryWindow w(home.db());
    const auto items = [](QComboBox *c) {
        QStringList t;
        for (int i = 0; i < c->count(); ++i)
            t << c->itemText(i);
        return t;
    };
    // Index 0 of every filter list is the 全    部 entry. The rest follow in the order shown, so a
    // list index picks a fixed name.
    QCOMPARE(items(child<QComboBox>(&w, "bm1")), QStringList({"全    部", "办公室", "车间"}));
    QCOMPARE(items(child<QComboBox>(&w, "ry1")), QStringList({"全    部", "张三"}));
    QCOMPARE(items(child<QComboBox>(&w, "lb1")), QStringList({"全    部", "纸张", "装订"}));
    QCOMPARE(items(child<QComboBox>(&w, "mc1")), QStringList({"全    部", "A-打印纸A4", "B-签字笔", "C-订书钉"}));
    QCOMPARE(items(child<QComboBox>(&w, "hzlx")),
             QStringList({"明细数据", "物料汇总", "部门汇总", "人员汇总", "部门物料汇总", "人员物料汇总"}));
    // Choosing a name filters by the code at its place.
    child<CodeNameList>(&w, "mc1")->setCurrentIndex(3);
    // Index 3 of mc1 is C-订书钉, so the query returns one row, whose bgypbh is C.
    query(&w);
    QCOMPARE(w.grid()->rows().rowCount(), 1);
    QCOMPARE(w.grid()->rows().text(0, "bgypbh"), QString("C"));
    // The stock-in window replaces the department and person lists with the supplier list ghs1. It
    // has four summary types instead of six.
    StockInQueryWindow in(home.db());
    QCOMPARE(items(child<QComboBox>(&in, "ghs1")), QStringList({"全    部", "文具公司", "纸业公司"}));
    QCOMPARE(items(child<QComboBox>(&in, "hzlx")), QStringList({"明细数据", "物料汇总", "供货商汇总", "供货商物料汇总"}));
}

void TestQueryWindows::summaryTypes_data()
{
    QTest::addColumn<DocumentKind>("kind");
    QTest::addColumn<int>("summary");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("footer");  // the footer under the shown columns
    QTest::addColumn<bool>("deletes");
    // In the detail view the footer puts 合计： in the first column and the row count, 4, in the
    // second. Quantity and amount are summed: 10 and 16.5 across the four stock-out lines.
    QTest::newRow("stock-out 明细数据") << DocumentKind::StockOut << 0
        << QStringList{"出库编号", "出库时间", "名称", "规格", "计量单位", "数量", "单价", "金额", "领用部门", "领用人", "领用原因", "生产单编号", "备注"}
        << 4 << QStringList{"合计：", "4", "", "", "", "10", "", "16.5", "", "", "", "", ""} << true;
    // Summary views leave the text columns of the footer blank and total only 数量 and 金额. In the
    // stock-in 物料汇总 row, 单价 is shown but has no total.
    QTest::newRow("stock-out 物料汇总") << DocumentKind::StockOut << 1 << QStringList{"名称", "规格", "计量单位", "数量", "金额"}
                                     << 3 << QStringList{"", "", "", "10", "16.5"} << false;
    QTest::newRow("stock-out 部门汇总") << DocumentKind::StockOut << 2 << QStringList{"数量", "金额", "领用部门"} << 2
                                     << QStringList{"10", "16.5", ""} << false;
    QTest::newRow("stock-out 人员汇总") << DocumentKind::StockOut << 3 << QStringList{"数量", "金额", "领用人"} << 2
                                     << QStringList{"10", "16.5", ""} << false;
    QTest::newRow("stock-out 部门物料汇总") << DocumentKind::StockOut << 4
                                       << QStringList{"名称", "规格", "计量单位", "数量", "金额", "领用部门"} << 4
                                       << QStringList{"", "", "", "10", "16.5", ""} << false;
    QTest::newRow("stock-out 人员物料汇总") << DocumentKind::StockOut << 5
                                       << QStringList{"名称", "规格", "计量单位", "数量", "金额", "领用人"} << 4
                                       << QStringList{"", "", "", "10", "16.5", ""} << false;
    QTest::newRow("stock-in 明细数据") << DocumentKind::StockIn << 0
        << QStringList{"入库编号", "入库时间", "名称", "规格", "计量单位", "数量", "单价", "金额", "供货商", "发票编号", "备注"}
        << 4 << QStringList{"合计：", "4", "", "", "", "25", "", "45", "", "", ""} << true;
    QTest::newRow("stock-in 物料汇总") << DocumentKind::StockIn << 1 << QStringList{"名称", "规格", "计量单位", "数量", "单价", "金额"}
                                    << 3 << QStringList{"", "", "", "25", "", "45"} << false;
    QTest::newRow("stock-in 供货商汇总") << DocumentKind::StockIn << 2 << QStringList{"数量", "金额", "供货商"} << 2
                                     << QStringList{"25", "45", ""} << false;
    QTest::newRow("stock-in 供货商物料汇总") << DocumentKind::StockIn << 3
                                       << QStringList{"名称", "规格", "计量单位", "数量", "金额", "供货商"} << 4
                                       << QStringList{"", "", "", "25", "45", ""} << false;
    // The returns window has one detail layout. Its footer puts the count, 1, under the third
    // column and a quantity total of 0.
    QTest::newRow("returns") << DocumentKind::Return << 0
                             << QStringList{"出库编号", "退回单编号", "退回时间", "退回原因", "名称", "规格", "计量单位", "数量", "备注"}
                             << 1 << QStringList{"合计：", "", "1", "", "", "", "", "0", ""} << false;
}

// Only detail rows enable 删除, because a summary row is not a single document line. 打印 is enabled
// after every successful query.
void TestQueryWindows::summaryTypes()
{
    QFETCH(DocumentKind, kind);
    QFETCH(int, summary);
    QFETCH(QStringList, titles);
    QFETCH(int, rows);
    QFETCH(QStringList, footer);
    QFETCH(bool, deletes);
    TestHome home;
    fillStore(home.db());
    auto w = open(home.db(), kind);
    query(w.get(), summary);
    QCOMPARE(shownTitles(w->grid()), titles);
    QCOMPARE(w->grid()->rows().rowCount(), rows);
    QStringList shownFooter;
    // The footer is read only under visible columns, so it lines up entry by entry with `titles`.
    for (int c = 0; c < w->grid()->model()->columnCount(); ++c)
        if (!w->grid()->view()->isColumnHidden(c))
            shownFooter << w->grid()->footerText(c);
    QCOMPARE(shownFooter, footer);
    QCOMPARE(child<QPushButton>(w.get(), "BitBtn4")->isEnabled(), deletes);
    QVERIFY(child<QPushButton>(w.get(), "BitBtn2")->isEnabled());
}

void TestQueryWindows::amountsShownAsStored_data()
{
    QTest::addColumn<DocumentKind>("kind");
    QTest::newRow("stock-in") << DocumentKind::StockIn;
    QTest::newRow("stock-out") << DocumentKind::StockOut;
}

// 3 × 0.3333 is stored as 0.9999 and shown so, its total too (not "1" and "56").
void TestQueryWindows::amountsShownAsStored()
{
    QFETCH(DocumentKind, kind);
    TestHome home;
    addReferenceRows(home.db());
    // A: 3 × 0.3333 = 0.9999. B: 55 × 1 = 55. The footer is 0.9999 + 55 = 55.9999.
    const QList<DocumentLine> lines = {{"A", 3, 0.3333}, {"B", 55, 1}};
    QVERIFY(stockIn(home.db(), lines, QDate(2024, 3, 15)).saved());
    // A stock-out needs stock, so the same lines are first taken in. Both documents fall on 15
    // March, inside query()'s range.
    if (kind == DocumentKind::StockOut)
        QVERIFY(stockOut(home.db(), lines, QDate(2024, 3, 15)).saved());
    auto w = open(home.db(), kind);
    query(w.get());
    // Column 7 is 金额 in both detail layouts, and the field check guards that before reading it.
    // Column 6 is 单价.
    const int amount = 7;
    QCOMPARE(w->grid()->model()->columns()[amount].field, QString("je"));
    QCOMPARE(w->grid()->model()->displayText(0, amount), QString("0.9999"));
    QCOMPARE(w->grid()->model()->displayText(0, amount - 1), QString("0.3333"));
    QCOMPARE(w->grid()->footerText(amount), QString("55.9999"));
}

void TestQueryWindows::endBeforeStartIsRefused()
{
    TestHome home;
    fillStore(home.db());
    StockOutQueryWindow w(home.db());
    MessageLog log;
    // The expected message is registered before the click that raises it.
    log.expect("起始日期不能大于截止日期！");
    child<QDateEdit>(&w, "DateTimePicker1")->setDate(QDate(2024, 3, 16));
    child<QDateEdit>(&w, "DateTimePicker2")->setDate(QDate(2024, 3, 15));
    child<QPushButton>(&w, "BitBtn1")->click();
    QCOMPARE(log.texts(), QStringList{"起始日期不能大于截止日期！"});
    // A refused query fills nothing and leaves 打印 disabled.
    QVERIFY(w.grid()->rows().isEmpty());
    QVERIFY(!child<QPushButton>(&w, "BitBtn2")->isEnabled());
    // The same day at both ends is a range of one day.
    child<QDateEdit>(&w, "DateTimePicker1")->setDate(QDate(2024, 3, 15));
    // Start and end are both 15 March now. The query succeeds with 2 rows, and no second message
    // is logged.
    child<QPushButton>(&w, "BitBtn1")->click();
    QCOMPARE(log.texts().size(), 1);
    QCOMPARE(w.grid()->rows().rowCount(), 2);
}

void TestQueryWindows::deletions_data()
{
    QTest::addColumn<DocumentKind>("kind");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("done");
    QTest::addColumn<int>("rowsLeft");
    QTest::addColumn<double>("stockOfA");  // 16 in, 7 out: 9 before
    // Deleting the selected line, the A line of 打印纸A4, leaves 3 of the 4 rows. Returning its 3
    // units to stock takes A from 9 to 12.
    QTest::newRow("stock-out line") << DocumentKind::StockOut << "当前选择商品"
                                    << "您确定要删除当前[打印纸A4]的出库记录吗？此操作将删除当前所选择商品的本次出库记录。"
                                    << "数据已成功删除！" << 3 << 12.0;
    // Deleting the whole document removes two rows. A still ends at 12, so this document's only A
    // line is the one deleted above.
    QTest::newRow("stock-out document") << DocumentKind::StockOut << "当前整笔单据"
                                        << "您确定要删除出库编号为[C20240315000]的整笔单据吗？此操作将删除整个单据所包含的所有商品。"
                                        << "数据已删除！" << 2 << 12.0;
    // Removing the A stock-in line of 10 takes stock from 9 to -1. The deletion goes ahead even
    // though stock falls below zero.
    QTest::newRow("stock-in line") << DocumentKind::StockIn << "当前选择商品"
                                   << "您确定要删除当前[打印纸A4]的入库记录吗？此操作将删除当前所选择商品的本次入库记录。"
                                   << "数据已成功删除！" << 3 << -1.0;
    QTest::newRow("stock-in document") << DocumentKind::StockIn << "当前整笔单据"
                                       << "您确定要删除入库编号为[I20240314000]的整笔单据吗？此操作将删除整个单据所包含的所有商品。"
                                       << "数据已删除！" << 2 << -1.0;
}

void TestQueryWindows::deletions()
{
    QFETCH(DocumentKind, kind);
    QFETCH(QString, command);
    QFETCH(QString, question);
    QFETCH(QString, done);
    QFETCH(int, rowsLeft);
    QFETCH(double, stockOfA);
    TestHome home;
    Database &db = home.db();
    fillStore(db);
    QCOMPARE(stockOf(db, "A"), 9.0);
    auto w = open(db, kind);
    w->show();
    query(w.get());
    MessageLog log;
    // The question is answered with Ok, followed by the done message. Line and whole-document
    // deletions use different done texts.
    log.expect(question, QMessageBox::Ok).expect(done);
    child<QPushButton>(w.get(), "BitBtn4")->click();
    QVERIFY(w->deleteMenu()->isVisible());
    // The 删除 menu has exactly two commands: the current line and the whole document.
    QCOMPARE(w->deleteMenu()->actions().size(), 2);
    menuCommand(w.get(), command)->trigger();
    QCOMPARE(log.texts(), QStringList({question, done}));
    // The question box defaults to Cancel, so pressing Enter deletes nothing.
    QCOMPARE(log.boxes.first().defaultButton, QMessageBox::Cancel);
    QCOMPARE(w->grid()->rows().rowCount(), rowsLeft);
    QCOMPARE(stockOf(db, "A"), stockOfA);
    // After the deletion the stock table still agrees with the documents.
    QVERIFY(StockLedger(db).compare().agrees());
}

void TestQueryWindows::cancelledQuestionDeletesNothing()
{
    TestHome home;
    Database &db = home.db();
    fillStore(db);
    StockOutQueryWindow w(db);
    query(&w);
    const QStringList before = contents(db);
    MessageLog log;
    log.expect(QRegularExpression("^您确定要删除出库编号为\\[C20240315000\\]的整笔单据吗？"), QMessageBox::Cancel)
        .expect(QRegularExpression("^您确定要删除当前\\[.+\\]的出库记录吗？"), QMessageBox::Cancel);
    // Both deletions are called directly, without the menu. Each still asks its question, and the
    // Cancel answer stops it.
    w.deleteDocument();
    w.deleteLine();
    QCOMPARE(log.texts().size(), 2);
    // contents() captures the whole database, so any write at all would show here.
    QCOMPARE(contents(db), before);
    QCOMPARE(w.grid()->rows().rowCount(), 4);
}

void TestQueryWindows::nothingToDelete()
{
    TestHome home;
    fillStore(home.db());
    StockInQueryWindow w(home.db());
    MessageLog log;
    log.expect("请选择待删除记录！");
    // The pickers still show today, and the store has nothing on that day.
    child<QPushButton>(&w, "BitBtn1")->click();  // today: nothing
    QVERIFY(w.grid()->rows().isEmpty());
    QVERIFY(!child<QPushButton>(&w, "BitBtn4")->isEnabled());
    QVERIFY(!child<QPushButton>(&w, "BitBtn2")->isEnabled());
    // Calling showDeleteMenu directly, with 删除 disabled, still gives the message and no menu.
    w.showDeleteMenu();
    QCOMPARE(log.texts(), QStringList{"请选择待删除记录！"});
    QVERIFY(!w.deleteMenu()->isVisible());
}

// Another workstation deleted the document after the query: said so, and the rows are shown as they are now.
void TestQueryWindows::deletedMeanwhileIsSaid()
{
    TestHome home;
    Database &db = home.db();
    fillStore(db);
    StockOutQueryWindow w(db);
    query(&w);
    // The document is deleted through a separate DocumentDeletion after the window queried. The
    // snapshot is taken afterwards, so the failed line deletion must add no change of its own.
    DocumentDeletion(db).deleteDocument(DocumentKind::StockOut, "C20240315000");
    const QStringList before = contents(db);
    MessageLog log;
    log.expect(QRegularExpression("^您确定要删除当前\\[.+\\]的出库记录吗？"), QMessageBox::Ok).expect("该记录已不存在，请重新查询。");
    w.deleteLine();
    QCOMPARE(log.texts().last(), QString("该记录已不存在，请重新查询。"));
    QCOMPARE(contents(db), before);
    // Of the 4 queried rows, the two of the deleted document are gone.
    QCOMPARE(w.grid()->rows().rowCount(), 2);
}

void TestQueryWindows::failedDeletionChangesNothing()
{
    TestHome home;
    Database &db = home.db();
    fillStore(db);
    // From here on, every update of bgypkcb fails with "disk full". A document deletion adjusts
    // stock, so it fails partway.
    TestEngine::refuse(db, "refuse", "update", "bgypkcb", {}, "disk full");
    StockOutQueryWindow w(db);
    query(&w);
    const QStringList before = contents(db);
    MessageLog log;
    log.expect(QRegularExpression("^您确定要删除出库编号为\\[C20240315000\\]的整笔单据吗？"), QMessageBox::Ok)
        .expect(QRegularExpression("disk full"));
    menuCommand(&w, "当前整笔单据")->trigger();
    // Two boxes appear, the question and the engine's error, and there is no done message. The
    // contents check shows nothing was left half written.
    QCOMPARE(log.boxes.size(), 2);
    QCOMPARE(log.boxes.last().icon, QMessageBox::Critical);
    QVERIFY(log.boxes.last().text.contains("disk full"));
    QCOMPARE(contents(db), before);
    QCOMPARE(w.grid()->rows().rowCount(), 4);
}

// A query that fails keeps the last result under its own columns; a window whose lists cannot be
// read still opens, with the engine's words in the error box.
void TestQueryWindows::engineFailuresReachTheErrorBox()
{
    TestHome home;
    Database &db = home.db();
    fillStore(db);
    StockOutQueryWindow w(db);
    query(&w);
    const QStringList titles = shownTitles(w.grid());
    QCOMPARE(w.grid()->rows().rowCount(), 4);
    // Renaming syrb makes every read of that table fail with the engine naming it.
    db.exec("alter table syrb rename to syrb_gone");
    MessageLog log;
    // One expectation covers the failed query and one covers opening the second window.
    log.expect(QRegularExpression("syrb")).expect(QRegularExpression("syrb"));
    // Summary type 2 (部门汇总) fails. The grid keeps the 4 detail rows under their old titles, and 打印
    // is disabled.
    query(&w, 2);
    QCOMPARE(log.boxes.size(), 1);
    QCOMPARE(log.boxes.last().icon, QMessageBox::Critical);
    QVERIFY(log.boxes.last().text.contains("syrb"));
    QCOMPARE(w.grid()->rows().rowCount(), 4);
    QCOMPARE(shownTitles(w.grid()), titles);
    QVERIFY(!child<QPushButton>(&w, "BitBtn2")->isEnabled());

    // The constructor reads the lists, reports the failure in one box, and the window still opens.
    StockOutQueryWindow broken(db);
    QCOMPARE(log.boxes.size(), 2);
    QVERIFY(log.boxes.last().text.contains("syrb"));
}

void TestQueryWindows::printsWhatTheQueryShowed_data()
{
    QTest::addColumn<DocumentKind>("kind");
    QTest::addColumn<int>("summary");
    QTest::addColumn<QString>("report");
    QTest::addColumn<QVariantMap>("variables");
    QTest::addColumn<int>("category");  // position in 类别
    QTest::addColumn<int>("rows");
    // 单位名称 is init's pubtitle. The dates are those query() sets.
    const QVariantMap common = {{"单位名称", "某某单位"}, {"起始日期", "2024-03-14"}, {"截止日期", "2024-03-18"}, {"类别", "纸张"}};
    // Copies the common variables, adds the party heading (部门 or 供应商) and overrides 类别.
    const auto with = [&](const QString &name, const QString &value, const QString &category = "纸张") {
        QVariantMap v = common;
        v.insert(name, value);
        v.insert("类别", category);
        return v;
    };
    QTest::newRow("stock-out 明细数据") << DocumentKind::StockOut << 0 << "物料出库明细表" << with("部门", "办公室") << 1 << 2;
    QTest::newRow("stock-out 部门汇总") << DocumentKind::StockOut << 2 << "物料出库部门汇总表" << with("部门", "办公室") << 1 << 1;
    QTest::newRow("stock-out 人员物料汇总") << DocumentKind::StockOut << 5 << "物料出库人员物料汇总表" << with("部门", "办公室") << 1 << 2;
    QTest::newRow("stock-in 物料汇总") << DocumentKind::StockIn << 1 << "物料入库商品汇总表" << with("供应商", "纸业公司") << 1 << 1;
    QTest::newRow("stock-in 供货商物料汇总") << DocumentKind::StockIn << 3 << "物料入库供应商物料汇总表" << with("供应商", "纸业公司") << 1 << 1;
    // The returns window has no department list, yet 部门 is printed as 全    部. Category index 2 is
    // 装订.
    QTest::newRow("returns") << DocumentKind::Return << 0 << "物料出库退回明细表" << with("部门", "全    部", "装订") << 2 << 1;
}

// The headings are those of the query that produced the rows, not what the lists show by now.
void TestQueryWindows::printsWhatTheQueryShowed()
{
    QFETCH(DocumentKind, kind);
    QFETCH(int, summary);
    QFETCH(QString, report);
    QFETCH(QVariantMap, variables);
    QFETCH(int, category);
    QFETCH(int, rows);
    TestHome home;
    fillStore(home.db());
    Host host;
    auto w = open(home.db(), kind);
    // ghs1 for stock-in, bm1 otherwise. The returns window has neither, so `party` is null there.
    CodeNameList *party = w->findChild<CodeNameList *>(kind == DocumentKind::StockIn ? "ghs1" : "bm1");
    if (party)
        party->setCurrentIndex(1);
    // Stock-in moves on to index 2, 纸业公司. The stock-out windows stay at index 1, 办公室.
    if (kind == DocumentKind::StockIn)
        party->setCurrentIndex(2);
    child<CodeNameList>(w.get(), "lb1")->setCurrentIndex(category);
    query(w.get(), summary);
    // After the query, every filter, the start date and the summary type are changed. The printed
    // headings must still be those of the query.
    if (party)
        party->setCurrentIndex(0);
    child<CodeNameList>(w.get(), "lb1")->setCurrentIndex(0);
    child<QDateEdit>(w.get(), "DateTimePicker1")->setDate(QDate(2024, 1, 1));
    if (auto *hzlx = w->findChild<QComboBox *>("hzlx"))
        hzlx->setCurrentIndex(0);
    child<QPushButton>(w.get(), "BitBtn2")->click();
    QCOMPARE(host.printed.size(), 1);
    QCOMPARE(host.printed[0].report, report);
    QCOMPARE(host.printed[0].variables, variables);
    // The printed rows are the ones the query returned, not a new query with the changed controls.
    QCOMPARE(host.printed[0].rows.rowCount(), rows);
}

void TestQueryWindows::helpAndQuit()
{
    TestHome home;
    Host host;
    // `host` is declared first, so it is still installed when 帮助 is clicked and outlives the
    // window.
    auto w = std::make_unique<StockReturnQueryWindow>(home.db());
    w->show();
    child<QPushButton>(w.get(), "BitBtn15")->click();
    // Help is requested with the window's caption.
    QCOMPARE(host.help, QStringList{"物料出库退回查询"});
    child<QPushButton>(w.get(), "BitBtn3")->click();
    // 退出 hides the window; the unique_ptr still owns it.
    QVERIFY(!w->isVisible());
}

// Builds a test main() that creates the application object the windows need and runs every private
// slot in declaration order, with init before each.
QTEST_MAIN(TestQueryWindows)
#include "test_querywindows.moc"
