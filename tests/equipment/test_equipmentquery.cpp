// Finding equipment by its conditions, each alone and together, and deleting an item with all
// that belongs to it.
#include "equipmentqueryfixture.h"
#include "testsupport.h"
#include "equipment/equipmentquery.h"
#include <QtTest>

// Registering EquipmentFilter as a metatype is what lets it be a QTest data column and come back
// through QFETCH in conditions().
Q_DECLARE_METATYPE(EquipmentFilter)

using namespace EquipmentQueryFixture;

namespace {
// Keeps the row order of the result, so every comparison checks both which items came back and the
// order they came back in.
QStringList codes(const RowSet &rows)
{
    QStringList c;
    for (int r = 0; r < rows.rowCount(); ++r)
        c << rows.text(r, "zcbh");
    return c;
}

// Sets byPurchaseDate along with the range, because the "dates unticked" row shows that from and
// to alone are ignored.
EquipmentFilter dates(QDate from, QDate to)
{
    EquipmentFilter f;
    f.byPurchaseDate = true;
    f.from = from;
    f.to = to;
    return f;
}

// Only the detail item, the comparison and the typed value are set; every other condition stays at
// its default.
EquipmentFilter detail(const QString &item, DetailComparison comparison, const QString &value)
{
    EquipmentFilter f;
    f.detailItem = item;
    f.comparison = comparison;
    f.detailValue = value;
    return f;
}

// The fixture's first four items; item 2024010005 has no constant because its missing unit keeps
// it out of every result.
const QString E1 = "2024010001", E2 = "2024010002", E3 = "2024010003", E4 = "2024010004";
}

class TestEquipmentQuery : public QObject {
    Q_OBJECT
private slots:
    void conditions_data();
    void conditions();
    void rowsCarryWhatTheListShows();
    void choicesLeaveRetiredEntriesOut();
    void deleteTakesEverythingOfTheItem();
    void deleteOfAGoneItemChangesNothing();
    void failingDeleteLeavesTheItemWhole();
};

