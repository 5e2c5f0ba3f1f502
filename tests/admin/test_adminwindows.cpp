// The operators and password change windows driven as a user drives them: messages in order, the
// focus after each, what is stored, and the password that logs in afterwards.
#include "testsupport.h"
#include "waiting.h"
#include "admin/operatorswindow.h"
#include "admin/passwordchangewindow.h"
#include "core/login.h"
#include "core/passwords.h"
#include "core/session.h"
#include "widgets/moduleregistry.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

namespace {
template <typename W>
W *shown(W *w)
{
    // Setting WA_DeleteOnClose before showing is what lets a QPointer to the window turn null once
    // a button closes it. The same pointer is returned, so a test can create, show and keep the
    // window in one expression.
    w->setAttribute(Qt::WA_DeleteOnClose);
    showActive(w);
    return w;
}

void click(QWidget *w, const char *button)
{
    // Presses a push button found by its object name, so the window's own click handler runs.
    child<QPushButton>(w, button)->click();
}

void type(QWidget *w, const char *edit, const QString &text)
{
    // Replaces the field's whole text at once with setText instead of sending key presses.
    child<QLineEdit>(w, edit)->setText(text);
}

QTreeWidgetItem *node(QWidget *w, const QString &name)
{
    // findItems without MatchRecursive searches only the top-level items, matching column 0
    // exactly. When no operator has the name it returns null, so QVERIFY(node(...)) tests
    // presence.
    const auto found = child<QTreeWidget>(w, "TreeView1")->findItems(name, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

void select(QWidget *w, const QString &name)
{
    // Making an item current is how a choice of operator reaches the window; an absent name passes
    // null and clears the current item.
    child<QTreeWidget>(w, "TreeView1")->setCurrentItem(node(w, name));
}

QString focused()
{
    // Gives the object name of the widget holding the focus, or an empty string when none has it,
    // so focus checks compare names such as "Edit1".
    QWidget *f = QApplication::focusWidget();
    return f ? f->objectName() : QString();
}
}

class TestAdminWindows : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void operatorsWindowShowsAnOperator();
    void operatorsWindowOpensWithTheFocusInTheCode();
    void rightsThreePerRow();
    void savingANewOperator_data();
    void savingANewOperator();
    void aSecondSaveOfTheSameNewOperatorIsADuplicate();
    void changingAnOperator();
    void guardsRefuseAndKeepTheData();
    void stopWarningOnlyWhenChosen();
    void passwordChange_data();
    void passwordChange();

private:
    std::unique_ptr<TestHome> m_home;
};

void TestAdminWindows::init()
{
    // Each test gets a fresh TestHome with 0001 as the logged-in operator. Beside it, 0002 李四 is
    // stored with the hash of "li", right 1 ticked, right 23 clear and tybz 1, which the window
    // shows as 停用.
    m_home = std::make_unique<TestHome>();
    session() = Session();
    session().pubczybh = "0001";
    m_home->db().exec("insert into czyb (czybh, czyxm, kl, qx1, qx23, tybz) values ('0002', '李四', :kl, '1', '0', '1')",
                      {{"kl", Passwords::hash("li")}});
}

void TestAdminWindows::cleanup()
{
    // Windows a test left open are deleted before the TestHome, whose database those windows were
    // given.
    for (QWidget *w : QApplication::topLevelWidgets())
        delete w;
    m_home.reset();
}

void TestAdminWindows::operatorsWindowShowsAnOperator()
{
    auto *w = shown(new OperatorsWindow(m_home->db()));
    QCOMPARE(w->windowTitle(), QString("操作员设置"));
    auto *tree = child<QTreeWidget>(w, "TreeView1");
    // Two operators: 管理员 and 李四 from init. No item is current yet, so the form starts as a new
    // operator.
    QCOMPARE(tree->topLevelItemCount(), 2);
    QVERIFY(!tree->currentItem());
    QVERIFY(!child<QLineEdit>(w, "Edit1")->isReadOnly());  // a new operator at first

    MessageLog log;
    select(w, "李四");
    QCOMPARE(child<QLineEdit>(w, "Edit1")->text(), QString("0002"));
    QVERIFY(child<QLineEdit>(w, "Edit1")->isReadOnly());
    QCOMPARE(child<QLineEdit>(w, "Edit2")->text(), QString("李四"));
    QVERIFY(child<QLineEdit>(w, "Edit3")->text().isEmpty());  // the stored password is never shown
    QCOMPARE(child<QLineEdit>(w, "Edit3")->echoMode(), QLineEdit::Password);
    QVERIFY(child<QCheckBox>(w, "CheckBox1")->isChecked());
    QVERIFY(!child<QCheckBox>(w, "CheckBox2")->isChecked());
    QCOMPARE(child<QComboBox>(w, "ComboBox1")->currentText(), QString("停用"));
    QVERIFY(log.boxes.isEmpty());  // loading a stopped operator is no choice of 停用

    click(w, "BitBtn2");  // 增加
    QVERIFY(!child<QLineEdit>(w, "Edit1")->isReadOnly());
    QVERIFY(child<QLineEdit>(w, "Edit1")->text().isEmpty());
    QVERIFY(child<QLineEdit>(w, "Edit2")->text().isEmpty());
    QVERIFY(!child<QCheckBox>(w, "CheckBox1")->isChecked());
    QCOMPARE(child<QComboBox>(w, "ComboBox1")->currentText(), QString("停用"));  // left as it was
    QCOMPARE(focused(), QString("Edit1"));

    // 退出 closes the window; with WA_DeleteOnClose the deletion comes through the event loop, which
    // is why QTRY_VERIFY polls the QPointer.
    QPointer<QWidget> gone = w;
    click(w, "BitBtn3");  // 退出
    QTRY_VERIFY(!gone);
}

// Opened from the menu, inside the main window's frame: the focus waits in 编号, not in the tree.
void TestAdminWindows::operatorsWindowOpensWithTheFocusInTheCode()
{
    QMdiArea area;
    area.resize(1000, 700);
    area.show();
    area.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&area));
    // The window is opened through ModuleRegistry into the MDI area, the way the menu opens it,
    // rather than shown on its own.
    ModuleRegistry modules(&area);
    modules.add("操作员设置", [this] { return new OperatorsWindow(m_home->db()); });
    QWidget *w = modules.open("操作员设置");
    QVERIFY(w);
    QTRY_COMPARE(focused(), QString("Edit1"));
    // After the focus first lands in Edit1, events still queued are run once more to check that
    // none of them moves it elsewhere.
    QCoreApplication::processEvents();
    QCOMPARE(focused(), QString("Edit1"));
}

