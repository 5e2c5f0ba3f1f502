// The stock ledger window and the stock alert as a storekeeper uses them: the tree and the
// situation list choosing the rows, colours, quick find, 更新库存, printing, pictures, help, and the
// alert that the main window raises after a login only when an item is short.
#include "testsupport.h"
#include "ledgerfixture.h"
#include "stockfixture.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "core/commands.h"
#include "core/login.h"
#include "core/session.h"
#include "reference/categorytree.h"
#include "stock/stockledgerwindow.h"
#include "stock/stockalertwindow.h"
#include "stock/ledgerlist.h"
#include "stock/ledgerview.h"
#include "stock/returnsave.h"
#include "widgets/commandhost.h"
#include "widgets/datagrid.h"
#include "widgets/pictureservice.h"
#include "widgets/printservice.h"
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>

namespace {
// The main window's side: help, printing and pictures, recorded.
struct Host : HelpService, PrintService, PictureService {
    // Captions passed to showHelp, in call order; helpForEachWindow compares the whole list, so
    // one click adds exactly one entry.
    QStringList help;
    // One print request as it arrived: the report name, the rows handed over and the variables.
    // printsTheListAsShown checks that the rows keep the grid's sort order.
    struct Printed {
        QString report;
        RowSet rows;
        QVariantMap variables;
    };
    QList<Printed> printed;
    struct Pictures {
        QString owner, kind, heading;
        // Records the flag the window passes; picturesAreViewOnly requires it to be true.
        bool viewOnly;
    };
    QList<Pictures> pictures;

    // Registers this object for all three services, so the windows under test call it and not a
    // main window. The test that builds a MainWindow resets m_host first so the main window can
    // register its own.
    Host()
    {
        HelpService::setInstance(this);
        PrintService::setInstance(this);
        PictureService::setInstance(this);
    }
    // Releases all three registrations. cleanup resets m_host before m_home, so the services are
    // gone before the database is.
    ~Host()
    {
        HelpService::release(this);
        PrintService::release(this);
        PictureService::release(this);
    }
    void showHelp(const QString &caption) override { help << caption; }
    void print(QWidget *, const QString &report, const RowSet &rows, const QVariantMap &variables) override
    {
        printed.append({report, rows, variables});
    }
    void showPictures(QWidget *, const QString &owner, const QString &kind, const QString &heading, bool viewOnly) override
    {
        pictures.append({owner, kind, heading, viewOnly});
    }
};

// Matches the button text exactly and returns the first match. qFatal ends the whole test run, not
// just the current test, if no button has that text.
QPushButton *button(QWidget *w, const QString &text)
{
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    qFatal("no button %s", qPrintable(text));
}

// The codes of the rows the grid shows, in its order.
QStringList shownCodes(DataGrid *grid)
{
    return LedgerFixture::codes(grid->rows());
}

// Searches every level of the tree and needs exactly one exact match. If the QCOMPARE fails it
// returns only from this helper, so the calling test goes on with the tree unchanged.
void selectCategory(CategoryTree *tree, const QString &name)
{
    const QList<QTreeWidgetItem *> found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    QCOMPARE(found.size(), 1);
    tree->setCurrentItem(found.first());
}

// Types into the field one character at a time, as an input method commits Chinese.
void type(QLineEdit *field, const QString &text)
{
    // Focusing and clearing first means each call starts from an empty field. Every key event
    // carries one character with Key_unknown, so the field receives only the text, one search per
    // character.
    field->setFocus();
    field->clear();
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// An operator whose flag list holds thirty entries, each "1". The tests that build a MainWindow
// start their session with it.
OperatorRecord fullRights()
{
    OperatorRecord op{"0001", "管理员", {}, {}};
    for (int i = 1; i <= 30; ++i)
        op.flags << "1";
    return op;
}

// Flushes the deferred deletions of every object first, so a window closed through deleteLater is
// already gone and its QPointer reads null.
template <typename Window>
bool freed(const QPointer<Window> &w)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return w.isNull();
}
}

