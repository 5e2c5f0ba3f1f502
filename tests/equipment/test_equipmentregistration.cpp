// Registering equipment without a window: the code from the counter, the checks in order, and
// what new and changed items write to zcb, zksmb and mxlbxmzb, all or nothing.
#include "testsupport.h"
#include "core/session.h"
#include "equipment/equipmentregistration.h"
#include <QtTest>

namespace {
// Seeds the rows every test relies on. Subcategory 0001 has four detail items, and item 0004 has
// zt '9' and is expected to get no row. Subcategory 0002 has no detail items. Category 02 has zt
// '9' and is expected to be left out of the offered categories. There are two conditions, 01 and
// 91.
void addClassification(Database &db)
{
    // Each statement is a UTF-8 literal, so it goes through QString::fromUtf8 before it reaches
    // the database.
    for (const char *sql : {
             "insert into zclbb (lbbh, lbmc, zt) values ('01', '计算机', '0')",
             "insert into zclbb (lbbh, lbmc, zt) values ('02', '旧类', '9')",
             "insert into mxlbb (mxlbbh, mxlbmc, lbbh, zt) values ('0001', '台式机', '01', '0')",
             "insert into mxlbb (mxlbbh, mxlbmc, lbbh, zt) values ('0002', '空类', '01', '0')",
             "insert into mxlbxmb (lbxmbh, lbxmmc, mxlbbh, txsm, zdbz, zt) values ('0001', 'CPU', '0001', '型号', '1', '0')",
             "insert into mxlbxmb (lbxmbh, lbxmmc, mxlbbh, txsm, zdbz, zt) values ('0002', '序列号', '0001', '机身背面', '0', '0')",
             "insert into mxlbxmb (lbxmbh, lbxmmc, mxlbbh, txsm, zdbz, zt) values ('0003', '内存', '0001', 'GB', '1', '0')",
             "insert into mxlbxmb (lbxmbh, lbxmmc, mxlbbh, txsm, zdbz, zt) values ('0004', '停用项', '0001', '', '1', '9')",
             "insert into jldwb (jldwbh, jldwmc, zt) values ('01', '台', '0')",
             "insert into sybmb (sybmbh, sybmmc, zt) values ('01', '办公室', '0')",
             "insert into syrb (syrbh, syrmc, sybmbh, zt) values ('0001', '张三', '01', '0')",
             "insert into zczkb (zczkbh, zczkmc) values ('01', '在用')",
             "insert into zczkb (zczkbh, zczkmc) values ('91', '报废')"})
        db.exec(QString::fromUtf8(sql));
}

// The item passes every check and uses only codes seeded above. The name and remark carry
// surrounding spaces so that the tests can see saving trims them to "电脑" and "完好".
EquipmentItem sampleItem()
{
    EquipmentItem item;
    item.name = "  电脑 ";
    item.spec = "X1";
    item.categoryCode = "01";
    item.subcategoryCode = "0001";
    item.unitCode = "01";
    item.quantity = "2";
    item.purchaseAmount = "5000.5";
    item.currentValue = "4000";
    item.yearsOfUse = "5";
    item.purchaseDate = QDate(2024, 3, 1);
    item.departmentCode = "01";
    item.personCode = "0001";
    item.financeNumber = "CW-1";
    item.conditionCode = "01";
    item.location = "三楼";
    item.purchasedFrom = "商店";
    item.maintainedBy = "厂家";
    item.remark = " 完好 ";
    return item;
}

// The detail rows as the window holds them after typing a value into each.
RowSet typedDetails(EquipmentRegistration &r, const QString &code, const QStringList &values)
{
    // Rows start from detailValues for subcategory 0001, and values are assigned by position.
    // Surplus values are ignored, and rows beyond the given values keep what detailValues
    // returned.
    RowSet rows = r.detailValues(code, "0001");
    for (int i = 0; i < rows.rowCount() && i < values.size(); ++i)
        rows.setValue(i, "lbxmz", values[i]);
    return rows;
}

QString detail(Database &db, const QString &code, const QString &item)
{
    // The value comes from mxlbxmzb, one row per item code and detail item.
    const QVariant v = db.scalar("select lbxmz from mxlbxmzb where zcbh = :c and lbxmbh = :i", {{"c", code}, {"i", item}});
    return v.isValid() ? v.toString() : QStringLiteral("<none>");
}

int counter(Database &db)
{
    // The counter holds the next number to be taken: codeFromCounterAndDate sets it to 7, gets a
    // code ending 0007, and then reads 8.
    return db.scalar("select zclsh from lshb").toInt();
}

// The order matters: changes_data locks the first 14 names as one case and all of them as another,
// and every other test passes the whole set as enabled.
const QStringList AllInputs{"Edit2", "Edit3", "lb1", "mxlb1", "jldw1", "Edit4", "DateTimePicker1", "Edit7",
                            "bm1",   "syr1",  "Edit5", "Edit6", "Edit8", "dqzk1", "ComboBox1", "ComboBox2",
                            "ComboBox3", "Memo2"};
}

