/*
 * Runs ReferenceEditor against a fresh TestHome database for each reference list that
 * ReferenceSpecs names. It checks the Result kinds, messages and focus that save returns, what
 * remove refuses, and what ends up in the tables. The helpers makeParent and sample build a parent
 * row and an Entry shaped by a ReferenceSpec. prepareSession runs through init before each test
 * and resets the global session, so that pubsydwbh holds a known unit code. The data-driven tests
 * run once per class name, or once per row of the usages table. The counter tests set lshb.rylsh
 * directly and insert syrb rows to force collisions, exhaustion and codes past the end.
 */
#include "testsupport.h"
#include "core/counters.h"
#include "core/session.h"
#include "reference/referenceeditor.h"
#include <QtTest>
#include <algorithm>

namespace {
using Result = ReferenceEditor::Result;

// A parent row for the lists that have one, and its code.
QString makeParent(Database &db, const ReferenceSpec &spec)
{
    // Only lists whose spec names a parent need a parent row; every other list gets an empty
    // parent code.
    if (!spec.parent)
        return {};
    // The parent's column picks the table: a department for sybmbh, a category for lbbh, and a
    // subcategory for anything else.
    if (spec.parent->column == "sybmbh")
        db.exec("insert into sybmb (sybmbh, sybmmc, zt) values ('D1', '办公室', '0')");
    else if (spec.parent->column == "lbbh")
        db.exec("insert into zclbb (lbbh, lbmc, zt) values ('C1', '电子设备', '0')");
    else
        db.exec("insert into mxlbb (mxlbbh, mxlbmc, lbbh, zt) values ('S1', '台式电脑', 'C1', '0')");
    // The returned code is read through the spec's own listSql rather than taken from the literal
    // inserted above.
    return db.scalar(spec.parent->listSql).toString();
}

// Builds an Entry with one value per spec field. The first field gets the name, a field with
// choices gets "1", and any other field gets "x". For example, fields {name, free text, choice}
// give values {name, "x", "1"}.
ReferenceEditor::Entry sample(const ReferenceSpec &spec, const QString &code, const QString &name, const QString &parent)
{
    ReferenceEditor::Entry e;
    e.code = code;
    e.parentCode = parent;
    for (qsizetype i = 0; i < spec.fields.size(); ++i)
        e.values << (i == 0 ? name : spec.fields[i].choices.isEmpty() ? QString("x") : QString("1"));
    return e;
}

// Replaces the global session with a default one so that no state carries over between tests. It
// then sets the unit code that writesUnit lists are expected to store, which is checked after the
// first save below.
void prepareSession()
{
    Session &s = session();
    s = Session();
    s.pubsydwbh = "00000000";
}
}

class TestReferenceEditor : public QObject {
    Q_OBJECT
private slots:
    void init() { prepareSession(); }
    void addModifyRetireDelete_data();
    void addModifyRetireDelete();
    void usageChecksRefuseDelete_data();
    void usageChecksRefuseDelete();
    void requiredFieldsAndWidths();
    void lastUnitCannotBeDeleted();
    void personCodeCollisionThenNextNumber();
    void exhaustedCounterStopsAndStaysRaised();
    void supplierDuplicateCheckedAsTyped();
    void detailItemsKeepTheirSubcategory();
    void statusTexts();
    void rowDeletedMeanwhileIsNoSuccess();
    void otherEngineErrorsAreNotSaveFailed();
    void counterPastTheEndTakesAFreeCode();
};

void TestReferenceEditor::addModifyRetireDelete_data()
{
    QTest::addColumn<QString>("className");
    // One row per class name, so every reference list runs through the same add, change, retire
    // and delete cycle.
    for (const QString &name : ReferenceSpecs::classNames())
        QTest::newRow(qPrintable(name)) << name;
}