class TestLedgerWindows : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void opensOnEveryItem();
    void situationAndCategoryChooseTheRows_data();
    void situationAndCategoryChooseTheRows();
    void rowsAreColouredByTheirSituation();
    void quickFindMovesTheCurrentRow_data();
    void quickFindMovesTheCurrentRow();
    void rebuildAsksFirst_data();
    void rebuildAsksFirst();
    void failedRebuildShowsTheErrorAndKeepsTheLedger();
    void printsTheListAsShown();
    void picturesAreViewOnly();
    void helpForEachWindow();
    void quitLeavesNoFrame();

    void alertAfterLogin_data();
    void alertAfterLogin();
    void alertListsTheShortagesAndCloses();

private:
    // Made anew in init for each test; db() reaches the database through it, so it must outlive
    // every window that is given db().
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<Host> m_host;
    Database &db() { return m_home->db(); }
};

// Order matters: the home gives the database, Host must exist before any window asks for a
// service, and the items are added to the database the windows then read. pubtitle is what
// printing sends as 单位名称.
void TestLedgerWindows::init()
{
    m_home = std::make_unique<TestHome>();
    m_host = std::make_unique<Host>();
    StockFixture::logIn();
    session().pubtitle = "测试单位";
    LedgerFixture::addItems(db());
}

void TestLedgerWindows::cleanup()
{
    // QPointers, so a window already deleted as a child of an earlier one reads null and
    // qDeleteAll deletes nothing for it.
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<StockLedgerWindow *>(w) || qobject_cast<StockAlertWindow *>(w))
            windows.append(w);
    qDeleteAll(windows);
    m_host.reset();
    m_home.reset();
}

void TestLedgerWindows::opensOnEveryItem()
{
    StockLedgerWindow w(db());
    QCOMPARE(w.windowTitle(), QString("物料库存"));
    auto *situation = child<QComboBox>(&w, "ComboBox1");
    QStringList items;
    for (int i = 0; i < situation->count(); ++i)
        items << situation->itemText(i);
    // The indices 0 to 3 of these entries are the situation numbers used by the data rows below.
    QCOMPARE(items, QStringList({"全  部", "库存合理", "库存不足", "库存超限"}));
    QCOMPARE(situation->currentIndex(), 0);

    auto *tree = child<CategoryTree>(&w, "TreeView1");
    QVERIFY(tree->rootSelected());
    QCOMPARE(tree->topLevelItem(0)->text(0), QString("全部"));
    QStringList categories;
    for (int i = 0; i < tree->topLevelItem(0)->childCount(); ++i)
        categories << tree->topLevelItem(0)->child(i)->text(0);
    QCOMPARE(categories, QStringList({"纸张", "文具", "杂项"}));  // by code; the retired one left out

    auto *grid = child<DataGrid>(&w, "DBGridEh1");
    QCOMPARE(shownCodes(grid), QStringList({"0001", "0002", "0003", "0004", "0005", "0006", "0007"}));
    QStringList titles;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        titles << grid->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    QCOMPARE(titles, QStringList({"编号", "名称", "规格", "计量单位", "库存数量", "单价", "金额", "条形码", "助记码"}));
    // Section 0 is 编号, so the rows start in code order; the later tests rely on row 1 being 0002
    // and row 3 being 0004.
    QCOMPARE(grid->view()->horizontalHeader()->sortIndicatorSection(), 0);
    // 合计, the number of rows, the stock 5+50+20+5+10-5+1 and the amount 10+75+60+5+10-5+1.
    QCOMPARE(grid->footerText(0), QString("合计："));
    // The second footer holds the row count as text; the situation test checks that it follows the
    // filter.
    QCOMPARE(grid->footerText(1), QString("7"));
    QCOMPARE(grid->footerText(4).toDouble(), 86.0);
    QCOMPARE(grid->footerText(6).toDouble(), 156.0);
    QVERIFY(w.findChild<QLabel *>("Label2")->text() == "红色表示库存不足，蓝色表示库存太多");
    QCOMPARE(child<QLineEdit>(&w, "Edit1")->toolTip(), QString("输入办公用品编号、条形码、助记码或名称，可快速查找。"));
}