// Each slot starts from a fresh TestHome made in init. A test that takes away a session right sets
// it back before it goes on.
class TestEquipmentRegistration : public QObject {
    Q_OBJECT
private slots:
    void init();
    void codeFromCounterAndDate();
    void codeInUseIsPassedOver();
    void serverClockDecidesTheDate();
    void exhaustedCounterStaysRaised();
    void newItemWritesAllThreeTables();
    void failingNewSaveLeavesNothingAndKeepsCounter();
    void newItemNeedsTheRight();
    void checksInOrder_data();
    void checksInOrder();
    void changes_data();
    void changes();
    void failingChangeLeavesItemAsItWas();
    void detailRowsAndLocks();
    void savesAreLogged();

private:
    std::unique_ptr<TestHome> m_home;
};

void TestEquipmentRegistration::init()
{
    // The previous home is replaced, so each test starts with no rows in zcb, zksmb or mxlbxmzb,
    // which the count checks below depend on.
    m_home = std::make_unique<TestHome>();
    addClassification(m_home->db());
    session().pubczybh = "0001";
    session().pubsydwbh = "01";
    // pubsydwjc is cleared so that saved codes match equipmentCode called with an empty second
    // argument, which is how the tests build their expected codes.
    session().pubsydwjc.clear();
    // pubqx1 governs saveNew and pubqx8 governs saveChanges, as newItemNeedsTheRight and
    // failingChangeLeavesItemAsItWas show by clearing each one.
    session().pubqx1 = "1";
    session().pubqx8 = "1";
}

void TestEquipmentRegistration::codeFromCounterAndDate()
{
    // The code is yyyyMM of the date followed by the counter padded to four digits: 2024-05-20
    // with 7 gives 2024050007.
    QCOMPARE(EquipmentRegistration::equipmentCode(QDate(2024, 5, 20), "", 7), QString("2024050007"));
    Database &db = m_home->db();
    db.exec("update lshb set zclsh = 7");
    EquipmentRegistration r(db);
    // saveNew takes today's date rather than the date in the item, so the expected prefix is the
    // current month and not 2024-03.
    const EquipmentRegistration::Result saved = r.saveNew(sampleItem(), {});
    QVERIFY(saved.saved);
    QCOMPARE(saved.code, QDate::currentDate().toString("yyyyMM") + "0007");
    QCOMPARE(counter(db), 8);
}