void TestReferenceEditor::addModifyRetireDelete()
{
    QFETCH(QString, className);
    const ReferenceSpec &spec = *ReferenceSpecs::find(className);
    TestHome home;
    Database &db = home.db();
    const QString parent = makeParent(db, spec);
    ReferenceEditor editor(db, spec);

    // Blanks around typed values are dropped; a quote is kept as typed.
    Result r = editor.save(sample(spec, spec.counter ? QString() : "  A1 ", "  O'Neil 用品 ", parent));
    // A counter list takes its first code from the fresh database, "0001". Any other list keeps
    // the typed "  A1 ", trimmed to "A1".
    QCOMPARE(r.kind, Result::Saved);
    QCOMPARE(r.message, QString("保存成功。"));
    const QString code = r.code;
    QCOMPARE(code, spec.counter ? QString("0001") : QString("A1"));
    // Reads the first field's column by code; the same query is reused after the change and after
    // the delete.
    const QString nameSql = QString("select %1 from %2 where %3 = :c").arg(spec.fields[0].column, spec.table, spec.codeColumn);
    QCOMPARE(db.scalar(nameSql, {{"c", code}}).toString(), QString("O'Neil 用品"));
    const RowSet listed = editor.list(parent);
    QCOMPARE(listed.rowCount(), 1);
    QCOMPARE(listed.text(0, spec.codeColumn), code);
    // Lists with writesUnit store the session's pubsydwbh in sydwbh.
    if (spec.writesUnit)
        QCOMPARE(db.scalar(QString("select sydwbh from %1").arg(spec.table)).toString(), QString("00000000"));

    // Counter lists assign codes themselves, so a typed duplicate can only be tried on the other
    // lists.
    if (!spec.counter) {
        r = editor.save(sample(spec, "A1", "另一个", parent));
        QCOMPARE(r.kind, Result::Duplicate);
        QCOMPARE(r.message, spec.duplicateMessage);
        // The refused duplicate leaves exactly the one row in the table.
        QCOMPARE(db.scalar(QString("select count(*) from %1").arg(spec.table)).toInt(), 1);
    }

    // The change reuses the saved code, with adding off and retired on. Lists with hasStatus must
    // then store zt '9'.
    ReferenceEditor::Entry change = sample(spec, code, "新名称", parent);
    change.adding = false;
    change.retired = true;
    QCOMPARE(editor.save(change).kind, Result::Saved);
    QCOMPARE(db.scalar(nameSql, {{"c", code}}).toString(), QString("新名称"));
    if (spec.hasStatus)
        QCOMPARE(db.scalar(QString("select zt from %1").arg(spec.table)).toString(), QString("9"));

    // A list needing more than one row gets a second one, "A2", first; otherwise the remove would
    // be refused as the last row, as lastUnitCannotBeDeleted shows for units.
    if (spec.minimumRows > 1)
        QCOMPARE(editor.save(sample(spec, "A2", "第二个", parent)).kind, Result::Saved);
    // The removal message is printed if removed is false, so a refused delete says why.
    const ReferenceEditor::Removal removal = editor.remove(code);
    QVERIFY2(removal.removed, qPrintable(removal.message));
    QVERIFY(!db.hasRow(nameSql, {{"c", code}}));
}

