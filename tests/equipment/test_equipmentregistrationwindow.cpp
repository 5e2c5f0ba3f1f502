// The registration window driven as a user drives it: messages in order, new and loaded items,
// locks, a final condition, the operator's rights, printing, pictures and the "增加" shortcuts.
#include "testsupport.h"
#include "waiting.h"
#include "core/commands.h"
#include "core/session.h"
#include "equipment/equipmentregistrationwindow.h"
#include "widgets/codenamelist.h"
#include "widgets/commandhost.h"
#include "widgets/datagrid.h"
#include "widgets/pictureservice.h"
#include "widgets/printservice.h"
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

namespace {
// One object serves as command host, print service and picture service. The constructor installs
// it as each instance and the destructor releases all three, so each test gets a fresh one from
// init. It records calls instead of acting on them.
struct Host : CommandHost, PrintService, PictureService {
    QStringList enabled, invoked;
    QString report;
    QVariantMap variables;
    // printedRows stays -1 until print is called.
    int printedRows = -1;
    QString pictureOwner;
    bool pictureViewOnly = false;
    Host()
    {
        CommandHost::setInstance(this);
        PrintService::setInstance(this);
        PictureService::setInstance(this);
    }
    ~Host()
    {
        CommandHost::release(this);
        PrintService::release(this);
        PictureService::release(this);
    }
    // A command is enabled only if a test has added it to enabled, and invoking one only records
    // its name.
    bool isCommandEnabled(const QString &c) const override { return enabled.contains(c); }
    void invokeCommand(const QString &c) override { invoked << c; }
    void print(QWidget *, const QString &r, const RowSet &rows, const QVariantMap &v) override
    {
        report = r;
        printedRows = rows.rowCount();
        variables = v;
    }
    void showPictures(QWidget *, const QString &owner, const QString &kind, const QString &, bool viewOnly) override
    {
        // The owner is recorded as kind:owner, for example "ZCZP:" followed by the item code.
        pictureOwner = kind + ":" + owner;
        pictureViewOnly = viewOnly;
    }
};

void click(QWidget *w, const char *button)
{
    // child looks the button up by object name, and click runs the same handler a mouse click
    // would.
    child<QPushButton>(w, button)->click();
}
}

class TestFrmzcrl : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void creationFillsListsAndChains();
    void messagesInOrder();
    void newItemSavedAndWindowReady();
    void loadedItemLocksAndSave();
    void loadedItemShowsItsOwnPerson();
    void finalConditionAsksAndEndsChanges();
    void withoutRightViewOnly();
    void printAndPicturesNeedSavedItem();
    void shortcutsNeedTheRight();
    void newItemNeverInheritsALockedValue_data();
    void newItemNeverInheritsALockedValue();
    void newItemNeedsTheRightToRegister();
    void enterOnTheLastDetailCommitsAndMovesOn();

private:
    EquipmentRegistrationWindow *window();
    QString saveNewItem(EquipmentRegistrationWindow *w, const QString &name, const QString &cpu);
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<Host> m_host;
    // These are guarded pointers because windows delete themselves on close, for example after an
    // edit save or a shortcut. Windows already gone come back null and are skipped in cleanup.
    QList<QPointer<EquipmentRegistrationWindow>> m_windows;
};

void TestFrmzcrl::init()
{
    m_home = std::make_unique<TestHome>();
    m_host = std::make_unique<Host>();
    Database &db = m_home->db();
    // This file has two categories, each with one subcategory, and two departments, each with one
    // person, so changing a list visibly changes the lists chained to it. Only subcategory 0001
    // has detail items.
    for (const char *sql : {
             "insert into zclbb (lbbh, lbmc, zt) values ('01', '计算机', '0')",
             "insert into zclbb (lbbh, lbmc, zt) values ('02', '家具', '0')",
             "insert into mxlbb (mxlbbh, mxlbmc, lbbh, zt) values ('0001', '台式机', '01', '0')",
             "insert into mxlbb (mxlbbh, mxlbmc, lbbh, zt) values ('0002', '桌子', '02', '0')",
             "insert into mxlbxmb (lbxmbh, lbxmmc, mxlbbh, txsm, zdbz, zt) values ('0001', 'CPU', '0001', '填写型号', '1', '0')",
             "insert into mxlbxmb (lbxmbh, lbxmmc, mxlbbh, txsm, zdbz, zt) values ('0002', '序列号', '0001', '机身背面', '0', '0')",
             "insert into jldwb (jldwbh, jldwmc, zt) values ('01', '台', '0')",
             "insert into sybmb (sybmbh, sybmmc, zt) values ('01', '办公室', '0')",
             "insert into sybmb (sybmbh, sybmmc, zt) values ('02', '财务科', '0')",
             "insert into syrb (syrbh, syrmc, sybmbh, zt) values ('0001', '张三', '01', '0')",
             "insert into syrb (syrbh, syrmc, sybmbh, zt) values ('0002', '李四', '02', '0')",
             "insert into zczkb (zczkbh, zczkmc) values ('01', '在用')",
             "insert into zczkb (zczkbh, zczkmc) values ('91', '报废')"})
        db.exec(QString::fromUtf8(sql));
    session().pubczybh = "0001";
    session().pubsydwbh = "01";
    session().pubqx1 = "1";
    session().pubqx8 = "1";
}

