// What the reference lists write into the operation log: one entry for each row added, changed or
// deleted, under the list's own command, and none for a change that is refused, fails or changes
// nothing.
#include "testsupport.h"
#include "core/session.h"
#include "reference/referenceeditor.h"
#include <QtTest>

namespace {
// A parent row for the lists that have one, and its code.
QString makeParent(Database &db, const ReferenceSpec &spec)
{
    // Same parent setup as in the editor tests: lists without a parent get an empty code.
    if (!spec.parent)
        return {};
    if (spec.parent->column == "sybmbh")
        db.exec("insert into sybmb (sybmbh, sybmmc, zt) values ('D1', '办公室', '0')");
    else if (spec.parent->column == "lbbh")
        db.exec("insert into zclbb (lbbh, lbmc, zt) values ('C1', '电子设备', '0')");
    else
        db.exec("insert into mxlbb (mxlbbh, mxlbmc, lbbh, zt) values ('S1', '台式电脑', 'C1', '0')");
    return db.scalar(spec.parent->listSql).toString();
}

// One value per field: the name first, "1" for a field with choices, and "x" for any other.
ReferenceEditor::Entry sample(const ReferenceSpec &spec, const QString &code, const QString &name, const QString &parent)
{
    ReferenceEditor::Entry e;
    e.code = code;
    e.parentCode = parent;
    for (qsizetype i = 0; i < spec.fields.size(); ++i)
        e.values << (i == 0 ? name : spec.fields[i].choices.isEmpty() ? QString("x") : QString("1"));
    return e;
}

QString nameCaption(const ReferenceSpec &spec)
{
    return spec.fields[0].label.chopped(1);  // "部门名称：" without its colon
}
}

class TestReferenceLog : public QObject {
    Q_OBJECT
private slots:
    void init();
    void eachChangeOneEntry_data();
    void eachChangeOneEntry();
    void departmentSummaries();
};

void TestReferenceLog::init()
{
    // A default session per test, with a known unit code for the lists that store one.
    session() = Session();
    session().pubsydwbh = "00000000";
}

void TestReferenceLog::eachChangeOneEntry_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("command");
    // The commands are in the same order as classNames. commands.value(i) would give an empty
    // command if there were more classes than commands.
    const QStringList commands = {"单位信息", "部门信息", "人员信息", "设备大类", "设备小类", "小类项目（详细信息）",
                                  "设备计量单位", "设备状况", "物料类别", "计量单位", "供货单位信息"};
    const QStringList classes = ReferenceSpecs::classNames();
    for (qsizetype i = 0; i < classes.size(); ++i)
        QTest::newRow(qPrintable(classes[i])) << classes[i] << commands.value(i);
}

