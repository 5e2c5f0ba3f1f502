/*
 * Exercises the material-item reference data, first through MaterialItems directly (save and
 * delete rules, change logging, lists, quick find) and then through the windows built on it: the
 * list window, the item editor and the item picker, all driven through their widgets. init() gives
 * each test a fresh TestHome and session, seeded with three categories, two units, five items and
 * two stock rows. cleanup() detaches the command host and deletes any editor left open before the
 * home goes away. Small fakes replace outside services: Commands answers permission checks, Caller
 * receives a picked code, PrintRecorder captures print jobs and StatementLog counts SQL
 * statements. Dialogs are checked through MessageLog expectations.
 */
#include "testsupport.h"
#include "core/session.h"
#include "reference/categorytree.h"
#include "reference/materialitemswindow.h"
#include "reference/materialitemeditor.h"
#include "reference/itempickerwindow.h"
#include "reference/itembrowser.h"
#include "reference/materialitems.h"
#include "widgets/commandhost.h"
#include "widgets/datagrid.h"
#include "widgets/labelprint.h"
#include "widgets/numericentryfilter.h"
#include "widgets/printservice.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QSqlDriver>
#include <QTableView>
#include <QtTest>
#include <dlfcn.h>

namespace {
struct Commands : CommandHost {
    QStringList enabled, invoked;
    bool isCommandEnabled(const QString &c) const override { return enabled.contains(c); }
    void invokeCommand(const QString &c) override { invoked << c; }
};

// A stock window as the picker sees it.
struct Caller : ItemPickerCaller {
    // The window owns both fields as children, so they are destroyed with it. The constructor
    // shows it so that focusWidget() can report where the picker moved focus.
    QWidget window;
    QLineEdit *code = new QLineEdit(&window);
    QLineEdit *quantity = new QLineEdit(&window);
    Caller() { window.show(); }
    QLineEdit *itemCodeField() override { return code; }
    QWidget *quantityField() override { return quantity; }
};

// Registers itself as the PrintService instance for its own lifetime, so it must be created before
// the window that prints and outlive it. Each print() call appends one entry to each of the three
// lists, so index i of every list describes job i.
struct PrintRecorder : PrintService {
    QStringList reports;
    QList<RowSet> rows;
    QList<QVariantMap> variables;
    PrintRecorder() { PrintService::setInstance(this); }
    ~PrintRecorder() { PrintService::release(this); }
    void print(QWidget *, const QString &reportName, const RowSet &r, const QVariantMap &v) override
    {
        reports << reportName;
        rows << r;
        variables << v;
    }
};

// Records the statements the data file runs, through SQLite's own trace hook (the library the Qt
// driver uses, already loaded; looked up at run time so no SQLite headers are needed).
class StatementLog {
public:
    // Attaches only when the driver handle's type name is "sqlite3*"; otherwise m_connection stays
    // null and works() reports false. RTLD_NOLOAD returns the library only if the process has
    // already loaded it, so the callback reaches the same copy the driver uses.
    explicit StatementLog(Database &db)
    {
        const QVariant handle = db.handle().driver()->handle();
        if (qstrcmp(handle.typeName(), "sqlite3*") == 0)
            m_connection = *static_cast<void *const *>(handle.constData());
        if (void *library = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_NOLOAD))
            m_trace = reinterpret_cast<Trace>(dlsym(library, "sqlite3_trace_v2"));
        if (m_connection && m_trace)
            m_trace(m_connection, TraceStatement, &StatementLog::record, this);
    }
    // The callback is registered with `this` as its context, so it must be removed before the log
    // is destroyed.
    ~StatementLog()
    {
        if (m_connection && m_trace)
            m_trace(m_connection, 0, nullptr, nullptr);
    }
    bool works() const { return m_connection && m_trace; }
    // Counts recorded statements containing the fragment; a statement that runs twice is recorded
    // twice and counts twice.
    int count(const QString &part) const
    {
        return int(std::count_if(m_statements.cbegin(), m_statements.cend(), [&](const QString &s) { return s.contains(part); }));
    }

private:
    using Callback = int (*)(unsigned, void *, void *, void *);
    using Trace = int (*)(void *, unsigned, Callback, void *);
    static constexpr unsigned TraceStatement = 1;  // SQLITE_TRACE_STMT: each run of a statement
    // The second argument is the context given at registration, always this log; the fourth is
    // taken as the statement's UTF-8 text.
    static int record(unsigned, void *log, void *, void *sql)
    {
        static_cast<StatementLog *>(log)->m_statements << QString::fromUtf8(static_cast<const char *>(sql));
        return 0;
    }
    void *m_connection = nullptr;
    Trace m_trace = nullptr;
    QStringList m_statements;
};

// Sends each character as the text of a key click with no key code, so the widget receives it as
// typed input rather than through setText(); this also works for Chinese characters.
void typeText(QWidget *w, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}
}