namespace {
// Each list's usage checks: the table and column that may refer to a code, and the refusal.
struct Usage {
    // The class the check belongs to, the table and column holding a code, and the exact refusal
    // text.
    const char *className, *table, *column, *message;
};
// Each row is also counted per class and compared with the size of that spec's usageChecks.
const Usage usages[] = {
    {"TFrmdwxx", "zcb", "sydwbh", "该项目已在资产登记中使用，不能删除！请先更改后再删除。"},
    {"TFrmdwxx", "sybmb", "sydwbh", "该项目已在部门信息中使用，不能删除！请先更改后再删除。"},
    {"TFrmdwxx", "syrb", "sydwbh", "该项目已在人员信息中使用，不能删除！请先更改后再删除。"},
    {"TFrmdwxx", "czyb", "ssdw", "该项目已在操作员设置中使用，不能删除！请先更改后再删除。"},
    {"TFrmdwxx", "jldwb", "sydwbh", "该项目已在资产计量单位中使用，不能删除！请先更改后再删除。"},
    {"TFrmdwxx", "bgyprkzb", "sydwbh", "该项目已在办公用品入库中使用，不能删除！请先更改后再删除。"},
    {"TFrmdwxx", "bgypckzb", "sydwbh", "该项目已在办公用品出库中使用，不能删除！请先更改后再删除。"},
    {"TFrmdwxx", "bgyplbb", "sydwbh", "该项目已在办公用品类别中使用，不能删除！请先更改后再删除。"},
    {"TFrmdwxx", "bgypb", "sydwbh", "该项目已在办公用品信息中使用，不能删除！请先更改后再删除。"},
    {"TFrmdwxx", "bgjldwb", "sydwbh", "该项目已在办公用品计量单位中使用，不能删除！请先更改后再删除。"},
    {"TFrmdwxx", "gysb", "sydwbh", "该项目已在办公用品供应商中使用，不能删除！请先更改后再删除。"},
    {"TFrmdwxx", "bgypkcb", "sydwbh", "该项目已在办公用品库存中使用，不能删除！请先更改后再删除。"},
    {"TFrmbmxx", "zcb", "sybmbh", "该项目已在设备登记中使用，不能删除！请先更改后再删除。或设置为无效。"},
    {"TFrmbmxx", "syrb", "sybmbh", "该项目已在人员登记中使用，不能删除！请先更改后再删除。或设置为无效。"},
    {"TFrmbmxx", "bgypckzb", "sybmbh", "该项目已在物料出库中使用，不能删除！请先更改后再删除。或设置为无效。"},
    {"TFrmryxx", "zcb", "syrbh", "该项目已在设备登记中使用，不能删除！请先更改后再删除。或更改为无效。"},
    {"TFrmryxx", "bgypckzb", "syrbh", "该项目已在物料出库中使用，不能删除！请先更改后再删除。或更改为无效。"},
    {"TFrmzclb", "zcb", "zclbbh", "该项目已在设备登记中使用，不能删除！请先更改后再删除。或更改为无效。"},
    {"TFrmzclb", "mxlbb", "lbbh", "该项目已在明细类别中使用，不能删除！请先更改后再删除。或更改为无效。"},
    {"TFrmmxlb", "zcb", "mxlbbh", "该项目已在设备登记中使用，不能删除！请先更改后再删除。或更改为无效。"},
    {"TFrmmxlb", "mxlbxmb", "mxlbbh", "该项目已在明细类别项目中使用，不能删除！请先更改后再删除。或更改为无效。"},
    {"TFrmmxlbxm", "mxlbxmzb", "lbxmbh", "该项目已在设备登记中使用，不能删除！请先更改后再删除。或更改为无效。"},
    {"TFrmzcjldw", "zcb", "jldwbh", "该项目已在设备登记中使用，不能删除！请先更改后再删除。或更改为无效。"},
    {"TFrmzczk", "zcb", "zczkbh", "该项目已在设备登记中使用，不能删除！请先更改后再删除。"},
    {"TFrmbgyplb", "bgypb", "bgyplbbh", "该项目已在物料信息中使用，不能删除！请先到物料信息中更改所属类别后再删除。或设为无效。"},
    {"TFrmjldw", "bgypb", "jldwbh", "该项目已在物料信息中使用，不能删除！请先更改后再删除。或更改为无效。"},
    {"TFrmgysxx", "bgyprkzb", "gysbh", "该项目已在物料入库中使用，不能删除！请先更改后再删除。或更改为无效。"},
};
}

void TestReferenceEditor::usageChecksRefuseDelete_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("message");
    // Rows are named "class/table", for example "TFrmdwxx/zcb".
    for (const Usage &u : usages)
        QTest::newRow(qPrintable(QString("%1/%2").arg(u.className, u.table)))
            << QString(u.className) << QString(u.table) << QString(u.column) << QString(u.message);
}

