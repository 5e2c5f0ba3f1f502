/*
 * Drives the reference-list editing window through its widgets as a user would (typing, Return,
 * clicks, row activation) and checks both what it shows and what reaches the database. Each test
 * gets a fresh TestHome and a reset session holding three departments and the save rights, and
 * cleanup drops that home again. Message boxes never appear: MessageLog answers the ones a test
 * lists with expect and records their text, icon and default button. Help requests are caught by
 * HelpRecorder, set as the HelpService instance for one test only.
 */
#include "testsupport.h"
#include "waiting.h"
#include "core/session.h"
#include "reference/listeditwindow.h"
#include "widgets/codenamelist.h"
#include "widgets/commandhost.h"
#include "widgets/datagrid.h"
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

namespace {
// Records each caption passed to showHelp instead of showing anything, so a test can compare which
// documents were asked for and in what order.
struct HelpRecorder : HelpService {
    QStringList shown;
    void showHelp(const QString &caption) override { shown << caption; }
};

// Sends each character as its own key event that carries only text (key code Key_unknown), so
// characters with no key of their own, like the Chinese names, still arrive as typed input.
void typeText(QWidget *w, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}
}

class TestListEditWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void listShowsStatusAndRedRows();
    void enterWalksToSaveAndPressesIt();
    void modifyLoadsAndSavesTheRow();
    void deleteAsksAndChecksUsage();
    void withoutTheRightSaveAndDeleteAreOff();
    void personsOfferOnlyValidDepartments();
    void conditionStartingWith9AsksFirst();
    void detailItemsFollowTheChosenSubcategory();
    void helpShowsTheWindowsDocument();
    void engineErrorReachesTheErrorBox();

private:
    // Looks the spec up by window class name and dereferences it, so the name must be one
    // ReferenceSpecs knows; the window is shown active so focus checks work.
    std::unique_ptr<ListEditWindow> open(const QString &className);
    std::unique_ptr<TestHome> m_home;
};

void TestListEditWindow::init()
{
    m_home = std::make_unique<TestHome>();
    // Resetting the session keeps a right turned off by one test, such as pubqx22 = "0", from
    // reaching the next.
    session() = Session();
    session().pubsydwbh = "00000000";
    session().pubqx22 = session().pubqx26 = session().pubqx29 = "1";
    Database &db = m_home->db();
    // Three status cases: '01' null shows as valid, '02' with '9' is invalid and drawn red, '03'
    // with '0' is valid.
    db.exec("insert into sybmb (sybmbh, sybmmc, zt) values ('01', '办公室', null)");
    db.exec("insert into sybmb (sybmbh, sybmmc, zt) values ('02', '财务处', '9')");
    db.exec("insert into sybmb (sybmbh, sybmmc, zt) values ('03', '后勤处', '0')");
}

void TestListEditWindow::cleanup()
{
    // Dropping the home here ends each test's database before the next init builds a new one.
    m_home.reset();
}

std::unique_ptr<ListEditWindow> TestListEditWindow::open(const QString &className)
{
    auto w = std::make_unique<ListEditWindow>(*ReferenceSpecs::find(className), m_home->db());
    showActive(w.get());
    return w;
}

