// Operators and passwords without a window: the guards, adding and changing, the stored rights, and
// passwords that the login then accepts.
#include "testsupport.h"
#include "admin/operators.h"
#include "core/login.h"
#include "core/passwords.h"
#include "pausepoint.h"
#include <QtTest>

Q_DECLARE_METATYPE(Operators::PasswordChange)

namespace {
// The settings of an operator with the password "pw" and every right ticked except those in missing.
OperatorSettings settings(const QString &code, const QString &name, const QList<int> &missing = {})
{
    OperatorSettings s;
    s.code = code;
    s.name = name;
    s.password = "pw";
    for (int right = 1; right <= Operators::rightCount; ++right)
        s.rights << !missing.contains(right);
    return s;
}

QString storedPassword(Database &db, const QString &code)
{
    return db.scalar("select kl from czyb where czybh = :c", {{"c", code}}).toString();
}
}

class TestOperators : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void guards_data();
    void guards();
    void twoStoppingTheLastTwoHoldersAtOnce_data();
    void twoStoppingTheLastTwoHoldersAtOnce();
    void addWithAndWithoutPassword();
    void duplicateCodeIsRefused();
    void rightsAreStoredAsTicked();
    void changeWithoutPasswordKeepsTheHash();
    void changeWithPasswordReplacesIt();
    void listAndLoad();
    void passwordChange_data();
    void passwordChange();
    void changedPasswordLogsIn();
    void logsEachChange_data();
    void logsEachChange();
    void refusedChangesLogNothing();

private:
    std::unique_ptr<TestHome> m_home;
};

void TestOperators::init()
{
    m_home = std::make_unique<TestHome>();
}

void TestOperators::cleanup()
{
    m_home.reset();
}

void TestOperators::guards_data()
{
    // other: a second operator 0002 — "none", "active", "active holder" (holds qx23), "stopped holder".
    // The change is made to `code`: stopped or not, and with or without qx23.
    QTest::addColumn<QString>("other");
    QTest::addColumn<bool>("firstHolds");  // whether 0001 holds qx23 before the change
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("stop");
    QTest::addColumn<bool>("keepsRight");
    QTest::addColumn<QString>("refusal");
    const QString lastInUse = "这是最后一个可用操作员，无法更改为停用。", lastHolder = "这是最后具有更改操作员设置的用户，无法去除。";
    QTest::newRow("name only") << "none" << true << "0001" << false << true << "";
    QTest::newRow("stop the only operator") << "none" << true << "0001" << true << true << lastInUse;
    QTest::newRow("stop one of two holders") << "active holder" << true << "0002" << true << true << "";
    QTest::newRow("stop a non-holder of two") << "active" << true << "0002" << true << false << "";
    QTest::newRow("untick the only holder") << "active" << true << "0001" << false << false << lastHolder;
    QTest::newRow("untick one of two holders") << "active holder" << true << "0001" << false << false << "";
    QTest::newRow("untick while the other holder is stopped") << "stopped holder" << true << "0001" << false << false << lastHolder;
    QTest::newRow("untick while nobody holds it") << "active" << false << "0002" << false << false << lastHolder;
    // Stopping the last holder in use would leave nobody able to set up operators.
    QTest::newRow("stop the only holder") << "active" << true << "0001" << true << true << lastHolder;
    QTest::newRow("stop a stopped holder's partner") << "stopped holder" << true << "0001" << true << true << lastInUse;
}

void TestOperators::guards()
{
    QFETCH(QString, other);
    QFETCH(bool, firstHolds);
    QFETCH(QString, code);
    QFETCH(bool, stop);
    QFETCH(bool, keepsRight);
    QFETCH(QString, refusal);
    Database &db = m_home->db();
    Operators operators(db);
    if (other != "none") {
        QVERIFY(operators.add(settings("0002", "李四", other.endsWith("holder") ? QList<int>{} : QList<int>{23})));
        if (other.startsWith("stopped"))
            db.exec("update czyb set tybz = '1' where czybh = '0002'");
    }
    if (!firstHolds)
        db.exec("update czyb set qx23 = '0' where czybh = '0001'");
    OperatorSettings s = *operators.load(code);
    s.name = "新名字";
    s.stopped = stop;
    s.rights[Operators::operatorsRight - 1] = keepsRight;
    QCOMPARE(operators.guardRefusal(s), refusal);
}