class TestMaterialItems : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void saveRules();
    void deleteChecksUsageAndTakesPictures();
    void itemDeletedMeanwhileOrEngineFailure();
    void eachChangeLogsOneEntry();
    void listsAndStockFilter();
    void quickFindOrder_data();
    void quickFindOrder();
    void quickFindPrecedenceOverRows_data();
    void quickFindPrecedenceOverRows();
    void quickFindIgnoresLetterCase_data();
    void quickFindIgnoresLetterCase();
    void listQueryRunsOncePerOpen();
    void listFollowsTheItemWhenSorted();
    void numericEntryFilter_data();
    void numericEntryFilter();
    void itemWindowProposesOnlyWhileAdding();
    void listWindowAddsModifiesDeletes();
    void shortcutsNeedTheirCommand();
    void pickerHandsTheCodeBack();
    void labelsForTheSelectedItems_data();
    void labelsForTheSelectedItems();

private:
    std::unique_ptr<TestHome> m_home;
    Commands m_commands;
};

// A new TestHome per test keeps data changes from leaking between tests. The session is replaced
// before its fields are set, so values changed by one test do not carry over to the next.
void TestMaterialItems::init()
{
    m_home = std::make_unique<TestHome>();
    session() = Session();
    // This value reappears in the saved item's sydwbh column in saveRules.
    session().pubsydwbh = "00000000";
    // shortcutsNeedTheirCommand sets this to "0" and then expects the save button disabled, so "1"
    // keeps the editor able to save.
    session().pubqx29 = "1";
    Database &db = m_home->db();
    // The surrounding blanks are deliberate: the editor test trims the combo box text before
    // comparing it with 办公用纸.
    db.exec("insert into bgyplbb (bgyplbbh, bgyplbmc, zt) values ('01', ' 办公用纸 ', '0')");
    db.exec("insert into bgyplbb (bgyplbbh, bgyplbmc, zt) values ('02', '书写工具', null)");
    db.exec("insert into bgyplbb (bgyplbbh, bgyplbmc, zt) values ('09', '旧类别', '9')");
    db.exec("insert into bgjldwb (jldwbh, jldwmc, zt) values ('B', '包', '0')");
    db.exec("insert into bgjldwb (jldwbh, jldwmc, zt) values ('Z', '支', '0')");
    // The values per item are code, name, category, unit, zt, bar code and mnemonic. 2002 has zt
    // '9' and is drawn red and left out of the picker. 3001 belongs to category '09', which
    // categories() does not return. 2002 and 3001 have no bar code.
    const QList<QStringList> items = {{"1201", "打印纸", "01", "B", "0", "1201", "DYZ"},
                                      {"1202", "复印纸", "01", "B", "0", "6901", "FYZ"},
                                      {"2001", "签字笔", "02", "Z", "0", "X12", "QZB"},
                                      {"2002", "铅笔", "02", "Z", "9", "", "QB"},
                                      {"3001", "旧货", "09", "Z", "0", "", "JH"}};
    for (const QStringList &i : items)
        db.exec("insert into bgypb (bgypbh, bgypmc, bgyplbbh, jldwbh, zt, txm, zjm) values (:a, :b, :c, :d, :e, :f, :g)",
                {{"a", i[0]}, {"b", i[1]}, {"c", i[2]}, {"d", i[3]}, {"e", i[4]}, {"f", i[5]}, {"g", i[6]}});
    // 1201 has stock 5, 1202 has stock 0 and every other item has no stock row; the
    // hide-zero-stock filter relies on these three cases.
    db.exec("insert into bgypkcb (bgypbh, kcsl) values ('1201', 5)");
    db.exec("insert into bgypkcb (bgypbh, kcsl) values ('1202', 0)");
    // These three names are the commands the editor's shortcuts and the windows' add actions
    // check.
    CommandHost::setInstance(&m_commands);
    m_commands.enabled = QStringList({"物料类别", "计量单位", "物料信息"});
    m_commands.invoked.clear();
}

// The editor is a singleton reachable through existing(). It is deleted while the home's database
// still exists, and the command host is detached so a later test cannot see this test's fake.
void TestMaterialItems::cleanup()
{
    CommandHost::setInstance(nullptr);
    if (MaterialItemEditor *w = MaterialItemEditor::existing())
        delete w;
    m_home.reset();
}

