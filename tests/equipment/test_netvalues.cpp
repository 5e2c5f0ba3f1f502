/*
 * Tests how a sheet of finance numbers and values is read and spread over the items that carry
 * each finance number, first through NetValues directly and then through NetValuesWindow. Each
 * test starts from a fresh TestHome holding seven items valued at 7.0, so any other value shows a
 * write. NetValues::rowsOf turns a Worksheet into rows, write stores them and records a log entry,
 * and logOf gives the text lines the window shows. File dialogs are answered by a responder that
 * cleanup clears, and message boxes and previews are scripted through MessageLog and PreviewLog.
 */
#include "testsupport.h"
#include "equipment/netvalueswindow.h"
#include "equipment/netvalues.h"
#include "spreadsheet/spreadsheetreader.h"
#include "widgets/filedialogs.h"
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

using Values = QList<double>;

class TestNetValues : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void split_data();
    void split();
    void writesEveryRowAndLogsIt();
    void readingEndsAtTheFirstEmptyFinanceNumber_data();
    void readingEndsAtTheFirstEmptyFinanceNumber();
    void aBadRowWritesNothing_data();
    void aBadRowWritesNothing();
    void aValueRefusedPartWayWritesNothing();
    void windowAsksThenReports();
    void windowCancelAndBadFile();

private:
    void addItem(const QString &code, double quantity, const QString &financeNumber);
    double netValue(const QString &code);
    QString csv(const QByteArray &bytes);
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestNetValues::init()
{
    // A new home for each test function, so values written by one test never reach the next; init
    // runs before each test and cleanup drops the home.
    m_home = std::make_unique<TestHome>();
    // Holds the CSV files the window tests write; it is replaced in each init, which removes the
    // previous directory with it.
    m_dir = std::make_unique<QTemporaryDir>();
    // Three finance numbers as the office shares them out, and one item no row names.
    addItem("E01", 3, "A");
    addItem("E02", 1, "B");
    addItem("E03", 1, "B");
    addItem("E04", 1, "B");
    addItem("E05", 2, "C");
    addItem("E06", 1, "C");
    // Z appears in no sheet below, so E07 shows that an item no row names keeps its 7.0.
    addItem("E07", 5, "Z");
}

void TestNetValues::cleanup()
{
    // Clears the responder so one test's dialog answers never reach the next; the lambdas capture
    // locals that are gone once the test ends.
    FileDialogs::setResponder({});
    m_home.reset();
}

void TestNetValues::addItem(const QString &code, double quantity, const QString &financeNumber)
{
    // Every item starts at the same 7.0, which tests compare against to prove that nothing was
    // written.
    m_home->db().exec("insert into zcb (zcbh, zcmc, sl, cwbh, jz) values (:zcbh, :zcmc, :sl, :cwbh, :jz)",
                      {{"zcbh", code}, {"zcmc", "设备" + code}, {"sl", quantity}, {"cwbh", financeNumber}, {"jz", 7.0}});
}

double TestNetValues::netValue(const QString &code)
{
    // Reads back the column each item was given 7.0 in, so tests can check what write stored.
    return m_home->db().scalar("select jz from zcb where zcbh = :zcbh", {{"zcbh", code}}).toDouble();
}