void TestAdminWindows::rightsThreePerRow()
{
    auto *w = shown(new OperatorsWindow(m_home->db()));
    // Right n shares a row with box (n-1)/3*3+1. For right 8 that is 7/3*3+1 = 7, so boxes 7, 8
    // and 9 share a y. From box 4 on, each box sits lower than the box three before it, in the
    // same column.
    for (int right = 1; right <= 36; ++right) {
        auto *box = child<QCheckBox>(w, qPrintable(QString("CheckBox%1").arg(right)));
        auto *rowStart = child<QCheckBox>(w, qPrintable(QString("CheckBox%1").arg((right - 1) / 3 * 3 + 1)));
        QCOMPARE(box->y(), rowStart->y());
        if (right > 3) {
            auto *above = child<QCheckBox>(w, qPrintable(QString("CheckBox%1").arg(right - 3)));
            QVERIFY(box->y() > above->y());
            QCOMPARE(box->x(), above->x());
        }
        // The caption is shown whole.
        QVERIFY(box->width() >= box->sizeHint().width());
    }
    // Captions of the last rights in use; box 34 has none.
    QCOMPARE(child<QCheckBox>(w, "CheckBox23")->text(), QString("操作员设置"));
    QCOMPARE(child<QCheckBox>(w, "CheckBox30")->text(), QString("物料综合查询"));
    QCOMPARE(child<QCheckBox>(w, "CheckBox31")->text(), QString("库存盘点"));
    QCOMPARE(child<QCheckBox>(w, "CheckBox32")->text(), QString("操作日志"));
    QCOMPARE(child<QCheckBox>(w, "CheckBox33")->text(), QString("统计分析"));
    QVERIFY(child<QCheckBox>(w, "CheckBox34")->text().isEmpty());
}

void TestAdminWindows::savingANewOperator_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // Text of blanks only counts as empty: two spaces of name, one of code, two of password are
    // each refused. The focus then goes to the field at fault, and an empty focus marks the one
    // row that saves.
    QTest::newRow("no name") << "0003" << "  " << "pw" << "请输入姓名。" << "Edit2";
    QTest::newRow("no code") << " " << "王五" << "pw" << "请输入编号。" << "Edit1";
    QTest::newRow("no password") << "0003" << "王五" << "  " << "请输入口令。" << "Edit3";
    QTest::newRow("password with a blank") << "0003" << "王五" << "pw " << "口令不能以空格开头或结尾，且最多8个字符（4个汉字）。" << "Edit3";
    // 0002 already belongs to 李四 from init.
    QTest::newRow("code taken") << "0002" << "王五" << "pw" << "该编号已存在，请重新输入。" << "Edit1";
    QTest::newRow("saved") << "0003" << "王五" << "pw" << "保存成功。" << "";
}