// The first save shows normalisation. Code, name and mnemonic are trimmed, and the mnemonic is
// upper-cased (" js " becomes "JS"). sydwbh is stamped from the session, the empty upper limit is
// stored as 0 and "1.5" is stored as a number. No stock row is created.
void TestMaterialItems::saveRules()
{
    MaterialItems items(m_home->db());
    MaterialItems::Entry e;
    e.code = " 4001 ";
    e.name = " 胶水 ";
    e.unit = "Z";
    e.category = "02";
    e.barcode = "4001";
    e.mnemonic = " js ";
    e.upper = "";   // an empty limit is stored as 0
    e.lower = "1.5";
    QCOMPARE(items.save(e).kind, MaterialItems::Result::Saved);
    const RowSet saved = m_home->db().rows("select bgypmc, zjm, kcsx, kcxx, sydwbh from bgypb where bgypbh = '4001'");
    QCOMPARE(saved.rowCount(), 1);
    QCOMPARE(saved.text(0, "bgypmc") + "|" + saved.text(0, "zjm") + "|" + saved.text(0, "sydwbh"), QString("胶水|JS|00000000"));
    QCOMPARE(saved.value(0, "kcsx").toDouble(), 0.0);  // a number on either engine, never text
    QCOMPARE(saved.value(0, "kcxx").toDouble(), 1.5);
    QVERIFY(!m_home->db().hasRow("select 1 from bgypkcb where bgypbh = '4001'"));

    // One broken rule per case, with the message expected and the objectName of the editor field
    // that should get focus; an empty focus means no field.
    struct Case {
        std::function<void(MaterialItems::Entry &)> change;
        QString message, focus;
    };
    const QList<Case> cases = {
        {[](auto &x) { x.code = " "; }, "请输入编号！", "Edit1"},
        {[](auto &x) { x.name = ""; }, "请输入名称！", "Edit2"},
        {[](auto &x) { x.unit = ""; }, "必须输入计量单位，请到信息设置－物料信息－计量单位中设置！", "dw1"},
        {[](auto &x) { x.category = ""; }, "必须选择一个类别，请到信息设置－物料信息－物料类别中设置！", "lb1"},
        {[](auto &) {}, "该编号已存在请重新输入。", "Edit1"},
        {[](auto &x) { x.code = "4002"; x.name = QString(26, QChar(0x80F6)); }, "保存失败。", ""},
    };
    // Each case starts from a copy of the valid entry, so exactly one rule is broken at a time.
    for (const Case &c : cases) {
        MaterialItems::Entry x = e;
        c.change(x);
        const MaterialItems::Result r = items.save(x);
        QCOMPARE(r.message, c.message);
        QCOMPARE(r.focus, c.focus);
    }
    // Modifying keeps the code and stores what was typed, a quote included.
    e.adding = false;
    e.name = "O'Brien 胶水";
    e.retired = true;
    QCOMPARE(items.save(e).kind, MaterialItems::Result::Saved);
    // Concatenating the name with zt shows both at once: setting retired stores '9' in zt.
    QCOMPARE(m_home->db().scalar("select bgypmc || zt from bgypb where bgypbh = '4001'").toString(), QString("O'Brien 胶水9"));
}

// remove() returns an empty string on success and a message otherwise. Usage is checked in stock,
// then stock-in details, then stock-out details, and each item here is caught by exactly one of
// them. Deleting 3001 removes its pictures of kind BGYPZP but keeps the ZCZP one; the one-byte
// blob is only filler.
void TestMaterialItems::deleteChecksUsageAndTakesPictures()
{
    Database &db = m_home->db();
    MaterialItems items(db);
    QCOMPARE(items.remove("1201"), QString("该项目已在物料库存中使用，不能删除！请先更改后再删除。或更改为无效。"));
    db.exec("insert into bgyprkmx (rkbh, bgypbh, sl) values ('I1', '2001', 1)");
    QCOMPARE(items.remove("2001"), QString("该项目已在物料入库中使用，不能删除！请先更改后再删除。或更改为无效。"));
    db.exec("insert into bgypckmx (ckbh, bgypbh, sl) values ('C1', '2002', 1)");
    QCOMPARE(items.remove("2002"), QString("该项目已在物料出库中使用，不能删除！请先更改后再删除。或更改为无效。"));

    for (const char *kind : {"BGYPZP", "ZCZP"})
        db.exec("insert into tpb (lsh, lsh1, tpmc, tp, lx) values (0, '3001', 'a', :tp, :lx)",
                {{"tp", QByteArray("\xff", 1)}, {"lx", kind}});
    QVERIFY(items.remove("3001").isEmpty());
    QVERIFY(!db.hasRow("select 1 from bgypb where bgypbh = '3001'"));
    QCOMPARE(db.rows("select lx from tpb").rowCount(), 1);
    QCOMPARE(db.scalar("select lx from tpb").toString(), QString("ZCZP"));  // the equipment's stays
}

// Another workstation deleted the item, or the engine failed: never "保存成功。", never "保存失败。"
// for a full disk.
void TestMaterialItems::itemDeletedMeanwhileOrEngineFailure()
{
    // The row is deleted behind the MaterialItems object's back. Saving in modify mode must report
    // Gone without inserting the row again, and remove() reports the same message.
    Database &db = m_home->db();
    MaterialItems items(db);
    MaterialItems::Entry e;
    e.adding = false;
    e.code = "3001";
    e.name = "旧货";
    e.unit = "Z";
    e.category = "09";
    db.exec("delete from bgypb where bgypbh = '3001'");
    MaterialItems::Result r = items.save(e);
    QCOMPARE(r.kind, MaterialItems::Result::Gone);
    QCOMPARE(r.message, QString("该记录已不存在，请重新查询。"));
    QVERIFY(!db.hasRow("select 1 from bgypb where bgypbh = '3001'"));
    QCOMPARE(items.remove("3001"), QString("该记录已不存在，请重新查询。"));

    // After the refusal is installed, inserts into bgypb fail with the disk-full text. save() must
    // throw DbError instead of turning that into a message, and must leave no row behind.
    TestEngine::refuse(db, "full_disk", "insert", "bgypb", {}, "database or disk is full");
    e.adding = true;
    e.code = "5001";
    QVERIFY_THROWS_EXCEPTION(DbError, items.save(e));
    QVERIFY(!db.hasRow("select 1 from bgypb where bgypbh = '5001'"));
}