// Each row pairs a filter with the codes expected, in order. The default filter gives E1, E2 and
// E3: E4 is left out because its condition is the final 91, and 2024010005 is left out because its
// unit U9 does not exist.
void TestEquipmentQuery::conditions_data()
{
    QTest::addColumn<EquipmentFilter>("filter");
    QTest::addColumn<QStringList>("expected");
    // The generic lambda takes a setter, applies it to a default filter and returns the result, so
    // each row states only the fields it changes.
    const auto with = [](auto set) {
        EquipmentFilter f;
        set(f);
        return f;
    };
    using C = DetailComparison;

    QTest::newRow("nothing chosen: all but final and orphaned") << EquipmentFilter() << QStringList{E1, E2, E3};
    QTest::newRow("department") << with([](auto &f) { f.department = "D1"; }) << QStringList{E1, E3};
    QTest::newRow("person") << with([](auto &f) { f.person = "P2"; }) << QStringList{E2, E3};
    QTest::newRow("category") << with([](auto &f) { f.category = "L2"; }) << QStringList{E3};
    QTest::newRow("subcategory") << with([](auto &f) { f.subcategory = "S1"; }) << QStringList{E1, E2};
    QTest::newRow("condition") << with([](auto &f) { f.condition = "02"; }) << QStringList{E2};
    // Choosing 91 explicitly brings back E4, which every row that leaves the condition unchosen
    // hides.
    QTest::newRow("final condition chosen") << with([](auto &f) { f.condition = "91"; }) << QStringList{E4};
    // " C2 " still finds C2, so the finance number is trimmed. The "is exact" row below shows that
    // "C" matches no code that only begins with C.
    QTest::newRow("finance number, trimmed") << with([](auto &f) { f.financeNumber = " C2 "; }) << QStringList{E2};
    // The fixture stores C'3 as 'C''3'. Finding it with the raw quote, together with the text
    // checks in conditions(), shows the value is bound as a parameter.
    QTest::newRow("finance number with a quote") << with([](auto &f) { f.financeNumber = "C'3"; }) << QStringList{E3};
    QTest::newRow("finance number is exact") << with([](auto &f) { f.financeNumber = "C"; }) << QStringList{};
    QTest::newRow("code") << with([](auto &f) { f.code = E1; }) << QStringList{E1};
    // A code alone does not lift the hiding of final items. Only choosing condition 91 does that.
    QTest::newRow("code of a final item") << with([](auto &f) { f.code = E4; }) << QStringList{};
    // E1 was bought on 2024-01-10 and E2 on 2024-02-15, so both ends count. The next row moves
    // each end in by one day, and then both items drop out.
    QTest::newRow("dates include both ends") << dates({2024, 1, 10}, {2024, 2, 15}) << QStringList{E1, E2};
    QTest::newRow("dates just inside both ends") << dates({2024, 1, 11}, {2024, 2, 14}) << QStringList{};
    QTest::newRow("one day") << dates({2024, 3, 1}, {2024, 3, 1}) << QStringList{E3};
    // The range would match nothing if it were applied. Getting all three items back shows that
    // from and to are skipped while byPurchaseDate is false.
    QTest::newRow("dates unticked") << with([](auto &f) {
        f.from = f.to = QDate(2020, 1, 1);
    }) << QStringList{E1, E2, E3};
    // E1 meets every condition at once: D1, P1, L1, S1, 01, C1, January 2024, and X1 equal to 95.
    QTest::newRow("all together") << with([](auto &f) {
        f.department = "D1";
        f.person = "P1";
        f.category = "L1";
        f.subcategory = "S1";
        f.condition = "01";
        f.financeNumber = "C1";
        f.code = E1;
        f.byPurchaseDate = true;
        f.from = QDate(2024, 1, 1);
        f.to = QDate(2024, 1, 31);
        f.detailItem = "X1";
        f.detailValue = "95";
    }) << QStringList{E1};
    // D1 and L1 fit E1, but E1's condition is 01, not 02. An empty result shows the conditions are
    // joined with AND.
    QTest::newRow("together, one condition off") << with([](auto &f) {
        f.department = "D1";
        f.category = "L1";
        f.condition = "02";
    }) << QStringList{};
    // E4 was bought on 2023-12-31, so a one-day range on that date still finds it once 91 is
    // chosen.
    QTest::newRow("final condition with its dates") << with([](auto &f) {
        f.condition = "91";
        f.byPurchaseDate = true;
        f.from = f.to = QDate(2023, 12, 31);
    }) << QStringList{E4};

    // Detail values compare as texts.
    QTest::newRow("等于") << detail("X1", C::Equal, "95") << QStringList{E1};
    // No stored value is empty, so Equal with "" finds nothing. Contains with "" below finds every
    // stored value instead.
    QTest::newRow("等于 empty") << detail("X1", C::Equal, "") << QStringList{};
    // Unlike the finance number, the detail value is not trimmed, so "95 " does not equal "95".
    QTest::newRow("等于 untrimmed") << detail("X1", C::Equal, "95 ") << QStringList{};
    // "15" sits inside "150", and no other stored value contains it.
    QTest::newRow("包含 15 anywhere") << detail("X1", C::Contains, "15") << QStringList{E3};
    // "5" occurs in "95" (E1) and "150" (E3). E4 also has "95" but stays hidden as a final item.
    QTest::newRow("包含 5") << detail("X1", C::Contains, "5") << QStringList{E1, E3};
    QTest::newRow("包含 empty: every stored value") << detail("X1", C::Contains, "") << QStringList{E1, E2, E3};
    // "dDr" matches DDR4, ddr3 and DDR_4 alike, so Contains ignores letter case.
    QTest::newRow("包含 ignores the case of letters") << detail("X2", C::Contains, "dDr") << QStringList{E1, E2, E3};
    // "%" finds only "ddr3 4%". The character is matched literally, not as a wildcard that would
    // match every value.
    QTest::newRow("包含 a literal %") << detail("X2", C::Contains, "%") << QStringList{E2};
    // "R_" matches DDR_4 but not DDR4. If "_" were a wildcard, it would also match "R4".
    QTest::newRow("包含 a literal _") << detail("X2", C::Contains, "R_") << QStringList{E3};
    // No stored value contains "!", so this row expects nothing. Searching for the escape
    // character itself must not turn into a pattern that matches everything.
    QTest::newRow("包含 the escape character") << detail("X2", C::Contains, "!") << QStringList{};
    // Comparison is by text. "95" is greater than "9" because it is longer with the same prefix,
    // while "100" and "150" are less than "9" because '1' sorts before '9'.
    QTest::newRow("大于 9: 95, not 100") << detail("X1", C::Greater, "9") << QStringList{E1};
    QTest::newRow("小于 9: 100 and 150") << detail("X1", C::Less, "9") << QStringList{E2, E3};
    // Only "95" is at least "95". As text, "100" and "150" both sort below it.
    QTest::newRow("大于等于") << detail("X1", C::GreaterOrEqual, "95") << QStringList{E1};
    // "100" equals the bound. "150" and "95" both sort above "100" as text, so only E2 qualifies.
    QTest::newRow("小于等于") << detail("X1", C::LessOrEqual, "100") << QStringList{E2};
    // E4's X1 value is "95", and choosing condition 91 lets the detail condition reach it.
    QTest::newRow("detail of a final item") << with([](auto &f) {
        f.condition = "91";
        f.detailItem = "X1";
        f.detailValue = "95";
    }) << QStringList{E4};
}

