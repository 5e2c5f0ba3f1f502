/*
 * Tests Login on a store built by TestHome, starting with Login::check accepting or refusing a
 * code and password. It also checks that plain stored passwords count only below the current
 * schema version, and tests the failure counter that ends the program. Finally it checks that
 * Login::startSession fills a Session and lists the commands denied. The data-driven tests make a
 * fresh TestHome for each row, so rows share no state. Operator 0001 with password 8530 is the
 * account the accepted rows expect in the test store.
 */
#include "testsupport.h"
#include "core/login.h"
#include "core/passwords.h"
#include "core/permissions.h"
#include "core/schema.h"
#include "core/session.h"
#include <QtTest>

class TestLogin : public QObject {
    Q_OBJECT
private slots:
    void decisions_data();
    void decisions();
    void plainPasswordsOnlyOnOldFiles_data();
    void plainPasswordsOnlyOnOldFiles();
    void failureCounter();
    void sessionAndPermissions();
};

void TestLogin::decisions_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("right password") << "0001" << "8530" << true;
    // Blanks around the password are ignored, but a blank after the code makes the next row fail.
    QTest::newRow("password with blanks") << "0001" << "  8530 " << true;
    QTest::newRow("code with trailing blank") << "0001 " << "8530" << false;
    QTest::newRow("wrong password") << "0001" << "8531" << false;
    QTest::newRow("empty password") << "0001" << "" << false;
    QTest::newRow("unknown code") << "0002" << "8530" << false;
    // Operator 0003 is inserted by decisions itself with a real hash of pw, so only its stop flag
    // can refuse it.
    QTest::newRow("stopped operator") << "0003" << "pw" << false;
    // A code containing quotes must be matched as text; it finds no operator.
    QTest::newRow("quote in code") << "0001' or '1'='1" << "8530" << false;
}

void TestLogin::decisions()
{
    QFETCH(QString, code);
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    TestHome home;
    // The row gets tybz '1' and a correct hash, which is what the stopped-operator row expects to
    // be refused.
    home.db().exec("insert into czyb (czybh, czyxm, kl, tybz) values ('0003', '停用者', :kl, '1')",
                   {{"kl", Passwords::hash("pw")}});
    const auto op = Login::check(home.db(), code, password);
    QCOMPARE(op.has_value(), accepted);
    if (accepted) {
        QCOMPARE(op->czybh, code);
        QCOMPARE(op->czyxm, QString("管理员"));
        // An accepted operator carries one flag per permission, Permissions::flagCount in all.
        QCOMPARE(op->flags.size(), Permissions::flagCount);
    }
}

void TestLogin::plainPasswordsOnlyOnOldFiles_data()
{
    // version -1: a file so old that sysset has no dbver column.
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("version 4, right") << 4 << "8530" << "8530" << true;
    QTest::newRow("version 4, with blanks") << 4 << "8530" << " 8530  " << true;
    QTest::newRow("version 4, wrong") << 4 << "8530" << "8531" << false;
    QTest::newRow("version 4, a prefix") << 4 << "8530" << "853" << false;
    QTest::newRow("version 4, longer") << 4 << "8530" << "85300" << false;
    QTest::newRow("version 4, case differs") << 4 << "abc" << "ABC" << false;
    QTest::newRow("version 4, Chinese") << 4 << "口令" << "口令" << true;
    // An empty stored password matches an empty typed one, but a NULL stored password matches
    // nothing, as the next row shows.
    QTest::newRow("version 4, empty stored, empty typed") << 4 << "" << "" << true;
    QTest::newRow("version 4, no password (null), empty typed") << 4 << "NULL" << "" << false;
    QTest::newRow("version 0, right") << 0 << "8530" << "8530" << true;
    QTest::newRow("no version column, right") << -1 << "8530" << "8530" << true;
    // At the current version a plain stored value is refused even when it is typed exactly.
    QTest::newRow("current version, plain stored") << int(Schema::currentVersion) << "8530" << "8530" << false;
    // Typing the stored hash itself never logs in, neither at the current version nor at version 4
    // (last row).
    QTest::newRow("current version, the hash typed") << int(Schema::currentVersion) << "HASH" << "HASH" << false;
    // On an old file a hashed password still works, so both kinds are accepted there.
    QTest::newRow("version 4, hash stored, right") << 4 << "HASH" << "8530" << true;
    QTest::newRow("version 4, hash stored, hash typed") << 4 << "HASH" << "HASH" << false;
}