// A new item logs its fields, a change the fields that changed (old → new), a deletion what was
// deleted; a refused or failed change, or one that changes nothing, logs nothing.
void TestMaterialItems::eachChangeLogsOneEntry()
{
    // `mark` is a position in the log. onlyEntry asserts exactly one entry after it and then moves
    // the mark to that entry, so each step checks only what it logged itself.
    Database &db = m_home->db();
    MaterialItems items(db);
    qint64 mark = LogEntries::mark(db);
    const auto onlyEntry = [&](const QString &action, const QString &key, const QString &summary) {
        const QList<OperationLog::Stored> entries = LogEntries::since(db, mark);
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].command, QString("物料信息"));
        QCOMPARE(entries[0].action, action);
        QCOMPARE(entries[0].key, key);
        QCOMPARE(entries[0].summary, summary);
        mark = entries[0].seq;
    };
    MaterialItems::Entry e;
    e.code = "4001";
    e.name = "胶水";
    e.spec = "50ml";
    e.unit = "Z";
    e.category = "02";
    e.upper = "10";
    e.lower = "1.5";
    QCOMPARE(items.save(e).kind, MaterialItems::Result::Saved);
    // Category and unit are logged as name followed by the code in brackets, and limits as typed;
    // an entry that is not retired logs 有效.
    onlyEntry("新增", "4001", "名称：胶水；规格：50ml；所属类别：书写工具（02）；计量单位：支（Z）；库存上限：10；库存下限：1.5；状态：有效");

    e.adding = false;
    QCOMPARE(items.save(e).kind, MaterialItems::Result::Saved);  // saved unchanged
    QCOMPARE(LogEntries::since(db, mark).size(), 0);
    e.name = "固体胶";
    e.spec = "";
    e.unit = "B";
    e.upper = "20";
    e.retired = true;
    QCOMPARE(items.save(e).kind, MaterialItems::Result::Saved);
    // Only changed fields appear, each as old → new. The emptied spec shows as （空）, and category
    // and lower limit are omitted because they did not change.
    onlyEntry("修改", "4001", "名称：胶水 → 固体胶；规格：50ml → （空）；计量单位：支（Z） → 包（B）；库存上限：10 → 20；状态：有效 → 无效");

    // A duplicate add, a delete refused for usage and an update the engine refuses all log
    // nothing. The refusal is dropped before the final count, so the delete below can succeed.
    e.adding = true;
    QCOMPARE(items.save(e).kind, MaterialItems::Result::Duplicate);
    QCOMPARE(items.remove("1201"), QString("该项目已在物料库存中使用，不能删除！请先更改后再删除。或更改为无效。"));
    TestEngine::refuse(db, "no_change", "update", "bgypb");
    e.adding = false;
    e.name = "胶棒";
    QVERIFY_THROWS_EXCEPTION(DbError, items.save(e));
    TestEngine::dropRefusal(db, "no_change", "bgypb");
    QCOMPARE(LogEntries::since(db, mark).size(), 0);

    db.exec("insert into tpb (lsh, lsh1, tpmc, tp, lx) values (0, '4001', 'a', :tp, 'BGYPZP')", {{"tp", QByteArray("\xff", 1)}});
    QVERIFY(items.remove("4001").isEmpty());
    // The delete summary lists what was deleted, including the one BGYPZP picture inserted just
    // before.
    onlyEntry("删除", "4001", "名称：固体胶；所属类别：书写工具（02）；计量单位：包（B）；库存上限：20；库存下限：1.5；状态：无效；图片 1 张");
}

