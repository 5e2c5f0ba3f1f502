// Reading the operation log: each filter alone and together, the key text found as typed (its % and
// _ no wildcards), the kept logs of restored backups apart from the live one, the order by sequence
// number, one whole entry with its hashes, and the lists of the values a log holds.
#include "testsupport.h"
#include "admin/operationlogquery.h"
#include "core/database.h"
#include "core/operationlog.h"
#include "core/session.h"
#include <QtTest>

namespace {
struct Made {
    QString operatorCode, command, action, key, time;
};

// The entries every case reads, made as the program makes them, then moved to the times the
// period cases need (a changed time breaks the chain, which the query does not look at).
const QList<Made> made = {
    {"0001", "物料入库登记", "新增", "R2024-001", "2024-03-01 00:00:00"},
    {"0002", "物料出库登记", "删除", "50%off", "2024-03-15 12:00:00"},
    {"0001", "操作员设置", "修改", "A_B", "2024-03-31 23:59:59"},
    {"0001", "物料出库登记", "新增", "AXB", "2024-04-01 00:00:00"},
    {"0002", "登录", "登录失败", "5000ff", "2024-02-29 23:59:59"},
};

QList<qint64> numbers(const RowSet &rows)
{
    QList<qint64> n;
    for (int r = 0; r < rows.rowCount(); ++r)
        n << rows.value(r, "xh").toLongLong();
    return n;
}

void keep(Database &db, const QString &archive, qint64 seq, const QString &key)
{
    db.exec("insert into czrzgd (gdbh, xh, sj, czybh, gzz, ml, dz, gjz, zy, qhash, hash) "
            "values (:g, :x, :sj, '0001', 'pc', '数据恢复', '恢复', :k, '摘要', 'q', 'h')",
            {{"g", archive}, {"x", seq}, {"sj", "2024-01-0" + QString::number(seq) + " 08:00:00"}, {"k", key}});
}
}

class TestOperationLogQuery : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void filters_data();
    void filters();
    void wholeEntryWithItsHashes();
    void keptLogsApartInOrder();
    void listsOfValuesPresent();

private:
    std::unique_ptr<TestHome> m_home;
};

void TestOperationLogQuery::init()
{
    m_home = std::make_unique<TestHome>();
    Database &db = m_home->db();
    db.exec("insert into czyb (czybh, czyxm) values ('0002', '李四')");
    // A log of the entries made here only: the new store's own first entry goes, and the chain
    // starts afresh.
    db.exec("delete from czrz");
    db.changeRow("update czrzt set xh = 0, hash = :genesis", {{"genesis", OperationLog::Genesis}});
    for (const Made &m : made) {
        session().pubczybh = m.operatorCode;
        Transaction tx(db);
        OperationLog::append(db, {m.command, m.action, m.key, QStringLiteral("摘要")});
        tx.commit();
    }
    for (qsizetype i = 0; i < made.size(); ++i)
        db.changeRow("update czrz set sj = :sj where xh = :xh", {{"sj", made[i].time}, {"xh", i + 1}});
}

void TestOperationLogQuery::cleanup()
{
    m_home.reset();
    session().pubczybh = Session::NoOperator;
}

void TestOperationLogQuery::filters_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("operatorCode");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QList<qint64>>("expected");
    const QDate none, march1(2024, 3, 1), march31(2024, 3, 31);
    QTest::newRow("all") << none << none << "" << "" << "" << "" << QList<qint64>{1, 2, 3, 4, 5};
    QTest::newRow("period, both days whole") << march1 << march31 << "" << "" << "" << "" << QList<qint64>{1, 2, 3};
    // An entry whose time is earlier than the one before it (a clock put back) is found by its time.
    QTest::newRow("times out of number order") << QDate(2024, 2, 29) << march1 << "" << "" << "" << "" << QList<qint64>{1, 5};
    QTest::newRow("one day") << QDate(2024, 4, 1) << QDate(2024, 4, 1) << "" << "" << "" << "" << QList<qint64>{4};
    QTest::newRow("operator") << none << none << "0002" << "" << "" << "" << QList<qint64>{2, 5};
    QTest::newRow("command") << none << none << "" << "物料出库登记" << "" << "" << QList<qint64>{2, 4};
    QTest::newRow("action") << none << none << "" << "" << "新增" << "" << QList<qint64>{1, 4};
    QTest::newRow("key part") << none << none << "" << "" << "" << "2024" << QList<qint64>{1};
    QTest::newRow("key percent as typed") << none << none << "" << "" << "" << "0%" << QList<qint64>{2};
    QTest::newRow("key underscore as typed") << none << none << "" << "" << "" << "a_b" << QList<qint64>{3};
    QTest::newRow("key escape mark as typed") << none << none << "" << "" << "" << "!" << QList<qint64>{};
    QTest::newRow("all together") << march1 << march31 << "0001" << "物料入库登记" << "新增" << "r2024" << QList<qint64>{1};
    QTest::newRow("none left") << march1 << march31 << "0002" << "" << "新增" << "" << QList<qint64>{};
}