void TestFrmzcrl::cleanup()
{
    // Windows are deleted first, while the database and the registered services they use still
    // exist.
    for (const QPointer<EquipmentRegistrationWindow> &w : m_windows)
        delete w.data();
    m_windows.clear();
    m_host.reset();
    m_home.reset();
}

EquipmentRegistrationWindow *newRegistrationWindow(Database &db)
{
    auto *w = new EquipmentRegistrationWindow(db);
    // With WA_DeleteOnClose, closing a window deletes it. The tests see this through a QPointer
    // after flushing deferred deletes.
    w->setAttribute(Qt::WA_DeleteOnClose);
    showActive(w);
    return w;
}

EquipmentRegistrationWindow *TestFrmzcrl::window()
{
    EquipmentRegistrationWindow *w = newRegistrationWindow(m_home->db());
    m_windows << w;
    return w;
}

QString TestFrmzcrl::saveNewItem(EquipmentRegistrationWindow *w, const QString &name, const QString &cpu)
{
    child<QLineEdit>(w, "Edit2")->setText(name);
    DataGrid *grid = child<DataGrid>(w, "DBGridEh1");
    // Column 1 of the grid holds the value, and row 0 is the CPU item.
    grid->model()->setData(grid->model()->index(0, 1), cpu, Qt::EditRole);
    MessageLog log;
    log.expect("保存成功。");
    click(w, "BitBtn1");
    // The code is read back by name, so the names saved within one test must differ.
    return m_home->db().scalar("select zcbh from zcb where zcmc = :n", {{"n", name}}).toString();
}

void TestFrmzcrl::creationFillsListsAndChains()
{
    EquipmentRegistrationWindow *w = window();
    QCOMPARE(w->windowTitle(), QString("设备登记"));
    QCOMPARE(child<QLabel>(w, "Label16")->text(), QString("状态：新增"));
    QCOMPARE(child<CodeNameList>(w, "syr1")->count(), 2);  // every valid person until a department is chosen
    // The first subcategory is selected at creation. Memo1 shows the txsm of the current detail
    // row, here row 0.
    QCOMPARE(child<CodeNameList>(w, "mxlb1")->currentCode(), QString("0001"));
    QCOMPARE(w->detailRows().rowCount(), 2);
    QCOMPARE(child<QPlainTextEdit>(w, "Memo1")->toPlainText(), QString("填写型号"));
    QVERIFY(child<QLineEdit>(w, "Edit2")->hasFocus() || !QApplication::focusWidget());

    // Category 02 refills mxlb1 with its only subcategory, 0002, which has no detail items, so the
    // grid empties and Memo1 clears. Department 02 narrows syr1 to its one person.
    child<CodeNameList>(w, "lb1")->setCurrentIndex(1);
    QCOMPARE(child<CodeNameList>(w, "mxlb1")->currentText(), QString("桌子"));
    QCOMPARE(w->detailRows().rowCount(), 0);
    QCOMPARE(child<QPlainTextEdit>(w, "Memo1")->toPlainText(), QString());
    child<CodeNameList>(w, "bm1")->setCurrentIndex(1);
    QCOMPARE(child<CodeNameList>(w, "syr1")->count(), 1);
    QCOMPARE(child<CodeNameList>(w, "syr1")->currentText(), QString("李四"));
}