QString TestNetValues::csv(const QByteArray &bytes)
{
    // Every call writes the same values.csv and truncates what an earlier call left; the window
    // tests then have the dialog answer with that path.
    const QString path = m_dir->filePath("values.csv");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

void TestNetValues::split_data()
{
    // Each row gives a value, the quantities of the items sharing it and the expected shares.
    // Shares are cut to cents towards zero and the remainder goes on the last item: 100 over three
    // 1s gives 33.33, 33.33 and 100 − 66.66 = 33.34, and 10 over {2, 1} gives 10·2/3 = 6.666, cut
    // to 6.66, leaving 3.34.
    QTest::addColumn<double>("value");
    QTest::addColumn<Values>("quantities");
    QTest::addColumn<Values>("values");
    QTest::newRow("one item takes the whole value") << 100.0 << Values{3} << Values{100};
    QTest::newRow("one item of quantity 0") << 100.0 << Values{0} << Values{100};
    QTest::newRow("three alike: the remainder on the last") << 100.0 << Values{1, 1, 1} << Values{33.33, 33.33, 33.34};
    QTest::newRow("by quantity") << 10.0 << Values{2, 1} << Values{6.66, 3.34};
    QTest::newRow("exact cents are not cut short") << 6.66 << Values{1, 1} << Values{3.33, 3.33};
    // 1.6 and 0.9 round to 2 and 1, so this row expects the same shares as the row above.
    QTest::newRow("quantities rounded to whole") << 10.0 << Values{1.6, 0.9} << Values{6.66, 3.34};
    // 0.0512 over three is 0.01706 each, cut to 0.01; the last takes 0.0512 − 0.02 = 0.0312 and
    // keeps all four decimals.
    QTest::newRow("four decimals stay on the last") << 0.0512 << Values{1, 1, 1} << Values{0.01, 0.01, 0.0312};
    // Cutting towards zero turns −33.333 into −33.33, so the last share takes −33.34 and the sum
    // stays −100.
    QTest::newRow("negative value cut towards zero") << -100.0 << Values{1, 1, 1} << Values{-33.33, -33.33, -33.34};
}

void TestNetValues::split()
{
    QFETCH(double, value);
    QFETCH(Values, quantities);
    QFETCH(Values, values);
    const auto shared = NetValues::split(value, quantities);
    QVERIFY(shared);
    QCOMPARE(*shared, values);
    double sum = 0;
    for (double v : *shared)
        sum += v;
    // The shares must add back to the value to four decimals; comparing rounded integers keeps
    // floating error, such as a sum of 99.99999…, from failing the check.
    QCOMPARE(qRound64(sum * 10000), qRound64(value * 10000));
    // A negative quantity is refused.
    QVERIFY(!NetValues::split(100, {1, -1}));
    // 0 and 0.4 round to a total of 0 across two items and are refused, while a lone item of
    // quantity 0 above still takes the whole value.
    QVERIFY(!NetValues::split(100, {0, 0.4}));
}

void TestNetValues::writesEveryRowAndLogsIt()
{
    // A matches E01, B matches E02–E04, and C matches E05 (quantity 2) and E06 (quantity 1); NONE
    // matches no item, and its 5.5 stays out of the 210.00 total, which is 100 + 100 + 10.
    const Worksheet sheet = Worksheet::fromCsv("A,100\nB,100\nC,10\nNONE,5.5\n");
    const QList<NetValueRow> rows = NetValues::rowsOf(sheet);
    QList<int> done;
    const qint64 mark = LogEntries::mark(m_home->db());
    NetValues(m_home->db()).write(
        rows,
        [&](int d, int total) {
            // The total is 8 for these four rows on every call, and the last call reaches it, as
            // checked below.
            QCOMPARE(total, 8);
            done << d;
        },
        "净值.xls");
    // The whole reading is one entry with its counts; read again, no value changes.
    NetValues(m_home->db()).write(rows, {}, "净值.xls");
    const QList<OperationLog::Stored> entries = LogEntries::since(m_home->db(), mark);
    // Two readings give two entries; each counts six items written, but only the first saw values
    // change.
    QCOMPARE(entries.size(), 2);
    QCOMPARE(QStringList({entries[0].command, entries[0].action, entries[0].key}), QStringList({"读取净值", "导入", "净值.xls"}));
    QCOMPARE(entries[0].summary, QString("读取 4 行，财务编号对上 3 个、未对上 1 个；写入 6 件设备的净值，其中 6 件有变化；合计净值 210.00"));
    QCOMPARE(entries[1].summary, QString("读取 4 行，财务编号对上 3 个、未对上 1 个；写入 6 件设备的净值，其中 0 件有变化；合计净值 210.00"));
    QCOMPARE(done.last(), 8);
    // E05 gets 10·2/3 cut to 6.66 and E06 the remaining 3.34; E07 keeps 7 because no row names Z.
    const QList<std::pair<QString, double>> expected = {{"E01", 100},  {"E02", 33.33}, {"E03", 33.33}, {"E04", 33.34},
                                                        {"E05", 6.66}, {"E06", 3.34},  {"E07", 7}};
    for (const auto &[code, value] : expected)
        QCOMPARE(netValue(code), value);
    // Each row adds two lines: its own, with number, finance number and value, and then the
    // following number.
    QCOMPARE(NetValues::logOf(rows), (QStringList{"1-A-100", "2", "2-B-100", "3", "3-C-10", "4", "4-NONE-5.5", "5"}));
}

void TestNetValues::readingEndsAtTheFirstEmptyFinanceNumber_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("log");
    // Reading stops at the first row whose finance number is empty or only spaces, so in these two
    // cases no row is read and A's 50 is never written.
    QTest::newRow("empty first row") << QByteArray(",100\nA,50\n") << QStringList{};
    QTest::newRow("blank first row") << QByteArray("  ,100\nA,50\n") << QStringList{};
    // An empty line also ends the reading, so only C is read.
    QTest::newRow("stops before a blank row") << QByteArray("C,10\n\nA,50\n") << QStringList{"1-C-10", "2"};
    // The finance number keeps its spaces, so " A " matches no item, and the missing value is read
    // as 0.
    QTest::newRow("finance number kept as read, empty value is 0")
        << QByteArray(" A ,\n") << QStringList{"1- A -0", "2"};
}