void TestMaterialItems::listsAndStockFilter()
{
    // list(AllCategories) returns all five items in code order, including retired 2002 and 3001,
    // even though categories() returns only two rows. pickerList drops 2002. With hiding on, only
    // 1201 (stock 5) remains: 1202's stock of 0 and the items with no stock row are hidden alike.
    MaterialItems items(m_home->db());
    auto codes = [](const RowSet &rows) {
        QStringList c;
        for (int r = 0; r < rows.rowCount(); ++r)
            c << rows.text(r, "bgypbh");
        return c;
    };
    // list() is compared only when categories() is non-empty; otherwise an empty RowSet is
    // compared, which fails.
    QCOMPARE(codes(items.categories().isEmpty() ? RowSet() : items.list(MaterialItems::AllCategories)),
             QStringList({"1201", "1202", "2001", "2002", "3001"}));
    QCOMPARE(codes(items.list("02")), QStringList({"2001", "2002"}));  // retired items listed here
    QCOMPARE(items.categories().rowCount(), 2);
    // The picker offers valid items only; the filter hides no stock row and stock 0 alike.
    QCOMPARE(codes(items.pickerList(MaterialItems::AllCategories, false)), QStringList({"1201", "1202", "2001", "3001"}));
    QCOMPARE(codes(items.pickerList(MaterialItems::AllCategories, true)), QStringList({"1201"}));
    QCOMPARE(codes(items.pickerList("02", false)), QStringList({"2001"}));
    // The picker rows carry kcsl joined from the stock table; category 01 lists 1201 first, with
    // stock 5.
    const RowSet picker = items.pickerList("01", false);
    QCOMPARE(picker.value(0, "kcsl").toDouble(), 5.0);
}

// Searches run over the five fixture rows. "12" is a code prefix of both 1201 and 1202, and the
// first wins. "69" matches 1202's bar code 6901. "X1" is inside 2001's bar code X12. "zb" is
// inside QZB once upper-cased. "铅" matches 铅笔 by name. An empty code means quickFind returned a
// negative row.
void TestMaterialItems::quickFindOrder_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("code");
    QTest::newRow("code prefix first") << "12" << "1201";
    QTest::newRow("then bar code") << "69" << "1202";
    QTest::newRow("bar code inside") << "X1" << "2001";
    QTest::newRow("mnemonic in capitals") << "zb" << "2001";
    QTest::newRow("name") << "铅" << "2002";
    QTest::newRow("blanks trimmed") << " 2001 " << "2001";
    QTest::newRow("none") << "无此物" << "";
    QTest::newRow("blank") << "  " << "";
}

void TestMaterialItems::quickFindOrder()
{
    QFETCH(QString, text);
    QFETCH(QString, code);
    const RowSet rows = MaterialItems(m_home->db()).list(MaterialItems::AllCategories);
    const int row = MaterialItems::quickFind(rows, text);
    QCOMPARE(row < 0 ? QString() : rows.text(row, "bgypbh"), code);
}

void TestMaterialItems::quickFindPrecedenceOverRows_data()
{
    // Rows whose later members match earlier searches: a code prefix beats a bar code, which beats
    // a mnemonic, which beats a name, wherever the rows stand.
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("found");
    // Each row takes the first `rows` entries of the set in quickFindPrecedenceOverRows. With 4,
    // A1 matches QZ by name, A2 by mnemonic AQZB, A3 by bar code 6QZ9 and QZ01 by code prefix; the
    // code wins at row 3. With 5, QZ02 also matches by code, but the earlier row 3 stays.
    QTest::newRow("name only") << 1 << 0;
    QTest::newRow("mnemonic after a name") << 2 << 1;
    QTest::newRow("bar code after a mnemonic") << 3 << 2;
    QTest::newRow("code after a bar code") << 4 << 3;
    QTest::newRow("first of equals") << 5 << 3;
}

void TestMaterialItems::quickFindPrecedenceOverRows()
{
    QFETCH(int, rows);
    QFETCH(int, found);
    RowSet set(QStringList{"bgypbh", "bgypmc", "txm", "zjm"});
    const QList<QVariantList> all = {{"A1", "QZ笔", "", ""}, {"A2", "", "", "AQZB"}, {"A3", "", "6QZ9", ""},
                                     {"QZ01", "", "", ""}, {"QZ02", "", "", ""}};
    for (int r = 0; r < rows; ++r)
        set.append(all[r]);
    QCOMPARE(MaterialItems::quickFind(set, "QZ"), found);
}

// Codes and bar codes typed in another letter case are found; the case typed wins over an earlier
// row that matches only in another case, and a code in any case still beats a bar code.
void TestMaterialItems::quickFindIgnoresLetterCase_data()
{
    // Rows: 0 is A1 with bar code 6xy9, 1 is QZ01, 2 is ÄB2 with bar code Xy, 3 is Qz02 with bar
    // code qz09. "qz0" matches no code in its own case, folds to QZ01 and still beats the exact
    // bar code qz09. "äb" finds nothing because Ä and ä differ beyond ASCII.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("found");
    QTest::newRow("code in small letters") << "qz" << 1;
    QTest::newRow("code as typed beats an earlier one in another case") << "Qz" << 3;
    QTest::newRow("code in any case beats a bar code") << "qz0" << 1;
    QTest::newRow("bar code in capitals") << "XY" << 0;
    QTest::newRow("bar code as typed beats an earlier one in another case") << "Xy" << 2;
    QTest::newRow("only ASCII letters fold") << "äb" << -1;
}