void TestFrmzcrl::messagesInOrder()
{
    EquipmentRegistrationWindow *w = window();
    MessageLog log;
    // The expected messages are answered in order. The first click only gets as far as the name
    // message and moves focus to Edit2.
    log.expect("请输入名称！").expect("数量输入错误！");
    click(w, "BitBtn1");
    QCOMPARE(log.texts(), QStringList{"请输入名称！"});
    QVERIFY(child<QLineEdit>(w, "Edit2")->hasFocus());
    child<QLineEdit>(w, "Edit2")->setText("电脑");
    // The cleared amount and years come back as "0" after the click, while the empty quantity
    // stops the save, so no row is written.
    child<QLineEdit>(w, "Edit5")->clear();
    child<QLineEdit>(w, "Edit7")->clear();
    child<QLineEdit>(w, "Edit4")->clear();
    click(w, "BitBtn1");
    QCOMPARE(log.texts().last(), QString("数量输入错误！"));
    QVERIFY(child<QLineEdit>(w, "Edit4")->hasFocus());
    QCOMPARE(child<QLineEdit>(w, "Edit5")->text(), QString("0"));
    QCOMPARE(child<QLineEdit>(w, "Edit7")->text(), QString("0"));
    QCOMPARE(m_home->db().scalar("select count(*) from zcb").toInt(), 0);

    // The numeric filter: a lone point becomes 0.0.
    QLineEdit *amount = child<QLineEdit>(w, "Edit5");
    amount->clear();
    QTest::keyClicks(amount, "12.34");
    QCOMPARE(amount->text(), QString("12.34"));
    amount->clear();
    QTest::keyClicks(amount, ".");
    QCOMPARE(amount->text(), QString("0.0"));
}

void TestFrmzcrl::newItemSavedAndWindowReady()
{
    EquipmentRegistrationWindow *w = window();
    const QString code = saveNewItem(w, "电脑", "i7");
    // After a new save the window is ready for the next item: code and name are empty, the state
    // is 新增 and the detail values are blank.
    QCOMPARE(code.size(), 10);
    QCOMPARE(m_home->db().scalar("select lbxmz from mxlbxmzb where zcbh = :c and lbxmbh = '0001'", {{"c", code}}).toString(),
             QString("i7"));
    QCOMPARE(child<QLineEdit>(w, "Edit1")->text(), QString());
    QCOMPARE(child<QLineEdit>(w, "Edit2")->text(), QString());
    QCOMPARE(child<QLabel>(w, "Label16")->text(), QString("状态：新增"));
    QCOMPARE(w->detailRows().text(0, "lbxmz"), QString());
}

void TestFrmzcrl::loadedItemLocksAndSave()
{
    const QString code = saveNewItem(window(), "电脑", "i5");
    m_home->db().exec("insert into byxxgb (czybh, xmbh) values ('0001', '01')");  // Edit2, the name
    m_home->db().exec("insert into byxxgb (czybh, xmbh) values ('0001', '17')");  // dqzk1, the condition

    EquipmentRegistrationWindow *w = window();
    QLineEdit *name = child<QLineEdit>(w, "Edit2");
    // For a new item a locked input stays usable and is only given the colour. An input without a
    // lock gets no style.
    QVERIFY(name->isEnabled());                       // a new item: coloured only
    QVERIFY(name->styleSheet().contains("#b9d1ea"));
    QVERIFY(child<QLineEdit>(w, "Edit3")->styleSheet().isEmpty());

    // Loading switches the state to 更新 and disables both locked inputs. The save button stays
    // enabled because pubqx8 is "1".
    w->loadForEdit(code);
    QCOMPARE(child<QLabel>(w, "Label16")->text(), QString("状态：更新"));
    QCOMPARE(name->text(), QString("电脑"));
    QVERIFY(!name->isEnabled());
    QVERIFY(!child<CodeNameList>(w, "dqzk1")->isEnabled());
    QVERIFY(child<QLineEdit>(w, "Edit3")->isEnabled());
    QCOMPARE(w->detailRows().text(0, "lbxmz"), QString("i5"));
    QVERIFY(child<QPushButton>(w, "BitBtn1")->isEnabled());

    name->setText("改名");  // as if it could be typed: a disabled input is not written
    child<QLineEdit>(w, "Edit3")->setText("T14");
    DataGrid *grid = child<DataGrid>(w, "DBGridEh1");
    grid->model()->setData(grid->model()->index(0, 1), "i9", Qt::EditRole);
    QPointer<EquipmentRegistrationWindow> alive(w);
    MessageLog log;
    log.expect("保存成功。");
    click(w, "BitBtn1");
    QCOMPARE(log.texts(), QStringList{"保存成功。"});
    // Flushing deferred deletes lets the close from WA_DeleteOnClose take effect, so the guarded
    // pointer becomes null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!alive);  // an edit save closes the window
    QSqlQuery q = m_home->db().exec("select zcmc, zcgg from zcb where zcbh = :c", {{"c", code}});
    QVERIFY(q.next());
    // The disabled name keeps its stored value despite setText, while the enabled spec takes T14.
    QCOMPARE(q.value(0).toString(), QString("电脑"));
    QCOMPARE(q.value(1).toString(), QString("T14"));

    // "新建" gives the inputs back, the colour stays.
    EquipmentRegistrationWindow *again = window();
    again->loadForEdit(code);
    click(again, "BitBtn2");
    QVERIFY(child<QLineEdit>(again, "Edit2")->isEnabled());
    QCOMPARE(child<QLineEdit>(again, "Edit1")->text(), QString());
}

