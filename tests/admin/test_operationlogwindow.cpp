// The window "操作日志": the filters and the choice of log reach the query, a double-click shows the
// whole entry, a print carries the period, the log's last entry and a check run for it, and 校验
// tells a whole log from one edited behind the program's back.
#include "testsupport.h"
#include "admin/operationlogwindow.h"
#include "core/database.h"
#include "core/operationlog.h"
#include "core/session.h"
#include "widgets/codenamelist.h"
#include "widgets/datagrid.h"
#include "widgets/printservice.h"
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

namespace {
// While alive this object is the print service the window reaches: the constructor registers it
// and the destructor releases it. Each print call adds to all three lists at once, so index n in
// reports, rows and variables belongs to the nth print.
struct Printer : PrintService {
    QStringList reports;
    QList<RowSet> rows;
    QList<QVariantMap> variables;
    Printer() { PrintService::setInstance(this); }
    ~Printer() { PrintService::release(this); }
    void print(QWidget *, const QString &report, const RowSet &r, const QVariantMap &v) override
    {
        reports << report;
        rows << r;
        variables << v;
    }
};

// The session operator is set before the append, so the entry is written under operatorCode. The
// append runs inside a transaction that is then committed.
void append(Database &db, const QString &operatorCode, const OperationLog::Entry &entry)
{
    session().pubczybh = operatorCode;
    Transaction tx(db);
    OperationLog::append(db, entry);
    tx.commit();
}

// Reads the gjz column in grid row order, so a comparison checks both which entries are shown and
// their order.
QStringList keys(const DataGrid *grid)
{
    QStringList k;
    for (int r = 0; r < grid->rows().rowCount(); ++r)
        k << grid->rows().text(r, "gjz");
    return k;
}

// Finds the push button by its object name and clicks it, as a user would.
void click(QWidget *w, const char *button)
{
    child<QPushButton>(w, button)->click();
}
}

class TestOperationLogWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void filtersAndTheChoiceOfLog();
    void doubleClickShowsTheWholeEntry();
    void printCarriesTheHeadAndTheCheck();
    void checkTellsAWholeLogFromAnEditedOne_data();
    void checkTellsAWholeLogFromAnEditedOne();

private:
    std::unique_ptr<TestHome> m_home;
};

// After the three appends the live log holds entries 1, 2 and 3, chained from the genesis hash,
// and one kept log holds a single entry.
void TestOperationLogWindow::init()
{
    m_home = std::make_unique<TestHome>();
    Database &db = m_home->db();
    // A log of the entries made here only: the new store's own first entry goes, and the chain
    // starts afresh.
    db.exec("delete from czrz");
    db.changeRow("update czrzt set xh = 0, hash = :genesis", {{"genesis", OperationLog::Genesis}});
    append(db, "0001", {"物料入库登记", "新增", "R001", "入库 2 行，合计数量 3，金额 12.00"});
    append(db, "0001", {"操作员设置", "修改", "0002", "姓名：张三 → 李四"});
    append(db, "0002", {"物料出库登记", "删除", "C100", "删除 1 行"});
    // The kept entry is written straight into czrzgd, with its own numbering from 1. Its hashes
    // 'q' and 'h' are never checked here.
    db.exec("insert into czrzgd (gdbh, xh, sj, czybh, gzz, ml, dz, gjz, zy, qhash, hash) "
            "values ('恢复 2024-01-05', 1, '2024-01-05 08:00:00', '0001', 'pc', '数据恢复', '恢复', 'old.kvb', '旧', 'q', 'h')");
    session().pubczybh = "0001";
}

// The operator goes back to NoOperator, so the next case does not start under the operator the
// last append set.
void TestOperationLogWindow::cleanup()
{
    m_home.reset();
    session().pubczybh = Session::NoOperator;
}