void TestLedgerWindows::situationAndCategoryChooseTheRows_data()
{
    QTest::addColumn<QString>("category");  // tree node; empty: stay on 全部
    QTest::addColumn<int>("situation");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("全部, 库存合理") << "" << 1 << QStringList{"0003", "0005"};
    QTest::newRow("全部, 库存不足") << "" << 2 << QStringList{"0001", "0006"};
    QTest::newRow("全部, 库存超限") << "" << 3 << QStringList{"0002"};
    QTest::newRow("纸张, 全  部") << "纸张" << 0 << QStringList{"0001", "0002", "0005"};
    QTest::newRow("文具, 库存不足") << "文具" << 2 << QStringList{"0006"};
    QTest::newRow("文具, 库存超限") << "文具" << 3 << QStringList{};
    QTest::newRow("杂项, 全  部") << "杂项" << 0 << QStringList{"0007"};
}

void TestLedgerWindows::situationAndCategoryChooseTheRows()
{
    QFETCH(QString, category);
    QFETCH(int, situation);
    QFETCH(QStringList, expected);
    StockLedgerWindow w(db());
    // An empty category leaves the root 全部 selected, as the window opens.
    if (!category.isEmpty())
        selectCategory(child<CategoryTree>(&w, "TreeView1"), category);
    child<QComboBox>(&w, "ComboBox1")->setCurrentIndex(situation);
    auto *grid = child<DataGrid>(&w, "DBGridEh1");
    QCOMPARE(shownCodes(grid), expected);
    QCOMPARE(grid->footerText(1), QString::number(expected.size()));
    // Back to 全部 in the list, the category stays chosen.
    child<QComboBox>(&w, "ComboBox1")->setCurrentIndex(0);
    // The expected rows come from LedgerList::stock for the tree's selected code, so this holds
    // only if the category chosen earlier is still applied.
    QCOMPARE(shownCodes(grid), LedgerFixture::codes(LedgerList::stock(db(), w.view()->tree()->selectedCode(), LedgerList::Situation::All)));
}

void TestLedgerWindows::rowsAreColouredByTheirSituation()
{
    // The ledger and the alert use the same grid name and colouring; the alert shows only 0001 and
    // 0006, which the hash also covers.
    for (const bool alert : {false, true}) {
        std::unique_ptr<QWidget> w;
        if (alert)
            w = std::make_unique<StockAlertWindow>(db());
        else
            w = std::make_unique<StockLedgerWindow>(db());
        auto *grid = child<DataGrid>(w.get(), "DBGridEh1");
        const QHash<QString, QColor> expected = {{"0001", Qt::red}, {"0002", Qt::blue}, {"0003", QColor()}, {"0004", Qt::blue},
                                                 {"0005", QColor()}, {"0006", Qt::red}, {"0007", Qt::blue}};
        const RowSet &rows = grid->rows();
        QVERIFY(rows.rowCount() > 0);
        for (int r = 0; r < rows.rowCount(); ++r) {
            const QString code = rows.text(r, "bgypbh");
            for (int c = 0; c < grid->model()->columnCount(); ++c) {
                const QVariant colour = grid->model()->index(r, c).data(Qt::ForegroundRole);
                // An invalid foreground maps to QColor() and compares equal to the entries left
                // uncoloured. Every column of a row must carry the same colour.
                QCOMPARE(colour.isValid() ? colour.value<QColor>() : QColor(), expected.value(code));
            }
        }
    }
}

void TestLedgerWindows::quickFindMovesTheCurrentRow_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("code") << "0006" << "0006";
    QTest::newRow("bar code") << "6903" << "0003";
    QTest::newRow("mnemonic in small letters") << "fyz" << "0002";
    QTest::newRow("name") << "胶水" << "0007";
    QTest::newRow("nothing: the row stays") << "墨水" << "0004";
}