void TestNetValues::readingEndsAtTheFirstEmptyFinanceNumber()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, log);
    const QList<NetValueRow> rows = NetValues::rowsOf(Worksheet::fromCsv(bytes));
    NetValues(m_home->db()).write(rows);
    QCOMPARE(NetValues::logOf(rows), log);
    QCOMPARE(netValue("E01"), 7.0);  // "A" is never reached, and " A " is another finance number
}

void TestNetValues::aBadRowWritesNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("says");
    // Each bad row is found before anything is written, even when it is the third row after two
    // good ones.
    QTest::newRow("value not a number") << QByteArray("A,100\nB,100\nC,十元\n") << "第 3 行的净值“十元”不是数字";
    // 1e300 parses as a number but is refused as too large to keep.
    QTest::newRow("value too large to keep") << QByteArray("A,100\nB,1e300\n") << "第 2 行的净值“1e300”超出可以保存的范围";
    QTest::newRow("value not finite") << QByteArray("A,nan\n") << "第 1 行的净值“nan”";
    QTest::newRow("quantities add up to 0") << QByteArray("A,100\nQ,100\nC,10\n") << "第 2 行的财务编号“Q”有 2 件设备，数量合计为 0";
    QTest::newRow("a line break inside a finance number")
        << QByteArray("A,100\n\"B\nC\",100\n") << "第 2 行的财务编号含有不能保存的字符（U+000A 换行符）";
}

void TestNetValues::aBadRowWritesNothing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, says);
    // E08 and E09 share finance number Q with quantities 1 and −1, which add to 0, for the
    // quantities row of the data.
    addItem("E08", 1, "Q");
    addItem("E09", -1, "Q");
    const qint64 mark = LogEntries::mark(m_home->db());
    try {
        NetValues(m_home->db()).write(NetValues::rowsOf(Worksheet::fromCsv(bytes)));
        QFAIL("a bad row was taken");
    } catch (const NetValueError &e) {
        QVERIFY2(e.message().contains(says), qPrintable(e.message()));
        // Every refusal also says that no value was written at all.
        QVERIFY(e.message().contains("没有写入任何净值"));
    }
    // The items of A, B, C and Q all keep 7.0, including those named by rows before the bad one.
    for (const QString code : {"E01", "E02", "E05", "E08"})
        QCOMPARE(netValue(code), 7.0);
    // A refused reading leaves no log entry.
    QCOMPARE(LogEntries::since(m_home->db(), mark).size(), 0);
}

// The engine refuses one item's value after the items before it were updated (a full disk, a
// constraint): not one value of the reading stays.
void TestNetValues::aValueRefusedPartWayWritesNothing()
{
    // The engine refuses only the update of E05, which row C reaches after rows A and B earlier in
    // the sheet.
    TestEngine::refuse(m_home->db(), "refuse_value", "update", "zcb", "new.zcbh = 'E05'", "disk failure");
    const qint64 mark = LogEntries::mark(m_home->db());
    try {
        NetValues(m_home->db()).write(NetValues::rowsOf(Worksheet::fromCsv("A,100\nB,100\nC,10\n")));
        QFAIL("the refused value was not reported");
    } catch (const DbError &e) {
        // The engine's own message reaches the caller inside the DbError.
        QVERIFY2(e.message().contains("disk failure"), qPrintable(e.message()));
    }
    // E01–E04 are back at 7.0, so the whole reading was undone together.
    for (const QString code : {"E01", "E02", "E03", "E04", "E05", "E06"})
        QCOMPARE(netValue(code), 7.0);
    QCOMPARE(LogEntries::since(m_home->db(), mark).size(), 0);
}