void TestReferenceEditor::usageChecksRefuseDelete()
{
    QFETCH(QString, className);
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, message);
    const ReferenceSpec &spec = *ReferenceSpecs::find(className);
    // The list checks exactly the uses above, no more.
    const auto listed = std::count_if(std::begin(usages), std::end(usages), [&](const Usage &u) { return className == u.className; });
    QCOMPARE(spec.usageChecks.size(), qsizetype(listed));
    const auto checked = std::find_if(spec.usageChecks.begin(), spec.usageChecks.end(),
                                      [&](const UsageCheck &c) { return c.table == table && c.column == column; });
    QVERIFY2(checked != spec.usageChecks.end(), "the list does not check this use");
    TestHome home;
    Database &db = home.db();
    const QString parent = makeParent(db, spec);
    ReferenceEditor editor(db, spec);
    // A counter list ignores "K1" and assigns its own code, so the code is taken from the result.
    const QString code = editor.save(sample(spec, "K1", "被引用", parent)).code;
    if (spec.minimumRows > 1)
        editor.save(sample(spec, "K2", "另一个", parent));

    // One referencing row, and nothing else refers to the code.
    const QString key = table == "czyb" ? "czybh" : table == "sybmb" ? "sybmbh" : QString();
    if (key.isEmpty())
        db.exec(QString("insert into %1 (%2) values (:c)").arg(table, column), {{"c", code}});
    else
        db.exec(QString("insert into %1 (%2, %3) values ('Z9', :c)").arg(table, key, column), {{"c", code}});
    const ReferenceEditor::Removal refused = editor.remove(code);
    QVERIFY(!refused.removed);
    QCOMPARE(refused.message, message);
    // The refused row must still be in the list's table.
    QVERIFY(db.hasRow(QString("select 1 from %1 where %2 = :c").arg(spec.table, spec.codeColumn), {{"c", code}}));

    // Once the referring row is deleted, the same remove succeeds, so the refusal came from this
    // one use.
    db.exec(QString("delete from %1 where %2 = :c").arg(table, column), {{"c", code}});
    QVERIFY(editor.remove(code).removed);
}

void TestReferenceEditor::requiredFieldsAndWidths()
{
    TestHome home;
    const ReferenceSpec &spec = *ReferenceSpecs::find("TFrmbmxx");
    ReferenceEditor editor(home.db(), spec);
    struct Case {
        QString code, name, message;
        int focus;
    };
    // focus is either ReferenceEditor::CodeField or the index of a field, where 0 is the name.
    // Blank input is trimmed before the required check, and an 11-character code is too long for
    // the code column.
    const QList<Case> cases = {
        {"  ", "办公室", "请输入部门编号！", ReferenceEditor::CodeField},
        {"01", " ", "请输入部门名称！", 0},
        {"01", QString(26, QChar(0x529E)), "保存失败。", 0},      // 52 bytes in a 50-byte name
        {"12345678901", "办公室", "保存失败。", ReferenceEditor::CodeField},
    };
    for (const Case &c : cases) {
        const Result r = editor.save(sample(spec, c.code, c.name, {}));
        QVERIFY(r.kind != Result::Saved);
        QCOMPARE(r.message, c.message);
        QCOMPARE(r.focus, c.focus);
    }
    // None of the refused cases left a row behind.
    QCOMPARE(home.db().scalar("select count(*) from sybmb").toInt(), 0);
    // 25 Chinese characters fill the 50 bytes exactly.
    QCOMPARE(editor.save(sample(spec, "01", QString(25, QChar(0x529E)), {})).kind, Result::Saved);
}

// A unit list holding a single unit refuses to delete it.
void TestReferenceEditor::lastUnitCannotBeDeleted()
{
    TestHome home;
    const ReferenceSpec &spec = *ReferenceSpecs::find("TFrmdwxx");
    ReferenceEditor editor(home.db(), spec);
    editor.save(sample(spec, "U1", "总公司", {}));
    const ReferenceEditor::Removal r = editor.remove("U1");
    QVERIFY(!r.removed);
    QCOMPARE(r.message, QString("至少要保留一个单位，不能删除！请先增加后再删除。"));
}

// The counter stands at 7 while code 0007 is already taken. The first save collides and asks for
// the list to be reloaded. The second save then takes 0008 and stores the parent department D1.
void TestReferenceEditor::personCodeCollisionThenNextNumber()
{
    TestHome home;
    Database &db = home.db();
    const ReferenceSpec &spec = *ReferenceSpecs::find("TFrmryxx");
    const QString parent = makeParent(db, spec);
    db.exec("update lshb set rylsh = 7");
    db.exec("insert into syrb (syrbh, syrmc, sybmbh, zt) values ('0007', '张三', 'D1', '0')");
    ReferenceEditor editor(db, spec);
    Result r = editor.save(sample(spec, {}, "李四", parent));
    QCOMPARE(r.kind, Result::Collision);
    QCOMPARE(r.message, QString("系统错误，请重新保存。"));
    QVERIFY(r.reloadList);
    r = editor.save(sample(spec, {}, "李四", parent));
    QCOMPARE(r.kind, Result::Saved);
    QCOMPARE(r.code, QString("0008"));
    QCOMPARE(db.scalar("select sybmbh from syrb where syrbh = '0008'").toString(), QString("D1"));
}