void TestListEditWindow::listShowsStatusAndRedRows()
{
    auto w = open("TFrmbmxx");
    QCOMPARE(w->windowTitle(), QString("部门信息"));
    RowSetModel *model = w->grid()->model();
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QString("部门编号"));
    // Column 2 is the status; a null status still reads as valid.
    QCOMPARE(model->index(0, 2).data().toString(), QString("有效"));  // null status
    QCOMPARE(model->index(1, 2).data().toString(), QString("无效"));
    QCOMPARE(model->index(1, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    QVERIFY(!model->index(0, 0).data(Qt::ForegroundRole).isValid());
    QVERIFY(w->grid()->view()->horizontalHeader()->isSortIndicatorShown());
    QCOMPARE(w->grid()->view()->horizontalHeader()->sortIndicatorSection(), 0);
    // A window opens ready to add, with the cursor in the code field.
    QVERIFY(w->isAdding());
    QCOMPARE(QApplication::focusWidget(), w->findChild<QLineEdit *>("Edit1"));
}

void TestListEditWindow::enterWalksToSaveAndPressesIt()
{
    auto w = open("TFrmbmxx");
    MessageLog log;
    log.expect("保存成功。").expect("该部门编号已存在，请重新输入。");
    auto *code = w->findChild<QLineEdit *>("Edit1");
    code->setFocus();
    // The blanks around the code are trimmed: the row is found below as '04'.
    QTest::keyClicks(code, " 04 ");
    QTest::keyClick(code, Qt::Key_Return);
    auto *name = w->findChild<QLineEdit *>("Edit2");
    QCOMPARE(QApplication::focusWidget(), name);
    typeText(name, "仓库");
    // Return moves from code to name to status list to the save button, and Return on that button
    // saves.
    QTest::keyClick(name, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w->findChild<QComboBox *>("ComboBox1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w->findChild<QPushButton *>("BitBtn1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(log.texts(), QStringList({"保存成功。"}));
    QCOMPARE(m_home->db().scalar("select sybmmc from sybmb where sybmbh = '04'").toString(), QString("仓库"));
    // The grid is reloaded after a save: three rows plus the new one.
    QCOMPARE(w->grid()->rows().rowCount(), 4);
    // After a save the window is ready for the next one.
    QVERIFY(w->isAdding());
    QVERIFY(code->text().isEmpty());
    QCOMPARE(QApplication::focusWidget(), code);

    // The same code again is refused.
    code->setText("04");
    name->setText("另一个");
    w->findChild<QPushButton *>("BitBtn1")->click();
    QCOMPARE(log.texts().last(), QString("该部门编号已存在，请重新输入。"));
    // A refused duplicate puts the cursor back on the code.
    QCOMPARE(QApplication::focusWidget(), code);
}

void TestListEditWindow::modifyLoadsAndSavesTheRow()
{
    auto w = open("TFrmbmxx");
    MessageLog log;
    log.expect("保存成功。");
    w->grid()->setCurrentRow(1);
    emit w->grid()->rowActivated(1);  // a double-click
    auto *code = w->findChild<QLineEdit *>("Edit1");
    QCOMPARE(code->text(), QString("02"));
    // While modifying, the code cannot be edited, so the row's key stays the same.
    QVERIFY(!code->isEnabled());
    QCOMPARE(w->findChild<QComboBox *>("ComboBox1")->currentText(), QString("无效"));
    QCOMPARE(QApplication::focusWidget(), w->findChild<QLineEdit *>("Edit2"));
    // Index 0 is stored as status '0', as the check below shows ('财务部' followed by '0').
    w->findChild<QComboBox *>("ComboBox1")->setCurrentIndex(0);
    w->findChild<QLineEdit *>("Edit2")->setText("财务部");
    w->findChild<QPushButton *>("BitBtn1")->click();
    QCOMPARE(log.texts(), QStringList({"保存成功。"}));
    QCOMPARE(m_home->db().scalar("select sybmmc || zt from sybmb where sybmbh = '02'").toString(), QString("财务部0"));
    QVERIFY(w->isAdding());
}

void TestListEditWindow::deleteAsksAndChecksUsage()
{
    auto w = open("TFrmbmxx");
    m_home->db().exec("insert into syrb (syrbh, syrmc, sybmbh) values ('0001', '张三', '01')");
    auto *remove = w->findChild<QPushButton *>("BitBtn5");
    w->grid()->setCurrentRow(0);
    {
        MessageLog cancel;
        cancel.expect("您确定要删除吗？", QMessageBox::Cancel);
        remove->click();
        QCOMPARE(cancel.texts(), QStringList({"您确定要删除吗？"}));
        // The question defaults to Cancel, so a stray Return does not delete.
        QCOMPARE(cancel.boxes[0].defaultButton, QMessageBox::Cancel);
    }
    MessageLog ok;
    // Three boxes in order: the question for '01', its refusal because person 0001 uses it, then
    // the question for the unused '03'.
    ok.expect("您确定要删除吗？", QMessageBox::Ok)
        .expect("该项目已在人员登记中使用，不能删除！请先更改后再删除。或设置为无效。")
        .expect("您确定要删除吗？", QMessageBox::Ok);
    remove->click();
    QCOMPARE(ok.texts().last(), QString("该项目已在人员登记中使用，不能删除！请先更改后再删除。或设置为无效。"));
    w->grid()->setCurrentRow(2);
    remove->click();
    // Deleting '03' asked only the question; no success message follows.
    QCOMPARE(ok.boxes.size(), 3);  // the question only
    QCOMPARE(w->grid()->rows().rowCount(), 2);

    // An empty list: nothing asked.
    m_home->db().exec("delete from sybmb");
    w->reloadList();
    remove->click();
    // With no rows there is nothing to delete, so no box is shown.
    QCOMPARE(ok.boxes.size(), 3);
}

void TestListEditWindow::withoutTheRightSaveAndDeleteAreOff()
{
    // Without this right the department window disables save and delete.
    session().pubqx22 = "0";
    auto w = open("TFrmbmxx");
    QVERIFY(!w->findChild<QPushButton *>("BitBtn1")->isEnabled());
    QVERIFY(!w->findChild<QPushButton *>("BitBtn5")->isEnabled());
    w->modifyEntry();  // browsing still works
    QCOMPARE(w->findChild<QLineEdit *>("Edit1")->text(), QString("01"));
    // The material category window checks a different right, which init left on.
    auto other = open("TFrmbgyplb");  // governed by another flag
    QVERIFY(other->findChild<QPushButton *>("BitBtn1")->isEnabled());
}

void TestListEditWindow::personsOfferOnlyValidDepartments()
{
    m_home->db().exec("insert into syrb (syrbh, syrmc, sybmbh, zt) values ('0001', '张三', '02', '0')");
    m_home->db().exec("insert into syrb (syrbh, syrmc, sybmbh, zt) values ('0002', '李四', '01', '0')");
    m_home->db().exec("update lshb set rylsh = 3");
    auto w = open("TFrmryxx");
    auto *departments = w->findChild<CodeNameList *>("bm1");
    // Department '02' (status '9') is left out: item 0 is 办公室 ('01') and item 1 is 后勤处 ('03').
    QCOMPARE(departments->count(), 2);
    QCOMPARE(departments->itemText(1), QString("后勤处"));
    QVERIFY(w->findChild<QLineEdit *>("Edit1")->isHidden());
    QCOMPARE(QApplication::focusWidget(), w->findChild<QLineEdit *>("Edit2"));

    // A person of a retired department: the list keeps what it showed.
    departments->setCurrentIndex(1);
    const RowSet &rows = w->grid()->rows();
    int retiredRow = -1;
    // The row is found by person code rather than by position in the grid.
    for (int r = 0; r < rows.rowCount(); ++r)
        if (rows.text(r, "syrbh") == "0001")
            retiredRow = r;
    w->grid()->setCurrentRow(retiredRow);
    w->modifyEntry();
    QCOMPARE(departments->currentText(), QString("后勤处"));

    MessageLog log;
    log.expect("保存成功。");
    w->newEntry();
    w->findChild<QLineEdit *>("Edit2")->setText("王五");
    // Index 0 is 办公室, stored below as '01'.
    departments->setCurrentIndex(0);
    w->findChild<QPushButton *>("BitBtn1")->click();
    QCOMPARE(log.texts(), QStringList({"保存成功。"}));
    QCOMPARE(m_home->db().scalar("select sybmbh from syrb where syrmc = '王五'").toString(), QString("01"));
}

void TestListEditWindow::conditionStartingWith9AsksFirst()
{
    auto w = open("TFrmzczk");
    auto *code = w->findChild<QLineEdit *>("Edit1");
    auto *name = w->findChild<QLineEdit *>("Edit2");
    auto *save = w->findChild<QPushButton *>("BitBtn1");
    {
        MessageLog cancel;
        cancel.expect("您确定要增加一个设备状况编号以9开头的记录吗？", QMessageBox::Cancel);
        code->setText("9A");
        name->setText("报废");
        save->click();
        QCOMPARE(cancel.texts(), QStringList({"您确定要增加一个设备状况编号以9开头的记录吗？"}));
    }
    // Cancelling the question stores nothing.
    QCOMPARE(m_home->db().scalar("select count(*) from zczkb").toInt(), 0);
    MessageLog log;
    log.expect("保存成功。").expect("您确定要增加一个设备状况编号以9开头的记录吗？", QMessageBox::Ok).expect("保存成功。");
    code->setText(" 9B");  // a leading blank: not asked, stored trimmed
    name->setText("报废");
    save->click();
    QCOMPARE(log.texts(), QStringList({"保存成功。"}));
    QCOMPARE(m_home->db().scalar("select zczkbh from zczkb").toString(), QString("9B"));
    // Changing it asks again.
    w->modifyEntry();
    save->click();
    QCOMPARE(log.texts().mid(1), QStringList({"您确定要增加一个设备状况编号以9开头的记录吗？", "保存成功。"}));
}

void TestListEditWindow::detailItemsFollowTheChosenSubcategory()
{
    Database &db = m_home->db();
    // Subcategory '0003' has status '9'; items '0001' and '0002' both belong to '0001', the second
    // with status '9' and zdbz '1'.
    db.exec("insert into mxlbb (mxlbbh, mxlbmc, lbbh, zt) values ('0001', '台式电脑', '01', '0')");
    db.exec("insert into mxlbb (mxlbbh, mxlbmc, lbbh, zt) values ('0002', '打印机', '01', '0')");
    db.exec("insert into mxlbb (mxlbbh, mxlbmc, lbbh, zt) values ('0003', '旧分类', '01', '9')");
    db.exec("insert into mxlbxmb (lbxmbh, lbxmmc, mxlbbh, zdbz, zt) values ('0001', 'CPU', '0001', '0', '0')");
    db.exec("insert into mxlbxmb (lbxmbh, lbxmmc, mxlbbh, zdbz, zt) values ('0002', '内存', '0001', '1', '9')");
    db.exec("update lshb set mxlbxmlsh = 3");
    auto w = open("TFrmmxlbxm");
    auto *subcategories = w->findChild<CodeNameList *>("bm1");
    // Only the two valid subcategories are offered.
    QCOMPARE(subcategories->count(), 2);
    QCOMPARE(w->findChild<QPushButton *>("BitBtn2")->text(), QString("新增"));
    RowSetModel *model = w->grid()->model();
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(185, 209, 234));
    QVERIFY(!model->index(1, 0).data(Qt::BackgroundRole).isValid());
    // Item '0002' has status '9', so it is red.
    QCOMPARE(model->index(1, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));

    subcategories->setCurrentIndex(1);
    // Switching to 打印机 ('0002') shows only its items, and it has none yet.
    QCOMPARE(model->rowCount(), 0);
    MessageLog log;
    log.expect("保存成功。");
    w->findChild<QLineEdit *>("Edit2")->setText("打印方式");
    w->findChild<QPushButton *>("BitBtn1")->click();
    QCOMPARE(log.texts(), QStringList({"保存成功。"}));
    QCOMPARE(model->rowCount(), 1);
    // The new item takes the chosen subcategory '0002' and zdbz '1', giving '00021'.
    QCOMPARE(db.scalar("select mxlbbh || zdbz from mxlbxmb where lbxmmc = '打印方式'").toString(), QString("00021"));
}

void TestListEditWindow::helpShowsTheWindowsDocument()
{
    HelpRecorder help;
    HelpService::setInstance(&help);
    // Clicks each window's help button in this order, so the recorded captions follow the same
    // order.
    for (const QString name : {"TFrmdwxx", "TFrmbmxx", "TFrmryxx", "TFrmmxlbxm", "TFrmbgyplb"}) {
        auto w = open(name);
        auto *button = w->findChild<QPushButton *>("BitBtn15");
        QVERIFY2(button, qPrintable(name));
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        button->click();
    }
    QCOMPARE(help.shown, QStringList({"单位信息", "部门信息", "人员信息", "明细类别项目", "物料类别"}));
    // These windows have no help button at all.
    for (const QString name : {"TFrmzclb", "TFrmmxlb", "TFrmzcjldw", "TFrmzczk", "TFrmjldw", "TFrmgysxx"})
        QVERIFY2(!open(name)->findChild<QPushButton *>("BitBtn15"), qPrintable(name));
    // The recorder goes out of scope when the test ends, so it is unset before that.
    HelpService::setInstance(nullptr);
}

// A full disk is not a duplicate: the user sees the engine's words in the error box, not "保存失败。".
void TestListEditWindow::engineErrorReachesTheErrorBox()
{
    auto w = open("TFrmbmxx");
    // The trigger aborts every insert on sybmb with the engine's own message, the way a full disk
    // would.
    m_home->db().exec("create trigger full_disk before insert on sybmb begin select raise(abort, 'database or disk is full'); end");
    MessageLog log;
    log.expect(QRegularExpression("database or disk is full"));
    w->findChild<QLineEdit *>("Edit1")->setText("04");
    w->findChild<QLineEdit *>("Edit2")->setText("仓库");
    QTest::mouseClick(w->findChild<QPushButton *>("BitBtn1"), Qt::LeftButton);
    QCOMPARE(log.boxes.size(), 1);
    // The engine's text arrives as one critical box, not as the duplicate-code message.
    QCOMPARE(log.boxes[0].icon, QMessageBox::Critical);
    QVERIFY(log.boxes[0].text.contains("database or disk is full"));
    // The failed insert leaves only the three departments from init.
    QCOMPARE(m_home->db().scalar("select count(*) from sybmb").toInt(), 3);
}

QTEST_MAIN(TestListEditWindow)
#include "test_listeditwindow.moc"