void TestOperators::twoStoppingTheLastTwoHoldersAtOnce_data()
{
    QTest::addColumn<bool>("stop");  // else the right is taken away
    QTest::newRow("both stopped") << true;
    QTest::newRow("both lose the right") << false;
}

// Two workstations each change one of the last two holders of qx23 at the same moment: the first
// has passed its guards and is writing when the second comes. One of them is refused, and someone
// can still set up operators.
void TestOperators::twoStoppingTheLastTwoHoldersAtOnce()
{
    QFETCH(bool, stop);
    Database &db = m_home->db();
    Operators operators(db);
    QVERIFY(operators.add(settings("0002", "李四")));
    QVERIFY(operators.add(settings("0003", "王五", {23})));  // in use, so stopping is never "the last in use"
    const auto change = [&](const QString &code) {
        OperatorSettings s = *operators.load(code);
        if (stop)
            s.stopped = true;
        else
            s.rights[Operators::operatorsRight - 1] = false;
        return s;
    };
    const OperatorSettings first = change("0001"), second = change("0002");
    PausePoint pause(db, "update", "czyb", "old.czybh = '0001'");
    QString firstRefusal = "not run", secondRefusal = "not run";
    Contender one(m_home->config(), pause, [&](Database &c) { firstRefusal = Operators(c).change(first); });
    QTRY_VERIFY(one.blocked());  // its guards passed; the update is next
    Contender two(m_home->config(), pause, [&](Database &c) { secondRefusal = Operators(c).change(second); });
    QTRY_VERIFY(two.blocked() || two.finished());
    pause.release();
    QVERIFY(one.join());
    QVERIFY(two.join());
    QCOMPARE(one.error(), QString());
    QCOMPARE(two.error(), QString());
    QCOMPARE(firstRefusal, QString());
    QCOMPARE(secondRefusal, QString("这是最后具有更改操作员设置的用户，无法去除。"));
    QCOMPARE(db.scalar("select count(0) from czyb where qx23 = '1' and tybz = '0'").toInt(), 1);
}

void TestOperators::addWithAndWithoutPassword()
{
    Database &db = m_home->db();
    Operators operators(db);
    OperatorSettings s = settings("0002", "李四");
    s.password = "   ";
    QVERIFY_THROWS_EXCEPTION(DbError, operators.add(s));
    QVERIFY(!operators.exists("0002"));

    s.password = "pw12";
    QVERIFY(operators.add(s));
    const QString stored = storedPassword(db, "0002");
    QVERIFY(Passwords::isHash(stored));  // never the password itself
    QVERIFY(!stored.contains("pw12"));
    QCOMPARE(db.scalar("select ssdw from czyb where czybh = '0002'").toString(), QString("00000000"));
    QCOMPARE(db.scalar("select tybz from czyb where czybh = '0002'").toString(), QString("0"));
    const auto op = Login::check(db, "0002", "pw12");
    QVERIFY(op);
    QCOMPARE(op->czyxm, QString("李四"));
}

void TestOperators::duplicateCodeIsRefused()
{
    Database &db = m_home->db();
    Operators operators(db);
    OperatorSettings s = settings("0001", "冒名");
    s.password = "x";
    QVERIFY(operators.exists("0001"));
    QVERIFY(!operators.add(s));
    QCOMPARE(db.scalar("select count(*) from czyb").toInt(), 1);
    QCOMPARE(db.scalar("select czyxm from czyb where czybh = '0001'").toString(), QString("管理员"));
    QVERIFY(Login::check(db, "0001", "8530"));
}