// Workstations' clocks may disagree; on the server its own calendar gives the code and the stamp.
void TestEquipmentRegistration::serverClockDecidesTheDate()
{
    Database &db = m_home->db();
    // Only a server database is checked here; otherwise the test is skipped.
    if (!db.isServer())
        QSKIP("a data file has no clock of its own: the workstation's decides");
    // One of the zones furthest east and west of UTC is on another day than this machine.
    const QDate here = QDate::currentDate();
    // Etc/GMT-14 is UTC+14, since the sign in these zone names is inverted. UTC+14 and UTC-12 are
    // 26 hours apart, so at least one of them always falls on a different calendar day from here.
    QString zone = "Etc/GMT-14";
    QDate there = QDateTime::currentDateTimeUtc().addSecs(14 * 3600).date();
    if (there == here) {
        zone = "Etc/GMT+12";
        there = QDateTime::currentDateTimeUtc().addSecs(-12 * 3600).date();
    }
    QVERIFY(there != here);
    // The registration is built on this same db afterwards, so its now(), its code and its xtsj
    // stamp must all follow the zone set here.
    db.exec(QString("set time zone '%1'").arg(zone));  // fixed text, not a value
    EquipmentRegistration r(db);
    QCOMPARE(r.now().date(), there);
    const EquipmentRegistration::Result saved = r.saveNew(sampleItem(), {});
    QVERIFY(saved.saved);
    QCOMPARE(saved.code.left(6), there.toString("yyyyMM"));
    QCOMPARE(db.scalar("select xtsj from zcb where zcbh = :c", {{"c", saved.code}}).toDateTime().date(), there);
}

void TestEquipmentRegistration::codeInUseIsPassedOver()
{
    Database &db = m_home->db();
    // The code that counter value 1 would give today is inserted by hand, as an imported row, so
    // the first number the save tries is already in use.
    const QString taken = EquipmentRegistration::equipmentCode(QDate::currentDate(), "", 1);
    db.exec("insert into zcb (zcbh, zcmc) values (:c, '导入的')", {{"c", taken}});
    EquipmentRegistration r(db);
    const EquipmentRegistration::Result saved = r.saveNew(sampleItem(), {});
    QVERIFY(saved.saved);
    // The save moves on to number 2 instead of failing or overwriting, and the check after it
    // shows the imported row's name is untouched.
    QCOMPARE(saved.code, EquipmentRegistration::equipmentCode(QDate::currentDate(), "", 2));
    QCOMPARE(db.scalar("select zcmc from zcb where zcbh = :c", {{"c", taken}}).toString(), QString("导入的"));
}

void TestEquipmentRegistration::exhaustedCounterStaysRaised()
{
    Database &db = m_home->db();
    {
        // All 9999 four-digit numbers of this month are inserted through one prepared statement
        // inside a single transaction.
        Transaction tx(db);
        PreparedStatement insert(db, "insert into zcb (zcbh, zcmc) values (:c, 'x')");
        for (int n = 1; n <= 9999; ++n)
            insert.exec({{"c", EquipmentRegistration::equipmentCode(QDate::currentDate(), "", n)}});
        tx.commit();
    }
    // With 10000 the counter is past the four-digit range and every code is taken. The save fails
    // with the 系统错误 message and adds no row. Unlike a failed write, it leaves the counter above
    // 10000.
    db.exec("update lshb set zclsh = 10000");
    EquipmentRegistration r(db);
    const EquipmentRegistration::Result result = r.saveNew(sampleItem(), {});
    QVERIFY(!result.saved);
    QCOMPARE(result.message, QString("zclsh，系统错误。"));
    QVERIFY(counter(db) > 10000);
    QCOMPARE(db.scalar("select count(*) from zcb").toInt(), 9999);
}