// Each row gets a freshly filled home, so no row depends on another. After the results are
// compared, the generated text is checked for traces of typed values: a spliced finance number
// would leave "'C", and a spliced code or date would leave "2024".
void TestEquipmentQuery::conditions()
{
    QFETCH(EquipmentFilter, filter);
    QFETCH(QStringList, expected);
    TestHome home;
    fill(home.db());
    QCOMPARE(codes(EquipmentQuery(home.db()).run(filter)), expected);
    // Nothing typed ever becomes part of the statement's text.
    const SqlStatement s = EquipmentQuery::statement(filter);
    QVERIFY(!s.text.contains("'C"));
    QVERIFY(!s.text.contains("2024"));
}

// Checks the exact column list and its order. The names come from the category, subcategory, unit,
// department, person and condition tables, and jz keeps its fractional part (4000.5).
void TestEquipmentQuery::rowsCarryWhatTheListShows()
{
    TestHome home;
    fill(home.db());
    EquipmentFilter f;
    f.code = E1;
    const RowSet rows = EquipmentQuery(home.db()).run(f);
    QCOMPARE(rows.rowCount(), 1);
    const QStringList columns = {"zcbh", "zcmc", "zcgg", "lbmc", "mxlbmc", "jldwmc", "sl", "yz", "jz", "gjrq", "synx",
                                 "sybmmc", "syrmc", "zczkmc", "cwbh", "zczkbh", "cfwz", "gzdw", "wxdw"};
    QCOMPARE(rows.columns(), columns);
    QCOMPARE(rows.text(0, "zcmc"), QString("电脑甲"));
    QCOMPARE(rows.text(0, "lbmc"), QString("电脑"));
    QCOMPARE(rows.text(0, "mxlbmc"), QString("台式机"));
    QCOMPARE(rows.text(0, "jldwmc"), QString("台"));
    QCOMPARE(rows.text(0, "sybmmc"), QString("办公室"));
    QCOMPARE(rows.text(0, "syrmc"), QString("张三"));
    QCOMPARE(rows.text(0, "zczkmc"), QString("在用"));
    QCOMPARE(rows.value(0, "jz").toDouble(), 4000.5);
}

// Entries with zt '9' (L9, S9, X9) are left out of the choices. All three conditions are listed
// because none of them is retired, and S2 has no detail items at all.
void TestEquipmentQuery::choicesLeaveRetiredEntriesOut()
{
    TestHome home;
    fill(home.db());
    EquipmentQuery q(home.db());
    const auto column = [](const RowSet &rows, const QString &name) {
        QStringList values;
        for (int r = 0; r < rows.rowCount(); ++r)
            values << rows.text(r, name);
        return values;
    };
    QCOMPARE(column(q.categories(), "lbbh"), (QStringList{"L1", "L2"}));
    QCOMPARE(column(q.subcategories(), "mxlbbh"), (QStringList{"S1", "S2"}));
    QCOMPARE(column(q.conditions(), "zczkbh"), (QStringList{"01", "02", "91"}));
    QCOMPARE(column(q.detailItems("S1"), "lbxmmc"), (QStringList{"内存", "型号"}));
    QCOMPARE(q.detailItems("S2").rowCount(), 0);
}