void TestLedgerWindows::quickFindMovesTheCurrentRow()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    for (const bool alert : {false, true}) {
        std::unique_ptr<QWidget> w;
        if (alert)
            w = std::make_unique<StockAlertWindow>(db());
        else
            w = std::make_unique<StockLedgerWindow>(db());
        auto *grid = child<DataGrid>(w.get(), "DBGridEh1");
        // The alert holds only 0001 and 0006, so the data row's text is not used here; searching
        // 回形针 must land on 0006.
        if (alert) {
            // The alert lists the shortages only: it finds among them.
            type(child<QLineEdit>(w.get(), "Edit1"), "回形针");
            QCOMPARE(grid->rows().text(grid->currentRow(), "bgypbh"), QString("0006"));
            continue;
        }
        // The "nothing" data row expects 0004, because a search with no match leaves this starting
        // row current.
        grid->setCurrentRow(3);  // 0004
        type(child<QLineEdit>(w.get(), "Edit1"), text);
        QCOMPARE(grid->rows().text(grid->currentRow(), "bgypbh"), expected);
    }
}

void TestLedgerWindows::rebuildAsksFirst_data()
{
    QTest::addColumn<bool>("agree");
    QTest::newRow("cancel") << false;
    QTest::newRow("ok") << true;
}

// 15 in, 8 out, 3 of it returned: the rebuilt stock is 10. The list shows it at once.
void TestLedgerWindows::rebuildAsksFirst()
{
    QFETCH(bool, agree);
    using namespace StockFixture;
    db().exec("insert into gysb (gysbh, gysmc) values ('G1', '文具公司')");
    db().exec("insert into sybmb (sybmbh, sybmmc) values ('D1', '办公室')");
    db().exec("insert into syrb (syrbh, syrmc, sybmbh) values ('P1', '张三', 'D1')");
    // Emptying the ledger leaves only the rows the documents create. Setting every row to 99 and
    // adding 0001 with 1 then makes the ledger wrong in both its numbers and its rows.
    db().exec("delete from bgypkcb");
    QVERIFY(stockIn(db(), {{"0003", 10, 3}}).saved());
    QVERIFY(stockIn(db(), {{"0003", 5, 3}}).saved());
    const SaveResult out = stockOut(db(), {{"0003", 8, 3}, {"0006", 5, 1}});
    QVERIFY(out.saved());
    QVERIFY(ReturnSave(db()).save({out.number, Day, {}, {}, {{"0003", 3}}}).saved());
    db().exec("update bgypkcb set kcsl = 99");
    db().exec("insert into bgypkcb (bgypbh, kcsl, sydwbh) values ('0001', 1, '00000000')");

    StockLedgerWindow w(db());
    auto *grid = child<DataGrid>(&w, "DBGridEh1");
    // Before the rebuild the list shows exactly the ledger rows: 0003 and 0006 from the documents,
    // and the added 0001.
    QCOMPARE(shownCodes(grid), QStringList({"0001", "0003", "0006"}));
    MessageLog log;
    // Answers are given in order of expect calls; the second box appears only if the first is
    // answered Ok.
    log.expect("您确定要根据入库和出库更新库存吗？", agree ? QMessageBox::Ok : QMessageBox::Cancel);
    if (agree)
        log.expect("成功更新。");
    button(&w, "更新库存")->click();
    QCOMPARE(log.boxes.first().text, QString("您确定要根据入库和出库更新库存吗？"));
    QCOMPARE(log.boxes.first().buttons, QMessageBox::Ok | QMessageBox::Cancel);
    // Cancel is the default button, so pressing Enter on the question changes nothing.
    QCOMPARE(log.boxes.first().defaultButton, QMessageBox::Cancel);
    if (!agree) {
        QCOMPARE(log.boxes.size(), 1);
        // A cancelled question leaves the stored 99 and the listed rows untouched.
        QCOMPARE(StockFixture::stockOf(db(), "0003"), 99.0);
        QCOMPARE(shownCodes(grid), QStringList({"0001", "0003", "0006"}));
        return;
    }
    QCOMPARE(log.texts(), QStringList({"您确定要根据入库和出库更新库存吗？", "成功更新。"}));
    QCOMPARE(shownCodes(grid), QStringList({"0003", "0006"}));  // 0001 has no documents
    // 10 in + 5 in − 8 out + 3 returned = 10.
    QCOMPARE(grid->rows().value(0, "kcsl").toDouble(), 10.0);
    QCOMPARE(grid->rows().value(1, "kcsl").toDouble(), -5.0);  // only ever given out
    // An empty mismatch text is the pass condition used in both files.
    QCOMPARE(StockFixture::ledgerMismatch(db()), QString());
}