void TestAdminWindows::savingANewOperator()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    auto *w = shown(new OperatorsWindow(m_home->db()));
    type(w, "Edit1", code);
    type(w, "Edit2", name);
    type(w, "Edit3", password);
    // One right is ticked so the saved row can be checked for qx5 = 1 beside an unticked qx6 = 0.
    child<QCheckBox>(w, "CheckBox5")->setChecked(true);
    MessageLog log;
    log.expect(message);
    click(w, "BitBtn1");
    QCOMPARE(log.texts(), QStringList{message});
    // An empty focus column marks the saving row: three operators in the table and tree after it,
    // two after every refusal.
    const bool saved = focus.isEmpty();
    if (!saved)
        QCOMPARE(focused(), focus);
    QCOMPARE(m_home->db().scalar("select count(*) from czyb").toInt(), saved ? 3 : 2);
    QCOMPARE(child<QTreeWidget>(w, "TreeView1")->topLevelItemCount(), saved ? 3 : 2);
    if (saved) {
        QVERIFY(node(w, "王五"));
        // After a save nothing is current and Edit1 is editable again, so the window waits for
        // another new operator.
        QVERIFY(!child<QTreeWidget>(w, "TreeView1")->currentItem());
        QVERIFY(!child<QLineEdit>(w, "Edit1")->isReadOnly());
        QCOMPARE(m_home->db().scalar("select qx5 from czyb where czybh = '0003'").toString(), QString("1"));
        QCOMPARE(m_home->db().scalar("select qx6 from czyb where czybh = '0003'").toString(), QString("0"));
        // The password is stored in a form that Login::check accepts for "pw".
        QVERIFY(Login::check(m_home->db(), "0003", "pw"));
    }
}

void TestAdminWindows::aSecondSaveOfTheSameNewOperatorIsADuplicate()
{
    auto *w = shown(new OperatorsWindow(m_home->db()));
    type(w, "Edit1", "0003");
    type(w, "Edit2", "王五");
    type(w, "Edit3", "pw");
    MessageLog log;
    log.expect("保存成功。").expect("该编号已存在，请重新输入。");
    // Nothing is current after the first save, so the second press inserts 0003 again and is
    // refused as taken. The typed values are still there.
    click(w, "BitBtn1");
    click(w, "BitBtn1");
    QCOMPARE(log.texts(), QStringList({"保存成功。", "该编号已存在，请重新输入。"}));
}

void TestAdminWindows::changingAnOperator()
{
    Database &db = m_home->db();
    auto *w = shown(new OperatorsWindow(db));
    // The stored hash is read before the change, to show that leaving Edit3 blank keeps it
    // unchanged.
    const QString hash = db.scalar("select kl from czyb where czybh = '0002'").toString();
    MessageLog log;
    log.expect("保存成功。");
    // Another operator: no password typed keeps the stored one; no re-login hint.
    select(w, "李四");
    type(w, "Edit2", "李四四");
    // The last of the 36 right boxes, checked below in column qx36.
    child<QCheckBox>(w, "CheckBox36")->setChecked(true);
    click(w, "BitBtn1");
    QCOMPARE(log.texts(), QStringList({"保存成功。"}));
    QCOMPARE(db.scalar("select kl from czyb where czybh = '0002'").toString(), hash);
    QCOMPARE(db.scalar("select czyxm from czyb where czybh = '0002'").toString(), QString("李四四"));
    QCOMPARE(db.scalar("select qx36 from czyb where czybh = '0002'").toString(), QString("1"));
    QVERIFY(node(w, "李四四"));

    // The logged-in operator: a new password, then the hint to log in again.
    log.boxes.clear();
    log.expect("保存成功。").expect("您更改了当前登陆用户的设置，请退出系统后重新进入。");
    // 管理员 is 0001, the session's operator since init, so saving it adds the hint to log in again.
    select(w, "管理员");
    type(w, "Edit3", "新口令");
    click(w, "BitBtn1");
    QCOMPARE(log.texts(), QStringList({"保存成功。", "您更改了当前登陆用户的设置，请退出系统后重新进入。"}));
    QVERIFY(Login::check(db, "0001", "新口令"));
    // 8530 is the password 0001 had before; the new one replaces it.
    QVERIFY(!Login::check(db, "0001", "8530"));
}