// A log mark taken before the delete isolates the entries this call writes. The summary formats
// the purchase amount with two decimals and puts codes in parentheses after names. It reports one
// picture even though E1 has two tpb rows, because only the ZCZP one belongs to the equipment.
void TestEquipmentQuery::deleteTakesEverythingOfTheItem()
{
    TestHome home;
    Database &db = home.db();
    fill(db);
    const qint64 mark = LogEntries::mark(db);
    EquipmentQuery(db).deleteItem(E1);
    // One entry says what was deleted.
    const QList<OperationLog::Stored> entries = LogEntries::since(db, mark);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(QStringList({entries[0].command, entries[0].action, entries[0].key}), QStringList({"设备查询", "删除", E1}));
    QCOMPARE(entries[0].summary, QString("名称：电脑甲；规格型号：T1；小类：台式机（S1）；数量：1；购置金额：5000.00；"
                                         "购置日期：2024-01-10；使用部门：办公室（D1）；使用人：张三（P1）；当前状况：在用（01）；图片 1 张"));
    QCOMPARE(count(db, "zcb", "zcbh = '2024010001'"), 0);
    QCOMPARE(count(db, "mxlbxmzb", "zcbh = '2024010001'"), 0);
    QCOMPARE(count(db, "zksmb", "zcbh = '2024010001'"), 0);
    QCOMPARE(count(db, "tpb", "lsh1 = '2024010001' and lx = 'ZCZP'"), 0);
    // Another owner kind's picture and the other items stay.
    QCOMPARE(count(db, "tpb", "lsh1 = '2024010001' and lx = 'BGYPZP'"), 1);
    // Four of the five items remain, and E2's values, status note and picture are untouched.
    QCOMPARE(count(db, "zcb", "1 = 1"), 4);
    QCOMPARE(count(db, "mxlbxmzb", "zcbh = '2024010002'"), 2);
    QCOMPARE(count(db, "zksmb", "zcbh = '2024010002'"), 1);
    QCOMPARE(count(db, "tpb", "lsh1 = '2024010002'"), 1);
}

// A code with no zcb row raises RecordGone and writes no log entry. The detail value inserted
// under that code is still there afterwards, so nothing was deleted.
void TestEquipmentQuery::deleteOfAGoneItemChangesNothing()
{
    TestHome home;
    Database &db = home.db();
    fill(db);
    // Values left by an item deleted elsewhere are not this call's business.
    db.exec("insert into mxlbxmzb (zcbh, lbxmbh, lbxmz) values ('2099010001', 'X1', '1')");
    const qint64 mark = LogEntries::mark(db);
    QVERIFY_THROWS_EXCEPTION(RecordGone, EquipmentQuery(db).deleteItem("2099010001"));
    QCOMPARE(LogEntries::since(db, mark).size(), 0);
    QCOMPARE(count(db, "mxlbxmzb", "zcbh = '2099010001'"), 1);
    QCOMPARE(count(db, "zcb", "1 = 1"), 5);
}

// Once the tpb delete is refused, DbError is raised and the earlier deletions from zcb, mxlbxmzb
// and zksmb are undone too. The whole deletion succeeds or fails as one unit, and nothing is
// logged.
void TestEquipmentQuery::failingDeleteLeavesTheItemWhole()
{
    TestHome home;
    Database &db = home.db();
    fill(db);
    // The picture table refuses the deletion after the item and its values are gone.
    TestEngine::refuse(db, "refuse", "delete", "tpb");
    const qint64 mark = LogEntries::mark(db);
    QVERIFY_THROWS_EXCEPTION(DbError, EquipmentQuery(db).deleteItem(E1));
    QCOMPARE(LogEntries::since(db, mark).size(), 0);
    QCOMPARE(count(db, "zcb", "zcbh = '2024010001'"), 1);
    QCOMPARE(count(db, "mxlbxmzb", "zcbh = '2024010001'"), 2);
    QCOMPARE(count(db, "zksmb", "zcbh = '2024010001'"), 1);
    // Two rows are counted here because this count covers both E1's ZCZP picture and the BGYPZP
    // picture.
    QCOMPARE(count(db, "tpb", "lsh1 = '2024010001'"), 2);
}

QTEST_MAIN(TestEquipmentQuery)
#include "test_equipmentquery.moc"