void TestOperators::rightsAreStoredAsTicked()
{
    Database &db = m_home->db();
    Operators operators(db);
    // Every third right missing, 36 included; the operator stopped; a name with a quote.
    QList<int> missing;
    for (int right = 3; right <= 36; right += 3)
        missing << right;
    OperatorSettings s = settings("0'2", "O'Neil%", missing);
    s.password = "a b";
    s.stopped = true;
    QVERIFY(operators.add(s));
    QSqlQuery q = db.exec("select * from czyb where czybh = :c", {{"c", "0'2"}});
    QVERIFY(q.next());
    for (int right = 1; right <= 36; ++right)
        QCOMPARE(q.value(QString("qx%1").arg(right)).toString(), QString(missing.contains(right) ? "0" : "1"));
    QCOMPARE(q.value("tybz").toString(), QString("1"));
    QCOMPARE(q.value("czyxm").toString(), QString("O'Neil%"));
    const auto loaded = operators.load("0'2");
    QVERIFY(loaded);
    QCOMPARE(loaded->rights, s.rights);
    QVERIFY(loaded->stopped);
    QVERIFY(loaded->password.isEmpty());
}

void TestOperators::changeWithoutPasswordKeepsTheHash()
{
    Database &db = m_home->db();
    Operators operators(db);
    const QString before = storedPassword(db, "0001");
    OperatorSettings s = *operators.load("0001");
    s.name = "张管理";
    s.password = "  ";  // blanks only: no new password
    s.rights[35] = true;
    operators.change(s);
    QCOMPARE(storedPassword(db, "0001"), before);
    QCOMPARE(db.scalar("select czyxm from czyb where czybh = '0001'").toString(), QString("张管理"));
    QCOMPARE(db.scalar("select qx36 from czyb where czybh = '0001'").toString(), QString("1"));
    QVERIFY(Login::check(db, "0001", "8530"));
}

void TestOperators::changeWithPasswordReplacesIt()
{
    Database &db = m_home->db();
    Operators operators(db);
    OperatorSettings s = *operators.load("0001");
    s.password = "新口令";
    QCOMPARE(operators.change(s), QString());
    QVERIFY(!Login::check(db, "0001", "8530"));
    QVERIFY(Login::check(db, "0001", "新口令"));
    // A password the login could not type is refused, and nothing is written.
    s.password = "long password";
    s.name = "改名";
    QVERIFY_THROWS_EXCEPTION(DbError, operators.change(s));
    QCOMPARE(db.scalar("select czyxm from czyb where czybh = '0001'").toString(), QString("管理员"));
    QVERIFY(Login::check(db, "0001", "新口令"));

    // The guards hold inside the change itself (what another workstation did meanwhile counts):
    // stopping the only operator in use is refused and nothing is written.
    s.password.clear();
    s.name = "改名";
    s.stopped = true;
    QVERIFY(!operators.change(s).isEmpty());
    QCOMPARE(db.scalar("select czyxm from czyb where czybh = '0001'").toString(), QString("管理员"));
    QCOMPARE(db.scalar("select tybz from czyb where czybh = '0001'").toInt(), 0);
}

void TestOperators::listAndLoad()
{
    Database &db = m_home->db();
    Operators operators(db);
    OperatorSettings s = settings("0002", "李四  ");
    s.password = "p";
    QVERIFY(operators.add(s));
    const QList<OperatorEntry> entries = operators.list();
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[1].code, QString("0002"));
    QCOMPARE(entries[1].name, QString("李四"));  // the tree shows names trimmed
    QCOMPARE(operators.load("0002")->name, QString("李四  "));
    QVERIFY(!operators.load("0003"));
    QCOMPARE(Operators::rightCaption(23), QString("操作员设置"));
    QCOMPARE(Operators::rightCaption(10), QString("物料出入库删除"));
    QCOMPARE(Operators::rightCaption(32), QString("操作日志"));
    QCOMPARE(Operators::rightCaption(33), QString("统计分析"));
    QVERIFY(Operators::rightCaption(34).isEmpty());
}