void TestReferenceEditor::exhaustedCounterStopsAndStaysRaised()
{
    TestHome home;
    Database &db = home.db();
    const ReferenceSpec &spec = *ReferenceSpecs::find("TFrmryxx");
    const QString parent = makeParent(db, spec);
    {
        // Every other four-digit code is in use, so starting again at 1 finds nothing free.
        Transaction tx(db);
        // Inserts codes 1 through 9998 in one transaction, leaving only 9999 free.
        for (int n = 1; n < 9999; ++n)
            db.exec("insert into syrb (syrbh, syrmc, sybmbh, zt) values (:c, 'x', 'D1', '0')", {{"c", Counters::format(n)}});
        tx.commit();
    }
    db.exec("update lshb set rylsh = 9999");
    ReferenceEditor editor(db, spec);
    // Counter 9999 takes the last free code.
    QCOMPARE(editor.save(sample(spec, {}, "甲", parent)).code, QString("9999"));
    // No four-digit code is left free. The result is Exhausted, with a message naming the counter
    // column rylsh.
    const Result r = editor.save(sample(spec, {}, "乙", parent));
    QCOMPARE(r.kind, Result::Exhausted);
    QCOMPARE(r.message, QString("rylsh，系统错误。"));
    // The counter is left at 10001, not reset, and no row was added.
    QCOMPARE(db.scalar("select rylsh from lshb").toInt(), 10001);
    QCOMPARE(db.scalar("select count(*) from syrb").toInt(), 9999);
}

void TestReferenceEditor::supplierDuplicateCheckedAsTyped()
{
    TestHome home;
    const ReferenceSpec &spec = *ReferenceSpecs::find("TFrmgysxx");
    ReferenceEditor editor(home.db(), spec);
    ReferenceEditor::Entry e = sample(spec, "G1", "文具店", {});
    // One value per supplier field: the name, then empty strings.
    e.values = QStringList({"文具店", "", "", "", "", "", ""});
    QCOMPARE(editor.save(e).kind, Result::Saved);
    // coalesce turns a null into the text 'null', so an empty result shows that dz and sm were
    // stored as empty text, not as nulls.
    QCOMPARE(home.db().scalar("select coalesce(dz, 'null') || coalesce(sm, 'null') from gysb").toString(), QString());
    // " G1" is not found as typed, so the insert runs and the key refuses it.
    e.code = " G1";
    const Result r = editor.save(e);
    // A key refusal on insert comes back as Failed, not as Duplicate.
    QCOMPARE(r.kind, Result::Failed);
    QCOMPARE(r.message, QString("保存失败。"));
    e.code = "G1";
    // The code typed exactly as stored is caught by the duplicate check before any insert.
    QCOMPARE(editor.save(e).kind, Result::Duplicate);
}

void TestReferenceEditor::detailItemsKeepTheirSubcategory()
{
    TestHome home;
    Database &db = home.db();
    const ReferenceSpec &spec = *ReferenceSpecs::find("TFrmmxlbxm");
    ReferenceEditor editor(db, spec);
    // With no subcategory the item is stored with an empty one.
    ReferenceEditor::Entry e = sample(spec, {}, "CPU型号", {});
    // On an add, the instructions are trimmed. zdbz gets "1" from sample because that field has
    // choices.
    e.values[1] = "  填写型号 ";
    QCOMPARE(editor.save(e).kind, Result::Saved);
    QCOMPARE(db.scalar("select mxlbbh || '|' || txsm || '|' || zdbz from mxlbxmb").toString(), QString("|填写型号|1"));

    e.adding = false;
    e.code = "0001";
    // The subcategory S9 is given on the change, but mxlbbh stays empty.
    e.parentCode = "S9";
    e.values[2] = "0";
    QCOMPARE(editor.save(e).kind, Result::Saved);
    // The subcategory stays; the instructions are stored as typed on a change.
    QCOMPARE(db.scalar("select mxlbbh || '|' || txsm || '|' || zdbz from mxlbxmb").toString(), QString("|  填写型号 |0"));
}