void TestNetValues::windowAsksThenReports()
{
    const QString path = csv("A,100\nB,100\n");
    // Only an Open dialog gets the file; any other kind answers empty, as if cancelled.
    FileDialogs::setResponder([&](FileDialogs::Kind kind, const QString &, const QString &) {
        return kind == FileDialogs::Kind::Open ? path : QString();
    });
    NetValuesWindow window(m_home->db());
    QCOMPARE(window.windowTitle(), "读取净值");
    QStringList progressShown;  // whether the progress bar is up as each box appears
    MessageLog messages;
    // Two readings are scripted up front, each a question answered Ok followed by a closing
    // notice.
    for (int reading = 0; reading < 2; ++reading)
        messages.expect("您确定要更新净值吗？更新后将不能恢复。", QMessageBox::Ok).expect("数据读取完毕。");
    // Runs while each box is up and records whether the progress bar shows; both boxes find it
    // hidden.
    messages.whileShown = [&](const Messages::Box &) {
        progressShown << (window.findChild<QProgressBar *>("ProgressBar1")->isVisible() ? "shown" : "hidden");
    };
    PreviewLog previews;
    window.show();
    window.findChild<QPushButton *>("BitBtn1")->click();
    QCOMPARE(messages.texts(), (QStringList{"您确定要更新净值吗？更新后将不能恢复。", "数据读取完毕。"}));
    // The rows were shown before anything was written.
    QCOMPARE(previews.shown.size(), 1);
    QCOMPARE(previews.shown[0].rows, (QList<QStringList>{{"A", "100"}, {"B", "100"}}));
    QCOMPARE(progressShown, (QStringList{"hidden", "hidden"}));
    QCOMPARE(messages.boxes[0].icon, QMessageBox::Question);
    QCOMPARE(messages.boxes[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
    // The question defaults to Cancel, so pressing Enter does not update anything.
    QCOMPARE(messages.boxes[0].defaultButton, QMessageBox::Cancel);
    QCOMPARE(messages.boxes[1].title, "提示信息");
    QCOMPARE(messages.boxes[1].icon, QMessageBox::Information);
    // The window's log holds the logOf lines for A and B, joined by line breaks.
    QCOMPARE(window.log()->toPlainText(), "1-A-100\n2\n2-B-100\n3");
    // E04 is the last of B's three items and takes the remainder, 100 − 66.66 = 33.34.
    QCOMPARE(netValue("E04"), 33.34);
    // The log grows with each reading.
    window.findChild<QPushButton *>("BitBtn1")->click();
    // The second reading's four lines are appended after a line break: 3 + 1 + 3 = 7.
    QCOMPARE(window.log()->toPlainText().count('\n'), 7);
    // The button is usable again after a reading.
    QVERIFY(window.findChild<QPushButton *>("BitBtn1")->isEnabled());
}

void TestNetValues::windowCancelAndBadFile()
{
    QString path = csv("A,100\n");
    // The responder captures path by reference, so each block below changes what the next click
    // opens.
    FileDialogs::setResponder([&](FileDialogs::Kind, const QString &, const QString &) { return path; });
    NetValuesWindow window(m_home->db());
    PreviewLog previews;
    {
        MessageLog messages;
        // Cancelling the question writes nothing and shows no further box.
        messages.expect("您确定要更新净值吗？更新后将不能恢复。", QMessageBox::Cancel);
        window.findChild<QPushButton *>("BitBtn1")->click();
        QCOMPARE(messages.texts(), QStringList{"您确定要更新净值吗？更新后将不能恢复。"});
        QCOMPARE(netValue("E01"), 7.0);
    }
    {
        path = m_dir->filePath("broken.xlsx");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A file with an .xlsx name whose contents cannot be read as a workbook.
        f.write("PK\x03\x04 not really");
        f.close();
        MessageLog messages;
        messages.expect("您确定要更新净值吗？更新后将不能恢复。", QMessageBox::Ok)
            .expect(QRegularExpression(QRegularExpression::escape(QDir::toNativeSeparators(path))));
        window.findChild<QPushButton *>("BitBtn1")->click();
        QCOMPARE(messages.boxes.size(), 2);
        QVERIFY2(messages.texts()[1].contains(QDir::toNativeSeparators(path)), qPrintable(messages.texts()[1]));
        // Nothing is logged when the file cannot be read.
        QVERIFY(window.log()->toPlainText().isEmpty());
    }
    {
        path = csv("A,100\nB,abc\n");
        MessageLog messages;
        messages.expect("您确定要更新净值吗？更新后将不能恢复。", QMessageBox::Ok)
            .expect(QRegularExpression("^第 2 行的净值“abc”不是数字"));
        window.findChild<QPushButton *>("BitBtn1")->click();
        QCOMPARE(messages.boxes.size(), 2);
        QVERIFY(messages.texts()[1].startsWith("第 2 行的净值“abc”不是数字"));
        QCOMPARE(netValue("E01"), 7.0);
    }
    {
        path = csv("A,100\n");
        previews.answers = {SpreadsheetPreview::Answer::Cancel};  // the preview cancelled
        MessageLog messages;
        messages.expect("您确定要更新净值吗？更新后将不能恢复。", QMessageBox::Ok);
        window.findChild<QPushButton *>("BitBtn1")->click();
        QCOMPARE(messages.texts(), QStringList{"您确定要更新净值吗？更新后将不能恢复。"});
        QCOMPARE(netValue("E01"), 7.0);
        // Restores Accept so that later clicks get past the preview.
        previews.answers = {SpreadsheetPreview::Answer::Accept};
    }
    {
        path.clear();  // the dialog cancelled
        MessageLog messages;
        window.findChild<QPushButton *>("BitBtn1")->click();
        // With no file chosen, not even the question appears, so the file is chosen before the
        // question is asked.
        QVERIFY(messages.boxes.isEmpty());
    }
}

QTEST_MAIN(TestNetValues)
#include "test_netvalues.moc"