// The rule a new password must follow (the login trims what is typed and takes at most 8 bytes),
// and the own password change: a change that goes through is stored, the operator logs in with
// the new password and only with it, and exactly the passwords the rule lets through get there.
void TestOperators::passwordChange_data()
{
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<Operators::PasswordChange>("result");
    const auto rule = [](const char *name, const QString &password, bool accepted) {
        QTest::newRow(name) << "8530" << password << password
                            << (accepted ? Operators::PasswordChange::Changed : Operators::PasswordChange::RefusedForm);
    };
    rule("eight letters", "12345678", true);
    rule("four Chinese", "一二三四", true);
    rule("inner blank", "a b", true);
    rule("trailing blank", "abc ", false);
    rule("leading blank", " abc", false);
    rule("nine letters", "123456789", false);
    rule("five Chinese", "一二三四五", false);
    rule("four Chinese and a letter", "一二三四a", false);
    QTest::newRow("changed") << "8530" << "abc" << "abc" << Operators::PasswordChange::Changed;
    QTest::newRow("case differs") << "8530" << "abc" << "ABC" << Operators::PasswordChange::Mismatch;
    QTest::newRow("blank differs") << "8530" << "abc" << "abc " << Operators::PasswordChange::Mismatch;
    QTest::newRow("wrong old") << "8531" << "abc" << "abc" << Operators::PasswordChange::WrongOld;
    QTest::newRow("old with trailing blank") << "8530 " << "abc" << "abc" << Operators::PasswordChange::WrongOld;
}

void TestOperators::passwordChange()
{
    QFETCH(QString, oldPassword);
    QFETCH(QString, newPassword);
    QFETCH(QString, confirmation);
    QFETCH(Operators::PasswordChange, result);
    Database &db = m_home->db();
    const QString before = storedPassword(db, "0001");
    QCOMPARE(Operators(db).changeOwnPassword("0001", oldPassword, newPassword, confirmation), result);
    const bool changed = result == Operators::PasswordChange::Changed;
    if (changed)
        QVERIFY(storedPassword(db, "0001") != before);
    else
        QCOMPARE(storedPassword(db, "0001"), before);
    QCOMPARE(bool(Login::check(db, "0001", newPassword)), changed);
    QCOMPARE(bool(Login::check(db, "0001", "8530")), !changed);
    // Typed the same twice, the rule alone tells a refusal of the password from the other outcomes.
    if (newPassword == confirmation) {
        const bool refused = result == Operators::PasswordChange::RefusedForm;
        QCOMPARE(Passwords::fitsLogin(newPassword), !refused);
        QCOMPARE(Operators::passwordRefusal(newPassword),
                 refused ? QString("口令不能以空格开头或结尾，且最多8个字符（4个汉字）。") : QString());
    }
}

void TestOperators::changedPasswordLogsIn()
{
    Database &db = m_home->db();
    Operators operators(db);
    OperatorSettings s = settings("0002", "李四");
    s.password = "first";
    QVERIFY(operators.add(s));
    QCOMPARE(operators.changeOwnPassword("0002", "first", "新口令1", "新口令1"), Operators::PasswordChange::Changed);
    // The login trims what is typed; the stored password has no blanks to lose.
    QVERIFY(Login::check(db, "0002", " 新口令1 "));
    QVERIFY(!Login::check(db, "0002", "first"));
    QVERIFY(Login::check(db, "0001", "8530"));  // another operator is unaffected
}

// Each change to an operator writes one entry naming what changed; the passwords typed never
// reach the log.
void TestOperators::logsEachChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("summary");
    const QString all = [] {
        QStringList names;
        for (int right = 1; right <= Operators::rightCount; ++right)
            names << (Operators::rightCaption(right).isEmpty() ? QString("qx%1").arg(right) : Operators::rightCaption(right));
        names.removeAll("操作员设置");
        return names.join("、");
    }();
    QTest::newRow("added") << "add" << "操作员设置" << "新增"
                           << "姓名：李四；状态：启用；权限：" + all + "；设置了口令";
    QTest::newRow("renamed") << "rename" << "操作员设置" << "修改" << "姓名：李四 → 王五";
    QTest::newRow("stopped") << "stop" << "操作员设置" << "修改" << "状态：启用 → 停用";
    QTest::newRow("rights") << "rights" << "操作员设置" << "修改" << "增加权限：操作员设置；去除权限：设备登记、库存盘点";
    QTest::newRow("password") << "password" << "操作员设置" << "修改" << "口令已修改";
    QTest::newRow("everything") << "everything" << "操作员设置" << "修改"
                                << "姓名：李四 → 王五；状态：启用 → 停用；去除权限：物料库存；口令已修改";
    QTest::newRow("own password") << "own" << "修改口令" << "修改" << "口令已修改";
}