void TestEquipmentRegistration::newItemWritesAllThreeTables()
{
    Database &db = m_home->db();
    EquipmentRegistration r(db);
    // The typed values are " i7 " for CPU, "" for the serial number and "16" for memory. Item 0004
    // has no row in detailValues, so it receives nothing.
    const EquipmentRegistration::Result saved = r.saveNew(sampleItem(), typedDetails(r, {}, {" i7 ", "", "16"}));
    QVERIFY(saved.saved);
    QCOMPARE(saved.message, QString("保存成功。"));
    QSqlQuery q = db.exec("select * from zcb where zcbh = :c", {{"c", saved.code}});
    QVERIFY(q.next());
    // The name is stored trimmed, and sl and yz are stored as numbers parsed from the item's text.
    QCOMPARE(q.value("zcmc").toString(), QString("电脑"));
    QCOMPARE(q.value("sl").toDouble(), 2.0);
    QCOMPARE(q.value("yz").toDouble(), 5000.5);
    QCOMPARE(q.value("gjrq").toDate(), QDate(2024, 3, 1));
    QCOMPARE(q.value("zclxbh").toString(), QString("1"));
    // The operator and unit codes come from pubczybh and pubsydwbh, set in init.
    QCOMPARE(q.value("czybh").toString(), QString("0001"));
    QCOMPARE(q.value("sydwbh").toString(), QString("01"));
    QCOMPARE(q.value("cfwz").toString(), QString("三楼"));
    QCOMPARE(q.value("xtsj").toString().left(10), QDate::currentDate().toString(Qt::ISODate));
    // xgsj is a change stamp, so a new item leaves it NULL.
    QVERIFY(q.value("xgsj").isNull());
    QCOMPARE(db.scalar("select zksm from zksmb where zcbh = :c", {{"c", saved.code}}).toString(), QString("完好"));
    QCOMPARE(detail(db, saved.code, "0001"), QString("i7"));
    QCOMPARE(detail(db, saved.code, "0002"), QString(""));  // an empty value is stored as empty text
    // detail() turns a NULL into empty text through toString, so this checks separately that the
    // column holds no NULL.
    QVERIFY(!db.scalar("select lbxmz from mxlbxmzb where lbxmbh = '0002'").isNull());
    QCOMPARE(detail(db, saved.code, "0003"), QString("16"));
    QCOMPARE(detail(db, saved.code, "0004"), QString("<none>"));  // a retired detail item is no row
}

void TestEquipmentRegistration::failingNewSaveLeavesNothingAndKeepsCounter()
{
    Database &db = m_home->db();
    // The engine is made to reject inserts into zksmb with "disk full", so the save fails partway
    // through. The DbError reaches the caller, and the counter, zcb and mxlbxmzb all return to
    // their state before the save.
    TestEngine::refuse(db, "no_remarks", "insert", "zksmb", {}, "disk full");
    EquipmentRegistration r(db);
    const int before = counter(db);
    // Not a refused key: the engine's words go on to the error box, and nothing stays.
    QVERIFY_THROWS_EXCEPTION(DbError, r.saveNew(sampleItem(), typedDetails(r, {}, {"i7"})));
    QCOMPARE(counter(db), before);
    QCOMPARE(db.scalar("select count(*) from zcb").toInt(), 0);
    QCOMPARE(db.scalar("select count(*) from mxlbxmzb").toInt(), 0);

    // An over-wide value is refused before anything is written.
    TestEngine::dropRefusal(db, "no_remarks", "zksmb");
    EquipmentItem wide = sampleItem();
    // The width is measured in GBK bytes, two per character here, so 26 characters exceed the
    // column. The result is the plain failure message, and no number is taken.
    wide.financeNumber = QString(26, QChar(0x4e00));  // 52 GBK bytes in a 50-byte column
    QCOMPARE(r.saveNew(wide, {}).message, QString("保存失败。"));
    QCOMPARE(counter(db), before);
}

// The window offers no 保存 without the right; the save asks again, before a number is taken.
void TestEquipmentRegistration::newItemNeedsTheRight()
{
    Database &db = m_home->db();
    EquipmentRegistration r(db);
    const int before = counter(db);
    // With pubqx1 cleared the save is refused before a number is taken: the counter is unchanged
    // and none of the three tables gains a row. Restoring the right lets the same registration
    // object save.
    session().pubqx1 = "0";
    const EquipmentRegistration::Result refused = r.saveNew(sampleItem(), typedDetails(r, {}, {"i7"}));
    QVERIFY(!refused.saved);
    QCOMPARE(refused.message, QString("您无此权限！"));
    QCOMPARE(counter(db), before);
    for (const char *table : {"zcb", "zksmb", "mxlbxmzb"})
        QCOMPARE(db.scalar(QString("select count(*) from %1").arg(table)).toInt(), 0);
    session().pubqx1 = "1";
    QVERIFY(r.saveNew(sampleItem(), {}).saved);
}