void TestLedgerWindows::failedRebuildShowsTheErrorAndKeepsTheLedger()
{
    db().exec("insert into gysb (gysbh, gysmc) values ('G1', '文具公司')");
    QVERIFY(StockFixture::stockIn(db(), {{"0003", 10, 3}}).saved());
    db().exec("update bgypkcb set kcsl = 99 where bgypbh = '0003'");  // the rebuild must put it right
    // From here on, updates of bgypkcb fail with "ledger locked"; the snapshot below is taken with
    // the wrong 99 still in place.
    TestEngine::refuse(db(), "refuse", "update", "bgypkcb", {}, "ledger locked");
    const RowSet before = LedgerList::stock(db(), LedgerList::AllCategories, LedgerList::Situation::All);
    StockLedgerWindow w(db());
    MessageLog log;
    // The second expectation matches any box whose text contains "ledger locked".
    log.expect("您确定要根据入库和出库更新库存吗？", QMessageBox::Ok).expect(QRegularExpression("ledger locked"));
    button(&w, "更新库存")->click();
    QCOMPARE(log.boxes.size(), 2);
    QCOMPARE(log.boxes.last().icon, QMessageBox::Critical);
    QVERIFY(log.boxes.last().text.contains("ledger locked"));
    const RowSet after = LedgerList::stock(db(), LedgerList::AllCategories, LedgerList::Situation::All);
    QCOMPARE(after.rowCount(), before.rowCount());
    // Every row must equal its snapshot, so the failed rebuild leaves even the wrong 99 as it was.
    for (int r = 0; r < after.rowCount(); ++r)
        QCOMPARE(after.row(r), before.row(r));
    QCOMPARE(shownCodes(child<DataGrid>(&w, "DBGridEh1")), LedgerFixture::codes(before));
}

void TestLedgerWindows::printsTheListAsShown()
{
    StockLedgerWindow w(db());
    selectCategory(child<CategoryTree>(&w, "TreeView1"), "纸张");
    auto *grid = child<DataGrid>(&w, "DBGridEh1");
    // Emits the header signal directly. With stocks 5, 10 and 50, the 纸张 items sort as 0001, 0005,
    // 0002.
    grid->view()->horizontalHeader()->sectionClicked(4);  // by 库存数量
    QCOMPARE(shownCodes(grid), QStringList({"0001", "0005", "0002"}));
    button(&w, "打印")->click();
    QCOMPARE(m_host->printed.size(), 1);
    const Host::Printed &p = m_host->printed.first();
    QCOMPARE(p.report, QString("物料库存表"));
    QCOMPARE(LedgerFixture::codes(p.rows), QStringList({"0001", "0005", "0002"}));
    QCOMPARE(p.variables.value("单位名称").toString(), QString("测试单位"));
    QCOMPARE(p.variables.value("查询条件").toString(), QString("类别：纸张"));
    // Only the two variables checked above are passed.
    QCOMPARE(p.variables.size(), 2);
}