void TestReferenceEditor::statusTexts()
{
    // Only "9" reads as 无效; a null, "0" or "5" all read as 有效.
    QCOMPARE(ReferenceEditor::statusText(QVariant()), QString("有效"));
    QCOMPARE(ReferenceEditor::statusText("0"), QString("有效"));
    QCOMPARE(ReferenceEditor::statusText("5"), QString("有效"));
    QCOMPARE(ReferenceEditor::statusText("9"), QString("无效"));
}

// Another workstation deleted the row while this one had it open.
void TestReferenceEditor::rowDeletedMeanwhileIsNoSuccess()
{
    TestHome home;
    Database &db = home.db();
    const ReferenceSpec &spec = *ReferenceSpecs::find("TFrmbmxx");
    ReferenceEditor editor(db, spec);
    QCOMPARE(editor.save(sample(spec, "B1", "办公室", {})).kind, Result::Saved);
    // The delete runs outside the editor, as another workstation's would.
    db.exec("delete from sybmb");
    ReferenceEditor::Entry e = sample(spec, "B1", "财务室", {});
    e.adding = false;
    const Result r = editor.save(e);
    // The update finds no row. It reports Gone and asks for a reload rather than re-creating the
    // row, so the count stays 0.
    QCOMPARE(r.kind, Result::Gone);
    QCOMPARE(r.message, QString("该记录已不存在，请重新查询。"));
    QVERIFY(r.reloadList);
    QCOMPARE(db.scalar("select count(*) from sybmb").toInt(), 0);

    // remove reports the same vanished row with the same text.
    const ReferenceEditor::Removal removal = editor.remove("B1");
    QVERIFY(!removal.removed);
    QCOMPARE(removal.message, QString("该记录已不存在，请重新查询。"));
}

// A full disk or a lost connection is no "保存失败。": the engine's words go on to the error box.
void TestReferenceEditor::otherEngineErrorsAreNotSaveFailed()
{
    TestHome home;
    Database &db = home.db();
    // The trigger aborts every insert into sybmb with the engine's message.
    db.exec("create trigger full_disk before insert on sybmb begin select raise(abort, 'database or disk is full'); end");
    const ReferenceSpec &spec = *ReferenceSpecs::find("TFrmbmxx");
    ReferenceEditor editor(db, spec);
    try {
        editor.save(sample(spec, "B1", "办公室", {}));
        QFAIL("the engine error was swallowed");
    } catch (const DbError &e) {
        QVERIFY(e.message().contains("database or disk is full"));
        // The DbError reaches the caller, and it is not a unique violation, which is how it
        // differs from the key refusals that become Failed or Duplicate.
        QVERIFY(!e.isUniqueViolation());
    }
    // The aborted insert left no row behind.
    QCOMPARE(db.scalar("select count(*) from sybmb").toInt(), 0);
}

void TestReferenceEditor::counterPastTheEndTakesAFreeCode()
{
    TestHome home;
    Database &db = home.db();
    const ReferenceSpec &spec = *ReferenceSpecs::find("TFrmryxx");
    const QString parent = makeParent(db, spec);
    db.exec("insert into syrb (syrbh, syrmc, sybmbh, zt) values ('0001', '张三', 'D1', '0')");
    // A counter of 10000 is past four digits. With 0001 in use, the editor takes 0002 and leaves
    // the counter at 10002.
    db.exec("update lshb set rylsh = 10000");
    ReferenceEditor editor(db, spec);
    const Result r = editor.save(sample(spec, {}, "李四", parent));
    QCOMPARE(r.kind, Result::Saved);
    QCOMPARE(r.code, QString("0002"));
    QCOMPARE(db.scalar("select rylsh from lshb").toInt(), 10002);
    // The next one goes on from there, past codes already in use.
    db.exec("insert into syrb (syrbh, syrmc, sybmbh, zt) values ('0003', '王五', 'D1', '0')");
    const Result next = editor.save(sample(spec, {}, "赵六", parent));
    QCOMPARE(next.kind, Result::Saved);
    QCOMPARE(next.code, QString("0004"));
}

QTEST_GUILESS_MAIN(TestReferenceEditor)
#include "test_referenceeditor.moc"