void TestLogin::plainPasswordsOnlyOnOldFiles()
{
    QFETCH(int, version);
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    TestHome home;
    Database &db = home.db();
    // The operator row already holds the hash of 8530; it is read first so the HASH rows can put
    // it back or type it.
    const QString hash = db.scalar("select kl from czyb").toString();
    // The markers in the data map to values: HASH is the saved hash, NULL is a null column, and
    // anything else is stored as plain text.
    const QVariant kl = stored == "HASH" ? QVariant(hash) : stored == "NULL" ? QVariant() : QVariant(stored);
    db.exec("update czyb set kl = :kl", {{"kl", kl}});
    // Dropping dbver imitates a file older than the column; otherwise the version is written
    // directly.
    if (version < 0)
        db.exec("alter table sysset drop column dbver");
    else
        db.exec("update sysset set dbver = :v", {{"v", version}});
    QCOMPARE(Login::check(db, "0001", typed == "HASH" ? hash : typed).has_value(), accepted);
}

void TestLogin::failureCounter()
{
    // Label3 counts failures; the failure after the third ends the program.
    QString label = "0";
    // Three failures pass without ending the program, moving the label from 0 through 1 and 2 to
    // 3; at label 3 the next failure ends it.
    for (int failure = 1; failure <= 3; ++failure) {
        QVERIFY(!Login::failureEndsProgram(label));
        label = Login::nextFailureCount(label);
    }
    QCOMPARE(label, QString("3"));
    QVERIFY(Login::failureEndsProgram(label));
}

void TestLogin::sessionAndPermissions()
{
    OperatorRecord op;
    op.czybh = "0007";
    op.czyxm = "王芳";
    // Every flag starts as "1"; the lines below withdraw six of them by "0", by an empty value or
    // by a value other than "1". flags[i] holds qx(i+1).
    for (int i = 1; i <= Permissions::flagCount; ++i)
        op.flags << "1";
    op.flags[4] = "0";   // qx5
    op.flags[7] = "";    // qx8: null counts as not granted
    op.flags[22] = "2";  // qx23: only "1" grants
    op.flags[26] = "0";  // qx27
    op.flags[28] = "0";  // qx29
    op.flags[30] = "0";  // qx31
    Session s;
    // startSession returns the names of the denied commands; flags that have no command are copied
    // into the Session fields instead.
    const QStringList denied = Login::startSession(s, op);
    // qx23 governs every command that sets up the system.
    QCOMPARE(denied, QStringList({"出库登记", "操作员设置", "禁止修改项目", "报表设置", "数据导入", "数据备份", "库存盘点"}));
    QCOMPARE(s.pubczybh, QString("0007"));
    QCOMPARE(s.pubczyxm, QString("王芳"));
    QCOMPARE(s.pubsydwbh, QString("00000000"));
    QCOMPARE(s.pubsydwmc, QString("全体单位"));
    QVERIFY(s.pubsydwjc.isEmpty());
    // qx8 was set to an empty value, and the session records it as "0".
    QCOMPARE(s.pubqx8, QString("0"));
    QCOMPARE(s.pubqx9, QString("1"));
    QCOMPARE(s.pubqx10, QString("1"));
    QCOMPARE(s.pubqx22, QString("1"));
    QCOMPARE(s.pubqx26, QString("1"));
    QCOMPARE(s.pubqx29, QString("0"));

    // Every flag maps to exactly one thing: a command or a session flag.
    QStringList sessionFlags;
    // The flags for which commandFor is empty are exactly the six that the session fields above
    // carry.
    for (int flag = 1; flag <= Permissions::flagCount; ++flag)
        if (Permissions::commandFor(flag).isEmpty())
            sessionFlags << QString::number(flag);
    QCOMPARE(sessionFlags, QStringList({"8", "9", "10", "22", "26", "29"}));
}

QTEST_GUILESS_MAIN(TestLogin)
#include "test_login.moc"