void TestLedgerWindows::picturesAreViewOnly()
{
    StockLedgerWindow w(db());
    auto *grid = child<DataGrid>(&w, "DBGridEh1");
    // Row 1 in code order is 0002, whose heading is 物料：复印纸.
    grid->setCurrentRow(1);
    button(&w, "图片")->click();
    QCOMPARE(m_host->pictures.size(), 1);
    QCOMPARE(m_host->pictures[0].owner, QString("0002"));
    QCOMPARE(m_host->pictures[0].kind, QString("BGYPZP"));
    QCOMPARE(m_host->pictures[0].heading, QString("物料：复印纸"));
    QVERIFY(m_host->pictures[0].viewOnly);
    // An empty list has no current item: nothing opens.
    child<QComboBox>(&w, "ComboBox1")->setCurrentIndex(3);
    selectCategory(child<CategoryTree>(&w, "TreeView1"), "文具");
    QVERIFY(grid->rows().isEmpty());
    button(&w, "图片")->click();
    // Still one call: the click on the empty list did not reach the picture service.
    QCOMPARE(m_host->pictures.size(), 1);
}

void TestLedgerWindows::helpForEachWindow()
{
    StockLedgerWindow ledger(db());
    button(&ledger, "帮助")->click();
    StockAlertWindow alert(db());
    button(&alert, "帮助")->click();
    // Each window passes its own title as the help caption.
    QCOMPARE(m_host->help, QStringList({"物料库存", "库存提醒"}));
}

// Opened through its menu command, the ledger window is an MDI child; 退出 takes its frame along.
void TestLedgerWindows::quitLeavesNoFrame()
{
    m_host.reset();  // the main window registers its own services
    MainWindow main(db());
    // A fresh session after the MainWindow exists, then the login and the operator, before the
    // window is shown.
    session() = Session();
    StockFixture::logIn();
    Login::startSession(session(), fullRights());
    main.show();
    QMdiArea *area = main.mdiArea();
    // Closing can be deferred, so QTRY waits; after it, the one subwindow the command opens is the
    // ledger.
    area->closeAllSubWindows();
    QTRY_VERIFY(area->subWindowList().isEmpty());
    main.invokeCommand(Commands::StockLedger);
    QCOMPARE(area->subWindowList().size(), 1);
    QPointer<QMdiSubWindow> frame = area->subWindowList().first();
    QVERIFY(qobject_cast<StockLedgerWindow *>(frame->widget()));
    button(frame->widget(), "退出")->click();
    // The frame goes through deferred deletion too, hence the waiting check on the QPointer.
    QTRY_VERIFY(!frame);
    QVERIFY(area->subWindowList().isEmpty());
    MessageLog log;
    // main.close asks this question; the log holds its Yes before the question is asked.
    log.expect("您确定要退出吗？", QMessageBox::Yes);
    main.close();
}

void TestLedgerWindows::alertAfterLogin_data()
{
    QTest::addColumn<QStringList>("statements");  // run on the items before the login
    QTest::addColumn<bool>("shown");
    // With the items as added, 0001 and 0006 are short, so the alert must appear.
    QTest::newRow("two items short") << QStringList{} << true;
    QTest::newRow("none short") << QStringList{"update bgypb set kcxx = null"} << false;
    QTest::newRow("the short items retired") << QStringList{"update bgypb set zt = '9' where bgypbh in ('0001', '0006')"} << false;
    QTest::newRow("the short items without stock rows") << QStringList{"delete from bgypkcb where bgypbh in ('0001', '0006')"} << false;
    // 0001 is no longer short, but 0006 still is, so the alert still appears.
    QTest::newRow("one short item left") << QStringList{"update bgypb set kcxx = 0 where bgypbh = '0001'"} << true;
}