void TestEquipmentRegistration::checksInOrder_data()
{
    QTest::addColumn<QStringList>("fields");  // name, category, subcategory, unit, department, person, yz, jz, synx, sl
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("input");
    // The list fields hold the displayed names, not codes. The three numeric fields are valid
    // text.
    const QStringList good{"电脑", "计算机", "台式机", "台", "办公室", "张三", "1", "2", "3", "1"};
    // Each call copies good and replaces only field i, so a row with one bad field tests exactly
    // one check.
    const auto with = [&](int i, const QString &v) {
        QStringList f = good;
        f[i] = v;
        return f;
    };
    QTest::newRow("all good") << good << QString() << QString();
    QTest::newRow("blank name") << with(0, "  ") << "请输入名称！" << "Edit2";
    // Every field is empty or bad, but the name message still comes back, so checking stops at the
    // first failure.
    QTest::newRow("blank name comes first") << QStringList{"", "", "", "", "", "", "x", "x", "", ""} << "请输入名称！"
                                            << "Edit2";
    // A category of a single space counts as empty, so list texts are trimmed before they are
    // checked.
    QTest::newRow("no category") << with(1, " ") << "大类别不能为空，请到信息设置中设置！" << "lb1";
    QTest::newRow("no subcategory") << with(2, "") << "小类别不能为空，请到信息设置中设置！" << "mxlb1";
    QTest::newRow("no unit") << with(3, "") << "计量单位不能为空，请到信息设置中设置！" << "jldw1";
    QTest::newRow("no department") << with(4, "") << "使用部门不能为空，请到信息设置中设置！" << "bm1";
    QTest::newRow("no person") << with(5, "") << "使用人不能为空，请到信息设置中设置！" << "syr1";
    QTest::newRow("bad amount") << with(6, "1.2.3") << "购置金额输入错误！" << "Edit5";
    QTest::newRow("bad value") << with(7, "abc") << "当前价值输入错误！" << "Edit6";
    // Both amounts are bad and the purchase-amount message wins, so it is checked before the
    // current value.
    QTest::newRow("bad amount before bad value") << QStringList{"a", "b", "c", "d", "e", "f", "x", "y", "", ""}
                                                 << "购置金额输入错误！" << "Edit5";
    // A blank purchase amount, current value and years of use all pass, while the quantity "1" is
    // still required.
    QTest::newRow("empty amounts and years are zero") << QStringList{"a", "b", "c", "d", "e", "f", " ", "", "", "1"}
                                                      << QString() << QString();
    // An empty quantity fails, unlike the amounts and years, which take a default.
    QTest::newRow("empty quantity") << with(9, "") << "数量输入错误！" << "Edit4";
}

void TestEquipmentRegistration::checksInOrder()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, message);
    QFETCH(QString, input);
    // Only the fields that check reads are filled. The five list texts travel separately in
    // EquipmentLists.
    EquipmentItem item;
    item.name = fields[0];
    item.purchaseAmount = fields[6];
    item.currentValue = fields[7];
    item.yearsOfUse = fields[8];
    item.quantity = fields[9];
    const EquipmentLists lists{fields[1], fields[2], fields[3], fields[4], fields[5]};
    // check can rewrite item: after a pass the tests below expect the blank amounts filled in and
    // an empty years value set to "0".
    const std::optional<EquipmentCheck> failed = EquipmentRegistration::check(item, lists);
    QCOMPARE(failed ? failed->message : QString(), message);
    QCOMPARE(failed ? failed->input : QString(), input);
    if (!failed) {
        QVERIFY(!item.purchaseAmount.trimmed().isEmpty());
        QVERIFY(!item.currentValue.trimmed().isEmpty());
        if (fields[8].isEmpty())
            QCOMPARE(item.yearsOfUse, QString("0"));
    }
}