void TestOperationLogWindow::filtersAndTheChoiceOfLog()
{
    OperationLogWindow w(m_home->db());
    // It opens on this month of the live log, the last entry named below the grid.
    QCOMPARE(keys(w.grid()), (QStringList{"R001", "0002", "C100"}));
    QCOMPARE(w.grid()->footerText(1), QString("3"));
    const OperationLog::Head head = OperationLog::head(m_home->db());
    // The label names the head's number and only the first 16 characters of its hash.
    QVERIFY(child<QLabel>(&w, "Label1")->text().contains(QString("第 3 条，校验值 %1").arg(head.hash.left(16))));

    auto *operators = child<CodeNameList>(&w, "ComboBox2");
    auto *commands = child<CodeNameList>(&w, "ComboBox3");
    auto *actions = child<CodeNameList>(&w, "ComboBox4");
    // Index 0 of each list means no filter. Setting a list back to 0 after its case leaves each
    // filter tested alone.
    QCOMPARE(operators->itemText(0), QString("全部"));
    QVERIFY(operators->selectCode("0002"));
    click(&w, "BitBtn1");
    QCOMPARE(keys(w.grid()), QStringList{"C100"});
    operators->setCurrentIndex(0);
    QVERIFY(commands->selectCode("操作员设置"));
    click(&w, "BitBtn1");
    QCOMPARE(keys(w.grid()), QStringList{"0002"});
    commands->setCurrentIndex(0);
    QVERIFY(actions->selectCode("新增"));
    click(&w, "BitBtn1");
    QCOMPARE(keys(w.grid()), QStringList{"R001"});
    actions->setCurrentIndex(0);
    // "c1" still finds "C100", so the key text is matched regardless of case.
    child<QLineEdit>(&w, "Edit1")->setText("c1");
    click(&w, "BitBtn1");
    QCOMPARE(keys(w.grid()), QStringList{"C100"});
    child<QLineEdit>(&w, "Edit1")->clear();

    // A period after today finds nothing; one that ends before it starts is refused.
    auto *from = child<QDateEdit>(&w, "DateTimePicker1");
    auto *to = child<QDateEdit>(&w, "DateTimePicker2");
    from->setDate(QDate::currentDate().addDays(1));
    to->setDate(QDate::currentDate().addDays(2));
    click(&w, "BitBtn1");
    QVERIFY(keys(w.grid()).isEmpty());
    // With no rows shown, the print button is disabled.
    QVERIFY(!child<QPushButton>(&w, "BitBtn2")->isEnabled());
    {
        MessageLog log;
        log.expect("起始日期不能大于截止日期！");
        // The end date becomes today while the start is still tomorrow, so the search is refused
        // with the expected message.
        to->setDate(QDate::currentDate());
        click(&w, "BitBtn1");
    }

    // The kept log of a restored backup is shown as soon as it is chosen, with its own lists.
    from->setDate(QDate(2024, 1, 1));
    auto *logs = child<CodeNameList>(&w, "ComboBox1");
    QCOMPARE(logs->itemText(0), QString("当前日志"));
    QCOMPARE(logs->itemText(1), QString("恢复 2024-01-05"));
    // Choosing the kept log reloads the grid without a click on BitBtn1. The command list is
    // rebuilt to 全部 plus 数据恢复, the one command in that log.
    logs->setCurrentIndex(1);
    QCOMPARE(keys(w.grid()), QStringList{"old.kvb"});
    QCOMPARE(commands->count(), 2);
    QCOMPARE(commands->itemText(1), QString("数据恢复"));
}