void TestOperationLogQuery::filters()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, operatorCode);
    QFETCH(QString, command);
    QFETCH(QString, action);
    QFETCH(QString, key);
    QFETCH(QList<qint64>, expected);
    LogFilter f;
    f.from = from;
    f.to = to;
    f.operatorCode = operatorCode;
    f.command = command;
    f.action = action;
    f.keyText = key;
    const RowSet rows = OperationLogQuery(m_home->db()).entries(f);
    QCOMPARE(numbers(rows), expected);
    if (!expected.isEmpty()) {
        const int r = int(expected.size()) - 1;
        QCOMPARE(rows.text(r, "sj"), made[expected.last() - 1].time);
        QCOMPARE(rows.text(r, "gjz"), made[expected.last() - 1].key);
    }
}

void TestOperationLogQuery::wholeEntryWithItsHashes()
{
    Database &db = m_home->db();
    OperationLogQuery query(db);
    const auto second = query.entry({}, 2), first = query.entry({}, 1);
    QVERIFY(second && first);
    QCOMPARE(second->time, made[1].time);
    QCOMPARE(second->operatorCode, QString("0002"));
    QCOMPARE(second->command, QString("物料出库登记"));
    QCOMPARE(second->key, QString("50%off"));
    QCOMPARE(second->previous, first->hash);
    QCOMPARE(second->hash, db.scalar("select hash from czrz where xh = 2").toString());
    QCOMPARE(first->previous, OperationLog::Genesis);
    QVERIFY(!query.entry({}, 99));
    QVERIFY(!query.entry("no such log", 1));
}

void TestOperationLogQuery::keptLogsApartInOrder()
{
    Database &db = m_home->db();
    // Stored out of order: the list comes by number all the same.
    keep(db, "A", 3, "a3");
    keep(db, "B", 1, "b1");
    keep(db, "A", 1, "a1");
    keep(db, "A", 2, "a2");
    OperationLogQuery query(db);
    LogFilter f;
    f.archive = "A";
    const RowSet rows = query.entries(f);
    QCOMPARE(numbers(rows), (QList<qint64>{1, 2, 3}));
    QCOMPARE(rows.text(2, "gjz"), QString("a3"));
    QCOMPARE(rows.text(0, "sj"), QString("2024-01-01 08:00:00"));
    f.keyText = "a2";
    QCOMPARE(numbers(query.entries(f)), QList<qint64>{2});
    f.archive = "B";
    f.keyText.clear();
    QCOMPARE(numbers(query.entries(f)), QList<qint64>{1});
    QCOMPARE(query.entry("A", 3)->key, QString("a3"));
    QCOMPARE(query.choices("A").commands, QStringList{"数据恢复"});
    // The live log holds none of them.
    QCOMPARE(numbers(query.entries({})), (QList<qint64>{1, 2, 3, 4, 5}));
}

void TestOperationLogQuery::listsOfValuesPresent()
{
    OperationLogQuery query(m_home->db());
    // In the order of their characters' codes, as both engines sort text.
    QStringList commands = {"操作员设置", "物料入库登记", "物料出库登记", "登录"}, actions = {"修改", "删除", "新增", "登录失败"};
    commands.sort();
    actions.sort();
    const OperationLogQuery::Choices choices = query.choices({});
    QCOMPARE(choices.commands, commands);
    QCOMPARE(choices.actions, actions);
    const RowSet &operators = choices.operators;
    QCOMPARE(operators.rowCount(), 2);
    QCOMPARE(operators.text(0, "czybh"), QString("0001"));
    QVERIFY(operators.text(0, "name").startsWith("0001 "));
    QCOMPARE(operators.text(1, "name"), QString("0002 李四"));
}

QTEST_GUILESS_MAIN(TestOperationLogQuery)
#include "test_operationlogquery.moc"