void TestMaterialItems::quickFindIgnoresLetterCase()
{
    QFETCH(QString, text);
    QFETCH(int, found);
    RowSet set(QStringList{"bgypbh", "bgypmc", "txm", "zjm"});
    for (const QVariantList &row : QList<QVariantList>{{"A1", "", "6xy9", ""}, {"QZ01", "", "", ""}, {"ÄB2", "", "Xy", ""},
                                                        {"Qz02", "", "qz09", ""}})
        set.append(row);
    QCOMPARE(MaterialItems::quickFind(set, text), found);
}

// Statements are counted by fragments that appear only in the list query and only in the picker
// query. The log must exist before the windows open. The picker is built with hiding already on
// and must still load once. Choosing the first category adds exactly one more load.
void TestMaterialItems::listQueryRunsOncePerOpen()
{
    if (m_home->server())
        QSKIP("statements are counted through SQLite's trace hook; the windows run the same code on the server");
    StatementLog log(m_home->db());
    QVERIFY2(log.works(), "the data file's statements cannot be traced");
    const QString list = "from bgypb, bgjldwb", picker = "left join bgypkcb";
    {
        MaterialItemsWindow window(m_home->db());
        QCOMPARE(window.browser()->grid()->rows().rowCount(), 5);
        QCOMPARE(log.count(list), 1);
    }
    {
        // Opened from a stock-out window that hides items without stock: still one query.
        ItemPickerWindow window(m_home->db(), nullptr, true);
        QCOMPARE(window.browser()->grid()->rows().rowCount(), 1);
        QCOMPARE(log.count(picker), 1);
        window.browser()->tree()->setCurrentItem(window.browser()->tree()->topLevelItem(0)->child(0));
        QCOMPARE(log.count(picker), 2);  // a chosen category loads once
    }
}

// Quick find "QZ" lands on 2001 through its mnemonic QZB. Sorting by code and then by name
// reorders the rows while the current row stays on 2001. The red foreground follows item 2002
// wherever it moves, not a row position.
void TestMaterialItems::listFollowsTheItemWhenSorted()
{
    MaterialItemsWindow list(m_home->db());
    list.show();
    DataGrid *grid = list.browser()->grid();
    list.browser()->findField()->setText("QZ");
    QCOMPARE(grid->currentValue("bgypbh").toString(), QString("2001"));
    QHeaderView *header = grid->view()->horizontalHeader();
    emit header->sectionClicked(0);  // 编号, marked ascending: now descending
    QCOMPARE(grid->rows().text(0, "bgypbh"), QString("3001"));
    QCOMPARE(grid->currentValue("bgypbh").toString(), QString("2001"));
    emit header->sectionClicked(1);  // 名称
    QCOMPARE(grid->currentValue("bgypbh").toString(), QString("2001"));
    // The retired item stays red after moving.
    for (int r = 0; r < grid->rows().rowCount(); ++r)
        QCOMPARE(grid->model()->index(r, 0).data(Qt::ForegroundRole).value<QColor>() == QColor(Qt::red),
                 grid->rows().text(r, "bgypbh") == "2002");
}

void TestMaterialItems::numericEntryFilter_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    // insert() feeds the text in one piece, like a paste. "a1.5b.2" loses its letters and second
    // point, giving 1.52, and "." alone becomes "0.0".
    QTest::newRow("two decimals") << "1.99" << "1.99";
    QTest::newRow("third decimal dropped") << "1.999" << "1.99";
    QTest::newRow("lone point") << "." << "0.0";
    QTest::newRow("pasted text cleaned") << "a1.5b.2" << "1.52";
    QTest::newRow("emptied") << "" << "";
    QTest::newRow("pasted with many decimals") << "1.56789" << "1.56";
}

void TestMaterialItems::numericEntryFilter()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QLineEdit edit;
    // The second argument is the number of decimals kept; 2 gives the cuts listed in the data.
    NumericEntryFilter::apply(&edit, 2);
    edit.show();
    edit.setFocus();
    edit.insert(typed);
    QCOMPARE(edit.text(), kept);
}

// While adding, text typed in the code field (Edit1) is copied to the bar code field (Edit4), and
// the name (Edit2) proposes a mnemonic in Edit7 from its initials. A 20-character name gives a
// 20-character mnemonic. loadItem(rows, 0) loads 1201 and switches to modifying, after which
// editing the name leaves the stored mnemonic DYZ alone.
void TestMaterialItems::itemWindowProposesOnlyWhileAdding()
{
    MaterialItemEditor w(m_home->db());
    w.show();
    auto *code = w.findChild<QLineEdit *>("Edit1");
    auto *name = w.findChild<QLineEdit *>("Edit2");
    auto *barcode = w.findChild<QLineEdit *>("Edit4");
    auto *mnemonic = w.findChild<QLineEdit *>("Edit7");
    QVERIFY(w.isAdding());
    code->setFocus();
    QTest::keyClicks(code, "A0");
    QCOMPARE(barcode->text(), QString("A0"));
    QTest::keyClicks(code, "01");
    QCOMPARE(barcode->text(), QString("A001"));
    typeText(name, "打印纸A4");
    QCOMPARE(mnemonic->text(), QString("DYZA4"));
    // A long name proposes past the 15 typed characters.
    name->setText(QString(20, QChar(0x7EB8)));
    QCOMPARE(mnemonic->text().size(), 20);

    const RowSet rows = MaterialItems(m_home->db()).list(MaterialItems::AllCategories);
    w.loadItem(rows, 0);
    QVERIFY(!w.isAdding());
    QCOMPARE(mnemonic->text(), QString("DYZ"));
    name->setText("新名字");
    QCOMPARE(mnemonic->text(), QString("DYZ"));  // no proposals while modifying
    QCOMPARE(w.findChild<QComboBox *>("lb1")->currentText().trimmed(), QString("办公用纸"));
    QCOMPARE(w.findChild<QComboBox *>("dw1")->currentText(), QString("包"));
}