void TestEquipmentRegistration::changes_data()
{
    // locked names the inputs left out of the enabled set given to saveChanges. The other columns
    // give the expected stored values afterwards.
    QTest::addColumn<QStringList>("locked");
    QTest::addColumn<QString>("name");     // zcb.zcmc afterwards
    QTest::addColumn<QString>("spec");     // zcb.zcgg afterwards
    QTest::addColumn<QString>("location"); // zcb.cfwz afterwards
    QTest::addColumn<bool>("stamped");     // xgsj set
    QTest::addColumn<QString>("remark");
    QTest::newRow("nothing locked") << QStringList{} << "新名" << "新型号" << "新位置" << true << "新说明";
    QTest::newRow("name locked") << QStringList{"Edit2"} << "电脑" << "新型号" << "新位置" << true << "新说明";
    QTest::newRow("remark locked") << QStringList{"Memo2"} << "新名" << "新型号" << "新位置" << true << "完好";
    // The first 14 names are locked and the last four stay enabled. In this case zcb is expected
    // unchanged and unstamped, yet the Memo2 remark still changes.
    QStringList table = AllInputs.mid(0, 14);
    QTest::newRow("every item input locked") << table << "电脑" << "X1" << "三楼" << false << "新说明";
    QTest::newRow("everything locked") << AllInputs << "电脑" << "X1" << "三楼" << false << "完好";
}

void TestEquipmentRegistration::changes()
{
    QFETCH(QStringList, locked);
    QFETCH(QString, name);
    QFETCH(QString, spec);
    QFETCH(QString, location);
    QFETCH(bool, stamped);
    QFETCH(QString, remark);
    Database &db = m_home->db();
    EquipmentRegistration r(db);
    // Saved with values for CPU and serial number only; memory gets its first value in the change.
    const QString code = r.saveNew(sampleItem(), typedDetails(r, {}, {"i5", "SN1"})).code;
    // The first save wrote an empty-text row for memory, so deleting it leaves memory with no
    // value row at all before the change.
    db.exec("delete from mxlbxmzb where lbxmbh = '0003'");

    EquipmentItem changed = sampleItem();
    changed.name = "新名";
    changed.spec = "新型号";
    changed.location = "新位置";
    changed.remark = "新说明";
    // enabled is the complement of locked within AllInputs.
    QSet<QString> enabled;
    for (const QString &input : AllInputs)
        if (!locked.contains(input))
            enabled.insert(input);
    // Detail values are passed even when every item input is locked, and the checks below expect
    // them applied in every case.
    const EquipmentRegistration::Result result = r.saveChanges(code, changed, enabled, typedDetails(r, code, {"i9", "SN2", "32"}));
    QVERIFY(result.saved);
    QSqlQuery q = db.exec("select * from zcb where zcbh = :c", {{"c", code}});
    QVERIFY(q.next());
    QCOMPARE(q.value("zcmc").toString(), name);
    QCOMPARE(q.value("zcgg").toString(), spec);
    QCOMPARE(q.value("cfwz").toString(), location);
    // Only whether xgsj was set is compared, never its value.
    QCOMPARE(!q.value("xgsj").isNull(), stamped);
    QCOMPARE(db.scalar("select zksm from zksmb where zcbh = :c", {{"c", code}}).toString(), remark);
    QCOMPARE(detail(db, code, "0001"), QString("i9"));   // may be changed a second time
    QCOMPARE(detail(db, code, "0002"), QString("SN1"));  // stays as first saved
    QCOMPARE(detail(db, code, "0003"), QString("32"));   // had no value yet
}