// A window left on another department shows the loaded item's own person, so saving it keeps him.
void TestFrmzcrl::loadedItemShowsItsOwnPerson()
{
    EquipmentRegistrationWindow *w = window();
    // Department 01 is chosen so that person 0001 is stored. The second window is set to
    // department 02 and person 0002 before loading, and loading must bring both lists back to the
    // item's own values.
    child<CodeNameList>(w, "bm1")->selectCode("01");
    const QString code = saveNewItem(w, "电脑", "i5");
    QCOMPARE(m_home->db().scalar("select syrbh from zcb").toString(), QString("0001"));
    EquipmentRegistrationWindow *loaded = window();
    child<CodeNameList>(loaded, "bm1")->selectCode("02");
    QCOMPARE(child<CodeNameList>(loaded, "syr1")->currentCode(), QString("0002"));
    loaded->loadForEdit(code);
    QCOMPARE(child<CodeNameList>(loaded, "bm1")->currentCode(), QString("01"));
    QCOMPARE(child<CodeNameList>(loaded, "syr1")->currentCode(), QString("0001"));
}

void TestFrmzcrl::finalConditionAsksAndEndsChanges()
{
    EquipmentRegistrationWindow *w = window();
    child<QLineEdit>(w, "Edit2")->setText("旧电脑");
    // Choosing condition 91 makes the save ask first, with a question icon and Cancel as the
    // default button. Cancel writes nothing, and Ok goes on to save.
    child<CodeNameList>(w, "dqzk1")->selectCode("91");
    {
        MessageLog cancel;
        cancel.expect("您确定要将设备状况更改为：[报废]吗？更改后将不能进行任何更改！", QMessageBox::Cancel);
        click(w, "BitBtn1");
        QCOMPARE(cancel.texts(), QStringList{"您确定要将设备状况更改为：[报废]吗？更改后将不能进行任何更改！"});
        QCOMPARE(cancel.boxes[0].defaultButton, QMessageBox::Cancel);
        QCOMPARE(cancel.boxes[0].icon, QMessageBox::Question);
    }
    QCOMPARE(m_home->db().scalar("select count(*) from zcb").toInt(), 0);
    {
        MessageLog ok;
        ok.expect("您确定要将设备状况更改为：[报废]吗？更改后将不能进行任何更改！", QMessageBox::Ok).expect("保存成功。");
        click(w, "BitBtn1");
        QCOMPARE(ok.texts().last(), QString("保存成功。"));
    }
    const QString code = m_home->db().scalar("select zcbh from zcb").toString();
    EquipmentRegistrationWindow *loaded = window();
    loaded->loadForEdit(code);
    // Once the item is in condition 91, the loaded window offers no save, and pictures open
    // view-only.
    QVERIFY(!child<QPushButton>(loaded, "BitBtn1")->isEnabled());
    click(loaded, "BitBtn4");
    QCOMPARE(m_host->pictureOwner, "ZCZP:" + code);
    QVERIFY(m_host->pictureViewOnly);
    // 新建 in the same window: a new item may be saved again.
    click(loaded, "BitBtn2");
    QVERIFY(child<QPushButton>(loaded, "BitBtn1")->isEnabled());
}