// Row 3 of the full list is 2002, drawn red. The tree's first top-level item holds the two
// categories from categories(), and choosing the second (书写工具) narrows the list to 2001 and 2002.
// The expected messages are the save confirmation and the delete question, answered Ok.
void TestMaterialItems::listWindowAddsModifiesDeletes()
{
    MaterialItemsWindow list(m_home->db());
    list.show();
    DataGrid *grid = list.browser()->grid();
    QCOMPARE(grid->rows().rowCount(), 5);
    QCOMPARE(grid->model()->index(3, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    CategoryTree *tree = list.browser()->tree();
    QCOMPARE(tree->topLevelItem(0)->childCount(), 2);
    QCOMPARE(tree->topLevelItem(0)->child(0)->text(0), QString("办公用纸"));
    tree->setCurrentItem(tree->topLevelItem(0)->child(1));
    QCOMPARE(grid->rows().rowCount(), 2);

    // 增加 under a category: the item window starts on it.
    MessageLog log;
    log.expect("保存成功。").expect("您确定要删除吗？", QMessageBox::Ok);
    list.addItem();
    MaterialItemEditor *w = MaterialItemEditor::existing();
    QVERIFY(w && w->isAdding());
    QCOMPARE(w->findChild<QComboBox *>("lb1")->currentText(), QString("书写工具"));
    w->findChild<QLineEdit *>("Edit1")->setText("2003");
    w->findChild<QLineEdit *>("Edit2")->setText("毛笔");
    // Only code and name were set, yet the stored row has mnemonic MB and bar code 2003 from the
    // editor's proposals, and the list reloads to show the new item.
    w->findChild<QPushButton *>("BitBtn1")->click();
    QCOMPARE(log.texts(), QStringList({"保存成功。"}));
    QVERIFY(!MaterialItemEditor::existing() || !MaterialItemEditor::existing()->isVisible());
    QCOMPARE(grid->rows().rowCount(), 3);  // the list shows the saved item
    QCOMPARE(m_home->db().scalar("select zjm || txm from bgypb where bgypbh = '2003'").toString(), QString("MB2003"));

    // Quick find moves the current row.
    list.browser()->findField()->setText("20");
    QCOMPARE(grid->currentValue("bgypbh").toString(), QString("2001"));
    list.deleteItem();
    QCOMPARE(log.texts().last(), QString("您确定要删除吗？"));
    QCOMPARE(grid->rows().rowCount(), 2);
}

// With only 计量单位 enabled, the categories shortcut must refuse and leave the editor open. The units
// shortcut invokes its command, after which the editor goes away; QTRY_VERIFY waits because that
// happens only once events are processed. With pubqx29 at "0", a new editor's save button is
// disabled.
void TestMaterialItems::shortcutsNeedTheirCommand()
{
    MessageLog log;
    log.expect("您无此权限！");
    m_commands.enabled = QStringList({"计量单位"});
    auto *w = MaterialItemEditor::instance(m_home->db(), nullptr);
    w->show();
    w->findChild<QPushButton *>("SpeedButton1")->click();  // 增加 beside the categories
    QCOMPARE(log.texts(), QStringList({"您无此权限！"}));
    QVERIFY(w->isVisible());
    w->findChild<QPushButton *>("SpeedButton2")->click();  // beside the units
    QCOMPARE(m_commands.invoked, QStringList({"计量单位"}));
    QTRY_VERIFY(!MaterialItemEditor::existing());

    session().pubqx29 = "0";
    MaterialItemEditor readOnly(m_home->db());
    QVERIFY(!readOnly.findChild<QPushButton *>("BitBtn1")->isEnabled());
}

// The picker offers four items, leaving out the retired one. setHideZeroStock(true) also checks
// CheckBox1 and leaves only 1201. Choosing with BitBtn1 writes the code into the caller's code
// field, moves focus to its quantity field and hides the picker. With no command enabled, the
// picker's add action refuses.
void TestMaterialItems::pickerHandsTheCodeBack()
{
    Caller caller;
    ItemPickerWindow picker(m_home->db());
    picker.show();
    picker.setCaller("CKDJ", &caller);
    DataGrid *grid = picker.browser()->grid();
    QCOMPARE(grid->rows().rowCount(), 4);  // the retired item is not offered
    picker.setHideZeroStock(true);
    QVERIFY(picker.findChild<QCheckBox *>("CheckBox1")->isChecked());
    QCOMPARE(grid->rows().rowCount(), 1);
    picker.setHideZeroStock(false);
    picker.findChild<QCheckBox *>("CheckBox1")->setChecked(false);
    picker.browser()->findField()->setText("QZ");
    QCOMPARE(grid->currentValue("bgypbh").toString(), QString("2001"));

    MessageLog log;
    picker.findChild<QPushButton *>("BitBtn1")->click();  // 选择
    QCOMPARE(caller.code->text(), QString("2001"));
    QCOMPARE(caller.window.focusWidget(), caller.quantity);
    QVERIFY(!picker.isVisible());

    m_commands.enabled.clear();
    ItemPickerWindow again(m_home->db());
    log.expect("您无此权限！");
    again.addItem();
    QCOMPARE(log.texts(), QStringList({"您无此权限！"}));
}

// What the list adds to the label flow (tested on a bare grid in test_datagrid): its question,
// its report and label values, and several of its rows chosen by mouse.
void TestMaterialItems::labelsForTheSelectedItems_data()
{
    QTest::addColumn<QList<int>>("added");     // rows Ctrl-clicked besides the first one
    QTest::addColumn<int>("answer");           // to the question about every listed item
    QTest::addColumn<int>("copies");           // 0: the copies dialog cancelled
    QTest::addColumn<QStringList>("printed");  // the labels' codes; empty: nothing printed
    // With no Ctrl-clicks the current row alone is selected, so the question about every listed
    // item is asked; Yes prints all five items once. The second row selects items 0, 1 and 3, so
    // the question is not asked and each item's copies are printed together.
    QTest::newRow("one, every listed item") << QList<int>{} << int(QMessageBox::Yes) << 1
                                            << QStringList{"1201", "1202", "2001", "2002", "3001"};
    QTest::newRow("three, two copies each") << QList<int>{1, 3} << int(QMessageBox::Yes) << 2
                                            << QStringList{"1201", "1201", "1202", "1202", "2002", "2002"};
}

// The spec A4 is set on 1201 so the first label shows a filled bgypgg column. The window must be
// exposed before clicking, so that visualRect gives real positions. The copies responder replaces
// the copies dialog and is cleared afterwards so that no other test inherits it.
void TestMaterialItems::labelsForTheSelectedItems()
{
    QFETCH(QList<int>, added);
    QFETCH(int, answer);
    QFETCH(int, copies);
    QFETCH(QStringList, printed);
    session().pubtitle = "测试单位";
    m_home->db().exec("update bgypb set bgypgg = :g where bgypbh = :c", {{"g", "A4"}, {"c", "1201"}});
    PrintRecorder printer;
    MaterialItemsWindow list(m_home->db());
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QTableView *view = list.browser()->grid()->view();
    for (int r : added)
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          view->visualRect(view->model()->index(r, 1)).center());
    LabelPrint::setCopiesResponder([copies] { return copies; });
    MessageLog log;
    if (added.isEmpty())
        log.expect("是否为全部列出的物料打印标签？", QMessageBox::StandardButton(answer));
    child<QPushButton>(&list, "PrintLabels")->click();
    LabelPrint::setCopiesResponder({});

    // Only a single selected item raises the question.
    QCOMPARE(log.texts(), added.isEmpty() ? QStringList{"是否为全部列出的物料打印标签？"} : QStringList());
    if (printed.isEmpty()) {
        QVERIFY(printer.reports.isEmpty());
        return;
    }
    QCOMPARE(printer.reports, QStringList{"物料标签"});
    const RowSet &labels = printer.rows.first();
    QCOMPARE(labels.columns(), (QStringList{"bgypbh", "bgypmc", "bgypgg", "jldwmc", "txm"}));
    QStringList codes;
    for (int r = 0; r < labels.rowCount(); ++r)
        codes << labels.text(r, "bgypbh");
    QCOMPARE(codes, printed);
    // The first label is 1201 with name, spec, unit name and its own bar code. 2002 has no bar
    // code, so its label repeats the code, while 1202 keeps 6901. The session title reaches the
    // report as 单位名称.
    QCOMPARE(labels.row(0), (QVariantList{"1201", "打印纸", "A4", "包", "1201"}));
    // Without a bar code the label carries the item's code.
    if (codes.contains("2002"))
        QCOMPARE(labels.row(codes.indexOf("2002")), (QVariantList{"2002", "铅笔", "", "支", "2002"}));
    if (codes.contains("1202"))
        QCOMPARE(labels.text(codes.indexOf("1202"), "txm"), QString("6901"));
    QCOMPARE(printer.variables.first().value("单位名称").toString(), QString("测试单位"));
}

QTEST_MAIN(TestMaterialItems)
#include "test_materialitems.moc"