void TestEquipmentRegistration::failingChangeLeavesItemAsItWas()
{
    Database &db = m_home->db();
    EquipmentRegistration r(db);
    const QString code = r.saveNew(sampleItem(), typedDetails(r, {}, {"i5"})).code;
    // Updates of mxlbxmzb are refused, so the change throws. The name and remark, written in the
    // same save, must still hold their first values.
    TestEngine::refuse(db, "no_values", "update", "mxlbxmzb", {}, "disk full");
    EquipmentItem changed = sampleItem();
    changed.name = "新名";
    changed.remark = "新说明";
    QVERIFY_THROWS_EXCEPTION(DbError, r.saveChanges(code, changed, QSet<QString>(AllInputs.begin(), AllInputs.end()),
                                                    typedDetails(r, code, {"i9"})));
    QCOMPARE(db.scalar("select zcmc from zcb where zcbh = :c", {{"c", code}}).toString(), QString("电脑"));
    QCOMPARE(db.scalar("select zksm from zksmb where zcbh = :c", {{"c", code}}).toString(), QString("完好"));

    TestEngine::dropRefusal(db, "no_values", "mxlbxmzb");

    // The stored item decides: set to a final condition elsewhere, or an operator without the right.
    db.exec("update zcb set zczkbh = '9001' where zcbh = :c", {{"c", code}});
    QCOMPARE(r.saveChanges(code, changed, {"Edit2"}, {}).message, QString("该设备已处于最终状况，不能再修改。"));
    db.exec("update zcb set zczkbh = '01' where zcbh = :c", {{"c", code}});
    session().pubqx8 = "0";
    // After both refusals the stored name is still the original.
    QCOMPARE(r.saveChanges(code, changed, {"Edit2"}, {}).message, QString("您无此权限！"));
    session().pubqx8 = "1";
    QCOMPARE(db.scalar("select zcmc from zcb where zcbh = :c", {{"c", code}}).toString(), QString("电脑"));

    // An item deleted meanwhile is reported as gone, also when every input of the item is locked.
    db.exec("delete from zcb");
    const auto remarks = [&] { return db.scalar("select count(*) from zksmb where zcbh = :c", {{"c", code}}).toInt(); };
    const int remarksBefore = remarks();
    const QString gone = "该记录已不存在，请重新查询。";
    QCOMPARE(r.saveChanges(code, changed, {"Edit2"}, {}).message, gone);
    // Only Memo2 is enabled, so every item input is locked. The save must still notice that the
    // item is gone and leave the remark count as it was.
    const EquipmentRegistration::Result locked = r.saveChanges(code, changed, {"Memo2"}, {});
    QVERIFY(!locked.saved);
    QCOMPARE(locked.message, gone);
    QCOMPARE(remarks(), remarksBefore);
}

void TestEquipmentRegistration::detailRowsAndLocks()
{
    Database &db = m_home->db();
    EquipmentRegistration r(db);
    // Subcategory 0002 has no detail items. Subcategory 0001 gives 3 rows because the retired 0004
    // is left out. Row 1 holds item 0002.
    QCOMPARE(r.detailValues({}, "0002").rowCount(), 0);
    const RowSet rows = r.detailValues({}, "0001");
    QCOMPARE(rows.rowCount(), 3);
    QCOMPARE(rows.text(1, "lbxmmc"), QString("序列号"));
    QCOMPARE(rows.text(1, "txsm"), QString("机身背面"));
    QCOMPARE(rows.text(1, "zdbz"), QString("0"));
    QCOMPARE(r.categories().rowCount(), 1);  // the retired category is not offered
    // Both conditions are offered, since the seeded zczkb rows carry no zt.
    QCOMPARE(r.conditions().rowCount(), 2);

    // byxxgb rows give an operator's locks by code: 01 locks Edit2 and 09 locks DateTimePicker1.
    // The row for operator 0002 must not count.
    db.exec("insert into byxxgb (czybh, xmbh) values ('0001', '01')");
    db.exec("insert into byxxgb (czybh, xmbh) values ('0001', '09')");
    db.exec("insert into byxxgb (czybh, xmbh) values ('0002', '02')");
    QStringList locked = r.lockedInputs("0001");
    // Sorted because the order in which the locks come back is not checked.
    locked.sort();
    QCOMPARE(locked, (QStringList{"DateTimePicker1", "Edit2"}));
}