void TestLedgerWindows::alertAfterLogin()
{
    QFETCH(QStringList, statements);
    QFETCH(bool, shown);
    for (const QString &s : statements)
        db().exec(s);
    // Startup works with the main window's own services, so the recording Host is released first.
    m_host.reset();
    MainWindow main(db());
    session() = Session();
    Login::startSession(session(), fullRights());
    MessageLog log;
    // afterLogin creates the alert as a direct child of the main window, hidden, with a
    // single-shot one-second timer still running.
    QVERIFY(Startup::afterLogin(main, db()));
    main.setGeometry(100, 80, 1000, 700);
    main.show();

    const QList<StockAlertWindow *> alerts = main.findChildren<StockAlertWindow *>(Qt::FindDirectChildrenOnly);
    QCOMPARE(alerts.size(), 1);
    QPointer<QWidget> alert = alerts.first();
    StockAlertWindow *a = alerts.first();
    QVERIFY(!a->isVisible());
    QVERIFY(a->isWindow());
    QVERIFY(a->timer()->isActive());
    QVERIFY(a->timer()->isSingleShot());
    QCOMPARE(a->timer()->interval(), 1000);
    QVERIFY(main.mdiArea()->subWindowList().size() <= 1);  // the navigation panel only

    a->showOrDiscard();  // what the timer does
    // Without shortages, showOrDiscard deletes the alert and raises no message box.
    if (!shown) {
        QVERIFY(freed(alert));
        QVERIFY(log.boxes.isEmpty());
        return;
    }
    QVERIFY(!freed(alert));
    QVERIFY(a->isVisible());
    QVERIFY(!a->timer()->isActive());
    // A top-level window that stays on top, not an MDI child, centred on the main frame to within
    // 20 pixels across and 40 down.
    QVERIFY(a->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!qobject_cast<QMdiSubWindow *>(a->parentWidget()));
    QVERIFY(qAbs(a->geometry().center().x() - main.frameGeometry().center().x()) <= 20);
    QVERIFY(qAbs(a->geometry().center().y() - main.frameGeometry().center().y()) <= 40);
    QVERIFY(log.boxes.isEmpty());
    // 知道了 closes the alert, and the flush in freed shows it is deleted.
    button(a, "知道了")->click();
    QVERIFY(freed(alert));
    MessageLog quit;
    quit.expect("您确定要退出吗？", QMessageBox::Yes);
    main.close();
}

void TestLedgerWindows::alertListsTheShortagesAndCloses()
{
    // Made without a parent and tracked by a QPointer, so the Escape at the end can be seen to
    // free it; cleanup collects it if a check fails first.
    QPointer<StockAlertWindow> w = new StockAlertWindow(db());
    QCOMPARE(w->windowTitle(), QString("库存提醒"));
    QVERIFY(w->findChild<QLabel *>("Label1")->text() == "以下商品库存不足：");
    QVERIFY(w->view()->tree()->rootSelected());
    auto *grid = child<DataGrid>(w, "DBGridEh1");
    QCOMPARE(shownCodes(grid), QStringList({"0001", "0006"}));
    QStringList titles;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        titles << grid->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    QCOMPARE(titles, QStringList({"编号", "名称", "规格", "计量单位", "库存数量", "单价", "金额"}));
    QCOMPARE(grid->footerText(0), QString("合计："));
    QCOMPARE(grid->footerText(1), QString("2"));
    QCOMPARE(grid->footerText(4).toDouble(), 0.0);   // 5 + -5
    QCOMPARE(grid->footerText(6).toDouble(), 5.0);   // 10 + -5
    // The category filter works in the alert too: only 0001 is both short and in 纸张.
    selectCategory(w->view()->tree(), "纸张");
    QCOMPARE(shownCodes(grid), QStringList({"0001"}));
    // With a shortage listed, showOrDiscard shows the window and does not delete it.
    w->showOrDiscard();
    QVERIFY(w->isVisible());
    // Escape closes the alert and it is deleted, just as 知道了 does.
    QTest::keyClick(w, Qt::Key_Escape);
    QVERIFY(freed(w));
}

QTEST_MAIN(TestLedgerWindows)
#include "test_ledgerwindows.moc"