void TestReferenceLog::eachChangeOneEntry()
{
    QFETCH(QString, className);
    QFETCH(QString, command);
    const ReferenceSpec &spec = *ReferenceSpecs::find(className);
    TestHome home;
    Database &db = home.db();
    const QString parent = makeParent(db, spec);
    ReferenceEditor editor(db, spec);
    // mark is the log position before any save. onlyEntry requires exactly one entry since mark,
    // with the list's command and the given action, key and summary prefix. It then moves mark to
    // that entry's seq, so the next check sees only later entries.
    qint64 mark = LogEntries::mark(db);
    const auto onlyEntry = [&](const QString &action, const QString &key, const QString &summaryStart) {
        const QList<OperationLog::Stored> entries = LogEntries::since(db, mark);
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].command, command);
        QCOMPARE(entries[0].action, action);
        QCOMPARE(entries[0].key, key);
        QVERIFY2(entries[0].summary.startsWith(summaryStart), qPrintable(entries[0].summary));
        mark = entries[0].seq;
    };

    ReferenceEditor::Result r = editor.save(sample(spec, spec.counter ? QString() : "A1", "财务科", parent));
    QCOMPARE(r.kind, ReferenceEditor::Result::Saved);
    const QString code = r.code;
    onlyEntry("新增", code, nameCaption(spec) + "：财务科");
    if (spec.minimumRows > 1) {  // so that the row may be deleted at the end
        QCOMPARE(editor.save(sample(spec, "A2", "第二个", parent)).kind, ReferenceEditor::Result::Saved);
        // Moves the mark past the second row's entry, which this test does not check.
        mark = LogEntries::mark(db);
    }

    if (!spec.counter) {
        QCOMPARE(editor.save(sample(spec, "A1", "另一个", parent)).kind, ReferenceEditor::Result::Duplicate);
        // The refused duplicate writes nothing.
        QCOMPARE(LogEntries::since(db, mark).size(), 0);
    }
    ReferenceEditor::Entry change = sample(spec, code, "财务科", parent);
    change.adding = false;
    QCOMPARE(editor.save(change).kind, ReferenceEditor::Result::Saved);  // saved as it was
    // Saving unchanged values writes no entry.
    QCOMPARE(LogEntries::since(db, mark).size(), 0);

    change.values[0] = "总务科";
    change.retired = true;
    QCOMPARE(editor.save(change).kind, ReferenceEditor::Result::Saved);
    // The summary shows old → new for each changed field, and the status too where the list has
    // one.
    onlyEntry("修改", code, nameCaption(spec) + "：财务科 → 总务科" + (spec.hasStatus ? "；状态：有效 → 无效" : ""));

    // The table is made to refuse updates, so the save throws DbError. The refusal is then
    // dropped, and a refused delete is tried the same way.
    TestEngine::refuse(db, "no_change", "update", spec.table);
    change.values[0] = "后勤科";
    QVERIFY_THROWS_EXCEPTION(DbError, editor.save(change));
    TestEngine::dropRefusal(db, "no_change", spec.table);
    TestEngine::refuse(db, "no_delete", "delete", spec.table);
    QVERIFY_THROWS_EXCEPTION(DbError, editor.remove(code));
    TestEngine::dropRefusal(db, "no_delete", spec.table);
    // Neither failed change left an entry.
    QCOMPARE(LogEntries::since(db, mark).size(), 0);

    const ReferenceEditor::Removal removal = editor.remove(code);
    QVERIFY2(removal.removed, qPrintable(removal.message));
    onlyEntry("删除", code, nameCaption(spec) + "：总务科");
}

// The whole lines for one list with a parent: every field by its label, the parent by name and code.
void TestReferenceLog::departmentSummaries()
{
    // A person list with department D1 from makeParent and a second department D2, so the parent's
    // change can be shown.
    const ReferenceSpec &spec = *ReferenceSpecs::find("TFrmryxx");
    TestHome home;
    Database &db = home.db();
    const QString parent = makeParent(db, spec);
    db.exec("insert into sybmb (sybmbh, sybmmc, zt) values ('D2', '财务科', '0')");
    ReferenceEditor editor(db, spec);
    const qint64 mark = LogEntries::mark(db);
    const QString code = editor.save(sample(spec, {}, "张三", parent)).code;
    ReferenceEditor::Entry change = sample(spec, code, "张三丰", "D2");
    change.adding = false;
    change.retired = true;
    QCOMPARE(editor.save(change).kind, ReferenceEditor::Result::Saved);
    // A person in use is not deleted, and says so without an entry.
    db.exec("insert into zcb (zcbh, zcmc, syrbh) values ('E1', '电脑', :p)", {{"p", code}});
    // The remove is refused because zcb uses the person, and it writes no entry.
    QVERIFY(!editor.remove(code).removed);
    db.exec("delete from zcb");
    QVERIFY(editor.remove(code).removed);
    QStringList lines;
    for (const OperationLog::Stored &e : LogEntries::since(db, mark))
        lines << e.action + " " + e.key + " " + e.summary;
    // Three entries: add, change and delete. The delete line carries status 无效 because the row was
    // retired first. The parent appears as name and code, for example 办公室（D1）.
    QCOMPARE(lines, QStringList({"新增 0001 人员姓名：张三；所属部门：办公室（D1）",
                                 "修改 0001 人员姓名：张三 → 张三丰；所属部门：办公室（D1） → 财务科（D2）；状态：有效 → 无效",
                                 "删除 0001 人员姓名：张三丰；所属部门：财务科（D2）；状态：无效"}));
}

QTEST_GUILESS_MAIN(TestReferenceLog)
#include "test_referencelog.moc"