// A new item logs its main fields, a change each field that changed (old → new, detail values
// and the remark included); a refused or unchanged save logs nothing.
void TestEquipmentRegistration::savesAreLogged()
{
    Database &db = m_home->db();
    EquipmentRegistration r(db);
    // mark is a position in the log. onlyEntry asserts exactly one entry since that position and
    // then moves mark past it.
    qint64 mark = LogEntries::mark(db);
    const auto onlyEntry = [&](const QString &action, const QString &key, const QString &summary) {
        const QList<OperationLog::Stored> entries = LogEntries::since(db, mark);
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].command, QString("设备登记"));
        QCOMPARE(entries[0].action, action);
        QCOMPARE(entries[0].key, key);
        QCOMPARE(entries[0].operatorCode, QString("0001"));
        QCOMPARE(entries[0].summary, summary);
        mark = entries[0].seq;
    };
    const EquipmentRegistration::Result saved = r.saveNew(sampleItem(), typedDetails(r, {}, {"i5", "SN1", "8"}));
    QVERIFY(saved.saved);
    // Amounts get two decimals (5000.5 becomes 5000.50), dates are ISO, and list values are shown
    // as name（code）.
    onlyEntry("新增", saved.code,
              "名称：电脑；规格型号：X1；小类：台式机（0001）；数量：2；购置金额：5000.50；购置日期：2024-03-01；"
              "使用部门：办公室（01）；使用人：张三（0001）；当前状况：在用（01）");

    const QSet<QString> all(AllInputs.cbegin(), AllInputs.cend());
    // Saving identical values with every input enabled succeeds but logs nothing.
    QVERIFY(r.saveChanges(saved.code, sampleItem(), all, typedDetails(r, saved.code, {"i5", "SN1", "8"})).saved);
    QCOMPARE(LogEntries::since(db, mark).size(), 0);  // saved as it was

    EquipmentItem changed = sampleItem();
    changed.name = "笔记本";
    changed.currentValue = "3500";
    changed.purchaseDate = QDate(2024, 4, 2);
    // An emptied location is logged as （空）.
    changed.location = "";
    changed.remark = "屏幕有划痕";
    QVERIFY(r.saveChanges(saved.code, changed, all, typedDetails(r, saved.code, {"i7", "SN2", "16"})).saved);
    // The serial number may not be changed a second time: it stays, and the log says nothing of it.
    onlyEntry("修改", saved.code,
              "名称：电脑 → 笔记本；当前价值：4000.00 → 3500.00；购置日期：2024-03-01 → 2024-04-02；存放位置：三楼 → （空）；"
              "说明：完好 → 屏幕有划痕；CPU：i5 → i7；内存：8 → 16");

    session().pubqx8 = "0";
    // The refused change, the change thrown out by the refused zcb update, and the refused new
    // item all leave the log untouched.
    QVERIFY(!r.saveChanges(saved.code, sampleItem(), all, {}).saved);
    session().pubqx8 = "1";
    changed.conditionCode = "91";
    TestEngine::refuse(db, "no_change", "update", "zcb");
    QVERIFY_THROWS_EXCEPTION(DbError, r.saveChanges(saved.code, changed, all, {}));
    TestEngine::dropRefusal(db, "no_change", "zcb");
    session().pubqx1 = "0";
    QVERIFY(!r.saveNew(sampleItem(), {}).saved);
    session().pubqx1 = "1";
    QCOMPARE(LogEntries::since(db, mark).size(), 0);
}

QTEST_GUILESS_MAIN(TestEquipmentRegistration)
#include "test_equipmentregistration.moc"