void TestFrmzcrl::withoutRightViewOnly()
{
    const QString code = saveNewItem(window(), "电脑", "i5");
    // Without pubqx8 a loaded item can only be viewed: save is disabled and pictures are
    // view-only, but printing still works.
    session().pubqx8 = "0";
    EquipmentRegistrationWindow *w = window();
    w->loadForEdit(code);
    QVERIFY(!child<QPushButton>(w, "BitBtn1")->isEnabled());
    click(w, "BitBtn4");
    QVERIFY(m_host->pictureViewOnly);
    click(w, "BitBtn3");
    QCOMPARE(m_host->report, QString("设备档案表"));
}

void TestFrmzcrl::printAndPicturesNeedSavedItem()
{
    EquipmentRegistrationWindow *w = window();
    {
        MessageLog log;
        // Before any save, print and pictures are both refused with their own messages, in the
        // order clicked, and nothing reaches the print service.
        log.expect("请先保存，才能打印！").expect("请先保存后，才能增加或查看图片！");
        click(w, "BitBtn3");
        click(w, "BitBtn4");
        QCOMPARE(log.texts(), (QStringList{"请先保存，才能打印！", "请先保存后，才能增加或查看图片！"}));
        QVERIFY(m_host->report.isEmpty());
    }
    const QString code = saveNewItem(w, "电脑", "i5");
    w->loadForEdit(code);
    click(w, "BitBtn3");
    QCOMPARE(m_host->report, QString("设备档案表"));
    // The report gets the two detail rows and 20 variables. The purchase date goes as a QDate, not
    // text.
    QCOMPARE(m_host->printedRows, 2);
    QCOMPARE(m_host->variables.value("名称").toString(), QString("电脑"));
    QCOMPARE(m_host->variables.value("系统编号").toString(), code);
    QCOMPARE(m_host->variables.value("类别").toString(), QString("计算机"));
    QCOMPARE(m_host->variables.value("购建日期").typeId(), QMetaType::QDate);
    QCOMPARE(m_host->variables.size(), 20);
    QVERIFY(!m_host->pictureViewOnly);
}

void TestFrmzcrl::shortcutsNeedTheRight()
{
    EquipmentRegistrationWindow *w = window();
    {
        MessageLog log;
        log.expect("您无此权限！");
        // SpeedButton1 gets the rights message while no command is enabled, and nothing is
        // invoked.
        click(w, "SpeedButton1");
        QCOMPARE(log.texts(), QStringList{"您无此权限！"});
        QVERIFY(m_host->invoked.isEmpty());
    }
    m_host->enabled << Commands::DetailItems;
    QPointer<EquipmentRegistrationWindow> alive(w);
    // Once DetailItems is enabled, BitBtn7 invokes it and the window closes itself.
    click(w, "BitBtn7");
    QCOMPARE(m_host->invoked, QStringList{Commands::DetailItems});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!alive);
}

void TestFrmzcrl::newItemNeverInheritsALockedValue_data()
{
    QTest::addColumn<QString>("lock");    // xgxmb.xmbh
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("stored");  // what the new item stores: what a new window starts with
    // Each row gives a lock code, the input it disables, the zcb column and the value a fresh
    // window stores. The old item holds different values in every one of these columns: 三楼, 甲公司,
    // 乙公司, department 02, condition 02 and 2020-01-02.
    QTest::newRow("存放位置") << "14" << "ComboBox1" << "cfwz" << "";
    QTest::newRow("购置单位") << "15" << "ComboBox2" << "gzdw" << "";
    QTest::newRow("维修单位") << "16" << "ComboBox3" << "wxdw" << "";
    QTest::newRow("使用部门") << "11" << "bm1" << "sybmbh" << "01";
    QTest::newRow("当前状况") << "17" << "dqzk1" << "zczkbh" << "01";
    QTest::newRow("购置日期") << "09" << "DateTimePicker1" << "gjrq" << QDate::currentDate().toString(Qt::ISODate);
}