void TestAdminWindows::guardsRefuseAndKeepTheData()
{
    Database &db = m_home->db();
    auto *w = shown(new OperatorsWindow(db));
    MessageLog log;
    log.expectNotices({"这是最后具有更改操作员设置的用户，无法去除。", "“停用”操作员将使该操作员无法登陆使用，请谨慎操作！",
                       "这是最后一个可用操作员，无法更改为停用。"});
    // Only 管理员 holds right 23, so clearing box 23 is refused. 李四 is stopped, so 管理员 is also the
    // last usable operator and cannot be stopped.
    select(w, "管理员");
    child<QCheckBox>(w, "CheckBox23")->setChecked(false);
    click(w, "BitBtn1");
    child<QCheckBox>(w, "CheckBox23")->setChecked(true);
    // Choosing 停用 shows its warning at once; the save that follows is then refused.
    child<QComboBox>(w, "ComboBox1")->setCurrentIndex(1);
    click(w, "BitBtn1");
    QCOMPARE(log.texts(), QStringList({"这是最后具有更改操作员设置的用户，无法去除。",
                                       "“停用”操作员将使该操作员无法登陆使用，请谨慎操作！",
                                       "这是最后一个可用操作员，无法更改为停用。"}));
    // qx23 || tybz joins the two columns: "10" means right 23 is still held and the operator still
    // active.
    QCOMPARE(db.scalar("select qx23 || tybz from czyb where czybh = '0001'").toString(), QString("10"));
}

void TestAdminWindows::stopWarningOnlyWhenChosen()
{
    auto *w = shown(new OperatorsWindow(m_home->db()));
    MessageLog log;
    log.expect("“停用”操作员将使该操作员无法登陆使用，请谨慎操作！");
    select(w, "管理员");
    // Index 1 is 停用. The warning follows the user's choice alone, as loading 李四 in the first test
    // showed none.
    child<QComboBox>(w, "ComboBox1")->setCurrentIndex(1);
    QCOMPARE(log.texts(), QStringList({"“停用”操作员将使该操作员无法登陆使用，请谨慎操作！"}));
    QCOMPARE(log.boxes[0].title, QString("提示信息"));
    QCOMPARE(child<QComboBox>(w, "ComboBox1")->currentIndex(), 1);  // the choice stays
    // Going back to the active state adds no second box.
    child<QComboBox>(w, "ComboBox1")->setCurrentIndex(0);
    QCOMPARE(log.boxes.size(), 1);
}

void TestAdminWindows::passwordChange_data()
{
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // The rule's message, shared by the trailing-blank row.
    const QString rule = "口令不能以空格开头或结尾，且最多8个字符（4个汉字）。";
    // One case of each outcome: which passwords meet the rule, and the other cases of each outcome,
    // are the logic's (test_operators).
    QTest::newRow("differ in case") << "8530" << "abc" << "ABC" << "两次口令输入不一致。" << "Edit2";
    // 8531 is not 0001's stored password 8530, so the change is refused with the focus back in
    // Edit1.
    QTest::newRow("wrong old") << "8531" << "abc" << "abc" << "原口令输入错误。" << "Edit1";
    QTest::newRow("trailing blank") << "8530" << "abc " << "abc " << rule << "Edit2";
    // Four Chinese characters, the rule's upper bound.
    QTest::newRow("changed") << "8530" << "一二三四" << "一二三四" << "口令修改成功。" << "";
}

void TestAdminWindows::passwordChange()
{
    QFETCH(QString, oldPassword);
    QFETCH(QString, newPassword);
    QFETCH(QString, confirmation);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    Database &db = m_home->db();
    auto *w = shown(new PasswordChangeWindow(db));
    QCOMPARE(w->windowTitle(), QString("修改口令"));
    QPointer<QWidget> window = w;
    type(w, "Edit1", oldPassword);
    type(w, "Edit2", newPassword);
    type(w, "Edit3", confirmation);
    MessageLog log;
    log.expect(message);
    click(w, "BitBtn1");
    QCOMPARE(log.texts(), QStringList{message});
    const bool changed = focus.isEmpty();
    if (!changed)
        QCOMPARE(focused(), focus);
    // QTRY is needed because the window closed by a change is deleted later, from the event loop.
    QTRY_COMPARE(window.isNull(), changed);  // closes after a change
    // The operator logs in with the new password, and only with it.
    QCOMPARE(bool(Login::check(db, "0001", newPassword)), changed);
    QCOMPARE(bool(Login::check(db, "0001", "8530")), !changed);
    // A change to 0001 leaves 0002 alone: an empty password still logs nobody in as 0002.
    QVERIFY(Login::check(db, "0002", "") == std::nullopt);
}

// QTEST_MAIN builds the application the windows need and runs each private slot, with init before
// and cleanup after each one.
QTEST_MAIN(TestAdminWindows)
#include "test_adminwindows.moc"