void TestOperationLogWindow::doubleClickShowsTheWholeEntry()
{
    OperationLogWindow w(m_home->db());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QString first = m_home->db().scalar("select hash from czrz where xh = 1").toString();
    const QString second = m_home->db().scalar("select hash from czrz where xh = 2").toString();
    // Grid row 1 is entry 2, since the grid lists entries by number. The time and workstation are
    // read back because they are set at the time of the append.
    const QString time = w.grid()->rows().text(1, "sj");
    MessageLog log;
    log.expect(QString("序号：2\n时间：%1\n操作员：0001\n工作站：%2\n命令：操作员设置\n操作：修改\n关键字：0002\n"
                       "摘要：姓名：张三 → 李四\n上一条校验值：%3\n本条校验值：%4")
                   .arg(time, w.grid()->rows().text(1, "gzz"), first, second));
    QTableView *view = w.grid()->view();
    // The first click selects the row and the double-click opens the entry's details.
    const QRect cell = view->visualRect(view->model()->index(1, 2));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    // Nothing pending means exactly the expected details message was shown.
    QVERIFY(log.pending().isEmpty());
}

void TestOperationLogWindow::printCarriesTheHeadAndTheCheck()
{
    Printer printer;
    OperationLogWindow w(m_home->db());
    // Key text "1" matches R001 and C100 but not 0002, which gives the two printed rows.
    child<QLineEdit>(&w, "Edit1")->setText("1");
    click(&w, "BitBtn1");
    click(&w, "BitBtn2");
    QCOMPARE(printer.reports, QStringList{"操作日志表"});
    QCOMPARE(printer.rows[0].rowCount(), 2);
    const OperationLog::Head head = OperationLog::head(m_home->db());
    const QVariantMap v = printer.variables[0];
    QCOMPARE(v.value("日志").toString(), QString("当前日志"));
    // The start date is read from the picker, since the window opens on this month, while the end
    // date is today.
    QCOMPARE(v.value("起始日期").toString(), child<QDateEdit>(&w, "DateTimePicker1")->date().toString(Qt::ISODate));
    QCOMPARE(v.value("截止日期").toString(), QDate::currentDate().toString(Qt::ISODate));
    QCOMPARE(v.value("查询条件").toString(), QString("关键字含：1"));
    QCOMPARE(v.value("末条序号").toString(), QString("3"));
    QCOMPARE(v.value("末条校验值").toString(), head.hash);
    QCOMPARE(v.value("校验结果").toString(), QString("日志完整：共 3 条，末条 3 %1。").arg(head.hash.left(16)));

    // The check is run for each print: an entry edited since shows on the next one.
    m_home->db().exec("update czrz set zy = '改过' where xh = 1");
    click(&w, "BitBtn2");
    QCOMPARE(printer.variables[1].value("校验结果").toString(), QString("日志在第 1 条处被改动。该条的内容与它的校验值不符。"));
}

void TestOperationLogWindow::checkTellsAWholeLogFromAnEditedOne_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("message");
    // "%1" is filled in at run time with the head hash prefix, which is not known when the rows
    // are made.
    QTest::newRow("whole") << "" << "日志完整：共 3 条，末条 3 %1。";
    QTest::newRow("summary edited") << "update czrz set zy = '删除 9 行' where xh = 2"
                                    << "日志在第 2 条处被改动。该条的内容与它的校验值不符。";
}

void TestOperationLogWindow::checkTellsAWholeLogFromAnEditedOne()
{
    QFETCH(QString, edit);
    QFETCH(QString, message);
    // The edit is applied before the window opens, so the window reads the changed log.
    if (!edit.isEmpty())
        m_home->db().exec(edit);
    OperationLogWindow w(m_home->db());
    MessageLog log;
    log.expect(message.contains("%1") ? message.arg(OperationLog::head(m_home->db()).hash.left(16)) : message);
    // BitBtn4 runs the check and shows its result as a message.
    click(&w, "BitBtn4");
    QVERIFY(log.pending().isEmpty());
    // Only read: the entries are as they were.
    QCOMPARE(m_home->db().scalar("select count(*) from czrz").toInt(), 3);
}

// QTEST_MAIN is used here, not the guiless form, because the window needs a widget application.
QTEST_MAIN(TestOperationLogWindow)
#include "test_operationlogwindow.moc"