// An item opened from the query with a locked input, then 新建 (as the menu command also does): the
// new item is typed into enabled inputs and never stores the old item's locked value unseen.
void TestFrmzcrl::newItemNeverInheritsALockedValue()
{
    QFETCH(QString, lock);
    QFETCH(QString, input);
    QFETCH(QString, column);
    QFETCH(QString, stored);
    Database &db = m_home->db();
    // Condition 02 is added so that the old item's condition differs from the 01 a new window
    // starts with.
    db.exec("insert into zczkb (zczkbh, zczkmc) values ('02', '闲置')");
    db.exec("insert into zcb (zcbh, zcmc, zclbbh, mxlbbh, jldwbh, sl, gjrq, synx, sybmbh, syrbh, zczkbh, cfwz, gzdw, wxdw) "
            "values ('2020010001', '旧电脑', '01', '0001', '01', 1, '2020-01-02', 5, '02', '0002', '02', '三楼', '甲公司', '乙公司')");
    db.exec("insert into byxxgb (czybh, xmbh) values ('0001', :x)", {{"x", lock}});
    EquipmentRegistrationWindow *w = window();
    w->loadForEdit("2020010001");
    QWidget *locked = child<QWidget>(w, qPrintable(input));
    QVERIFY(!locked->isEnabled());
    // 新建 must enable all 18 inputs again, including the one the loaded item had locked.
    click(w, "BitBtn2");
    for (const char *name : {"Edit2", "Edit3", "lb1", "mxlb1", "jldw1", "Edit4", "Edit5", "Edit6", "DateTimePicker1", "Edit7",
                             "bm1", "syr1", "Edit8", "ComboBox1", "ComboBox2", "ComboBox3", "dqzk1", "Memo2"})
        QVERIFY2(child<QWidget>(w, name)->isEnabled(), name);
    const QString code = saveNewItem(w, "新电脑", "i5");
    QVERIFY(!code.isEmpty());
    // The column name comes from the test data, so it is formatted into the statement rather than
    // bound.
    QCOMPARE(db.scalar(QString("select %1 from zcb where zcbh = :c").arg(column), {{"c", code}}).toString(), stored);
}

void TestFrmzcrl::newItemNeedsTheRightToRegister()
{
    const QString code = saveNewItem(window(), "电脑", "i5");
    session().pubqx1 = "0";  // opened from 设备查询 to look at an item
    EquipmentRegistrationWindow *w = window();
    // Without pubqx1 a fresh window offers no save. Loading an item enables it because changes are
    // governed by pubqx8, and 新建 disables it again. With pubqx8 also cleared, a loaded item gets
    // no save either.
    QVERIFY(!child<QPushButton>(w, "BitBtn1")->isEnabled());
    w->loadForEdit(code);
    QVERIFY(child<QPushButton>(w, "BitBtn1")->isEnabled());  // changing it is qx8's
    click(w, "BitBtn2");
    QVERIFY(!child<QPushButton>(w, "BitBtn1")->isEnabled());
    session().pubqx8 = "0";
    w->loadForEdit(code);
    QVERIFY(!child<QPushButton>(w, "BitBtn1")->isEnabled());
}

// Typing a value into the last row and pressing Enter once stores it and goes on to the condition.
void TestFrmzcrl::enterOnTheLastDetailCommitsAndMovesOn()
{
    EquipmentRegistrationWindow *w = window();
    DataGrid *grid = child<DataGrid>(w, "DBGridEh1");
    QTableView *view = grid->view();
    // last is the serial-number row, the second of the two detail rows.
    const int last = grid->rows().rowCount() - 1;
    grid->setCurrentRow(last);
    view->setCurrentIndex(view->model()->index(last, 1));
    view->setFocus();
    // The 'S' that opens the editor becomes its first character, so typing "N42" afterwards gives
    // "SN42".
    QTest::keyClick(view, 'S');  // the first key opens the cell's editor
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(editor && editor != view && view->isAncestorOf(editor));
    QTest::keyClicks(editor, "N42");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the grid's delegate takes the value in a queued call
    // QTRY waits for the queued commit before focus reaches dqzk1, the condition list.
    QTRY_VERIFY(child<QWidget>(w, "dqzk1")->hasFocus());
    QCOMPARE(grid->rows().text(last, "lbxmz"), QString("SN42"));
    // Enter on a row before the last takes the value and moves to the next row's value.
    grid->setCurrentRow(0);
    view->setCurrentIndex(view->model()->index(0, 1));
    view->setFocus();
    // 'i' opens the editor and "7" follows, giving "i7". Enter moves the current cell down to row
    // 1, column 1, and keeps focus in the view.
    QTest::keyClick(view, 'i');
    QTest::keyClicks(QApplication::focusWidget(), "7");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    QTRY_COMPARE(view->currentIndex(), view->model()->index(1, 1));
    QCOMPARE(grid->rows().text(0, "lbxmz"), QString("i7"));
    QVERIFY(view->hasFocus());
}

QTEST_MAIN(TestFrmzcrl)
#include "test_equipmentregistrationwindow.moc"