void TestOperators::logsEachChange()
{
    QFETCH(QString, change);
    QFETCH(QString, command);
    QFETCH(QString, action);
    QFETCH(QString, summary);
    Database &db = m_home->db();
    Operators operators(db);
    OperatorSettings s = settings("0002", "李四", {23});
    s.password = "秘密1";
    if (change != "add")
        QVERIFY(operators.add(s));
    const qint64 mark = LogEntries::mark(db);
    s.password.clear();
    if (change == "add") {
        s.password = "秘密1";
        QVERIFY(operators.add(s));
    } else if (change == "rename") {
        s.name = "王五";
    } else if (change == "stop") {
        s.stopped = true;
    } else if (change == "rights") {
        s.rights[0] = false;
        s.rights[30] = false;
        s.rights[22] = true;
    } else if (change == "password") {
        s.password = "新秘密";
    } else if (change == "everything") {
        s.name = "王五";
        s.stopped = true;
        s.rights[10] = false;
        s.password = "新秘密";
    } else if (change == "own") {
        QCOMPARE(operators.changeOwnPassword("0002", "秘密1", "新秘密", "新秘密"), Operators::PasswordChange::Changed);
    }
    if (change != "add" && change != "own")
        QCOMPARE(operators.change(s), QString());
    const QList<OperationLog::Stored> entries = LogEntries::since(db, mark);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].command, command);
    QCOMPARE(entries[0].action, action);
    QCOMPARE(entries[0].key, QString("0002"));
    QCOMPARE(entries[0].summary, summary);
    const QString logged = LogEntries::allText(db);
    QVERIFY(!logged.contains("秘密"));
}

// A change refused (a guard, a taken code, a wrong old password, the same settings saved again)
// leaves the log as it was.
void TestOperators::refusedChangesLogNothing()
{
    Database &db = m_home->db();
    Operators operators(db);
    QVERIFY(operators.add(settings("0002", "李四", {23})));
    const qint64 mark = LogEntries::mark(db);
    OperatorSettings stopped = *operators.load("0001");
    stopped.stopped = true;
    QCOMPARE(operators.change(stopped), Operators::LastWithOperatorsRight);
    QVERIFY(!operators.add(settings("0002", "重复")));
    QCOMPARE(operators.changeOwnPassword("0002", "错", "abc", "abc"), Operators::PasswordChange::WrongOld);
    QCOMPARE(operators.changeOwnPassword("0002", "pw", "abc", "abd"), Operators::PasswordChange::Mismatch);
    QCOMPARE(operators.change(*operators.load("0002")), QString());
    // The password the window keeps showing after a save, saved again with nothing else changed.
    OperatorSettings again = *operators.load("0002");
    again.password = "pw";
    QCOMPARE(operators.change(again), QString());
    TestEngine::refuse(db, "no_rename", "update", "czyb");
    OperatorSettings renamed = *operators.load("0002");
    renamed.name = "王五";
    QVERIFY_THROWS_EXCEPTION(DbError, operators.change(renamed));
    QVERIFY_THROWS_EXCEPTION(DbError, operators.changeOwnPassword("0002", "pw", "abc", "abc"));
    TestEngine::dropRefusal(db, "no_rename", "czyb");
    QCOMPARE(LogEntries::since(db, mark).size(), 0);
}

QTEST_GUILESS_MAIN(TestOperators)
#include "test_operators.moc"
