// The stock-in and stock-out windows driven as a storekeeper drives them: by keyboard and scanner,
// with the picker, the questions and the voucher going through recording stand-ins.
#include "testsupport.h"
#include "stockfixture.h"
#include "core/commands.h"
#include "stock/stockoutwindow.h"
#include "stock/stockinwindow.h"
#include "widgets/commandhost.h"
#include "widgets/datagrid.h"
#include "widgets/printservice.h"
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QHeaderView>
#include <QTableView>
#include <QtTest>

using namespace StockFixture;

namespace {
// The main window's side of the stock windows: commands, the picker and the print window.
struct Host : CommandHost, ItemPickerService, PrintService {
    // enabled is the set of commands that isCommandEnabled reports as allowed. invoked lists every
    // command invoked, in call order.
    QStringList enabled, invoked;
    struct Opened {
        QString ly;
        // Not owned. choose later writes through this pointer, so the caller must still exist when
        // choose runs.
        ItemPickerCaller *caller;
        bool hideZeroStock;
    };
    // One entry per openPicker call, appended in order. choose always hands back to the caller of
    // the last entry.
    QList<Opened> opened;
    QStringList closed;
    struct Printed {
        QString report;
        RowSet rows;
        QVariantMap variables;
    };
    QList<Printed> printed;
    // When set, print throws before anything is recorded, so printed stays empty. This lets a test
    // see how a window copes with a failure that comes after the document is already saved.
    bool printFails = false;

    // Registers this object as the instance of all three services. Tests therefore create it
    // before opening any window, and the destructor releases the same three.
    Host()
    {
        CommandHost::setInstance(this);
        ItemPickerService::setInstance(this);
        PrintService::setInstance(this);
    }
    ~Host()
    {
        CommandHost::release(this);
        ItemPickerService::release(this);
        PrintService::release(this);
    }
    bool isCommandEnabled(const QString &c) const override { return enabled.contains(c); }
    void invokeCommand(const QString &c) override { invoked << c; }
    // Only records the request; no picker is shown. Tests read ly and hide back from opened.
    void openPicker(const QString &ly, ItemPickerCaller *caller, bool hide) override { opened.append({ly, caller, hide}); }
    void closePicker(const QString &ly) override { closed << ly; }
    // The parent widget is ignored; only the report name, rows and variables are kept for
    // comparison.
    void print(QWidget *, const QString &report, const RowSet &rows, const QVariantMap &variables) override
    {
        if (printFails)
            throw std::runtime_error("printer gone");
        printed.append({report, rows, variables});
    }
    // What the picker does with a chosen item: the code into the caller's field, then on to the quantity.
    void choose(const QString &code)
    {
        // Needs at least one earlier openPicker call, because last() is taken on opened.
        ItemPickerCaller *caller = opened.last().caller;
        caller->itemCodeField()->setText(code);
        // Focus goes to the code field and then to the quantity field, so the code field loses
        // focus just as it does when the user leaves it. The tests expect the item's fields to be
        // filled on that move.
        caller->itemCodeField()->setFocus();
        caller->quantityField()->setFocus();
    }
};

QLineEdit *field(QWidget *w, const char *name) { return child<QLineEdit>(w, name); }
QPushButton *button(QWidget *w, const char *name) { return child<QPushButton>(w, name); }

// With no widget given, the key goes to whatever has focus at the moment of the call.
void enter(QWidget *w = nullptr)
{
    QTest::keyClick(w ? w : QApplication::focusWidget(), Qt::Key_Return);
}

// Types into the focused field as a keyboard or a scanner does, then Enter.
void typeAndEnter(const QString &text)
{
    QWidget *focus = QApplication::focusWidget();
    // QVERIFY inside a void helper returns only from the helper. The failure is still recorded for
    // the running test.
    QVERIFY(focus);
    QTest::keyClicks(focus, text);
    enter(focus);
}

// A window that closed itself is deleted once the event loop runs again.
template <typename Window>
bool gone(const QPointer<Window> &w)
{
    // A window with WA_DeleteOnClose is deleted by a deferred delete. Sending the posted
    // DeferredDelete events runs that deletion now, after which the QPointer reads null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return w.isNull();
}

void activate(QWidget *w)
{
    w->show();
    w->activateWindow();
    // Keyboard focus and focusWidget are only reliable once the window is really active, so every
    // test waits for that here.
    QVERIFY(QTest::qWaitForWindowActive(w));
}
}

// Each slot runs with a fresh database and host made in init. Data-driven slots get that fresh
// setup for every row.
class TestStockWindowsInOut : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void scannedCodeWalksToTheQuantity_data();
    void scannedCodeWalksToTheQuantity();
    void stockInProposesTheLatestPrice_data();
    void stockInProposesTheLatestPrice();
    void unknownCodeOpensThePickerWhichHandsBack_data();
    void unknownCodeOpensThePickerWhichHandsBack();
    void sameItemReplacesItsLine();
    void amountsKeepTheirDecimals();
    void lastIssueOfNoLine();
    void zeroQuantityIsRefused();
    void amountIsTheUnroundedProduct();
    void emptiedQuantityReadsZero();
    void lineCommands();
    void lineCommandsFollowTheSortedGrid();
    void savedOnceWhateverPrintingDoes();
    void stockInSavePrintsAndCloses();
    void stockInSaveChecks_data();
    void stockInSaveChecks();
    void engineFailureShowsTheEnginesWords();
    void addShortcutNeedsTheRight_data();
    void addShortcutNeedsTheRight();
    void closingClosesOwnPicker();

    void stockOutShortageQuestion_data();
    void stockOutShortageQuestion();
    void stockOutProposesLastIssuePrice_data();
    void stockOutProposesLastIssuePrice();
    void stockOutPickerHidesZeroStock();
    void departmentChoosesPersons();
    void lastIssueCommand();
    void stockOutSavePrintsAndCloses();
    void codeInAnotherLetterCase();
    void chosenRowDeletedMeanwhile_data();
    void chosenRowDeletedMeanwhile();

private:
    // init creates both members and cleanup resets them. The host goes first, so the services are
    // released before the database behind the windows disappears.
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<Host> m_host;
    Database &db() { return m_home->db(); }
    // The stock-in window shown and active, the focus in the code field.
    QPointer<StockInWindow> openStockIn();
    QPointer<StockOutWindow> openStockOut();
    // Looks an item up through the keyboard and puts it into the list.
    void enterLine(QWidget *w, const QString &code, const QString &quantity, const QString &price = {});
};

void TestStockWindowsInOut::init()
{
    // A new TestHome per test means rows saved by one test never reach the next.
    m_home = std::make_unique<TestHome>();
    m_host = std::make_unique<Host>();
    logIn();
    // This value comes back as 单位名称 in the printed variables.
    session().pubtitle = "测试单位";
    addReferenceRows(db());
    // Gives A the bar code and mnemonic that scannedCodeWalksToTheQuantity types.
    db().exec("update bgypb set txm = '6901234', zjm = 'DYZ' where bgypbh = 'A'");
    // R has zt '9'. The picker test types it as an item that must not be found.
    db().exec("insert into bgypb (bgypbh, bgypmc, bgypgg, jldwbh, dj, zt) values ('R', '旧货', '', '01', 1, '9')");
    db().exec("insert into sybmb (sybmbh, sybmmc) values ('D2', '财务科')");
    db().exec("insert into sybmb (sybmbh, sybmmc) values ('D3', '新部门')");
    // P3 and P2 are both in D2, inserted out of code order. departmentChoosesPersons expects P2
    // first.
    db().exec("insert into syrb (syrbh, syrmc, sybmbh) values ('P3', '王五', 'D2')");
    db().exec("insert into syrb (syrbh, syrmc, sybmbh) values ('P2', '李四', 'D2')");
    // zt '9' marks this person as one the person list must leave out.
    db().exec("insert into syrb (syrbh, syrmc, sybmbh, zt) values ('P1X', '离职', 'D2', '9')");
}

void TestStockWindowsInOut::cleanup()
{
    // Windows a test left open; their own pop-ups are top-level widgets too and go with them.
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<DocumentEntryWindow *>(w))
            windows.append(w);
    qDeleteAll(windows);
    m_host.reset();
    m_home.reset();
}

QPointer<StockInWindow> TestStockWindowsInOut::openStockIn()
{
    // WA_DeleteOnClose makes a window that closes itself (after a save, Escape or a shortcut) get
    // deleted, which is what gone() detects.
    auto *w = new StockInWindow(db());
    w->setAttribute(Qt::WA_DeleteOnClose);
    activate(w);
    // Tests start typing at once, and typeAndEnter goes to the focused widget.
    field(w, "Edit3")->setFocus();
    return w;
}

QPointer<StockOutWindow> TestStockWindowsInOut::openStockOut()
{
    auto *w = new StockOutWindow(db());
    w->setAttribute(Qt::WA_DeleteOnClose);
    activate(w);
    field(w, "Edit3")->setFocus();
    return w;
}

// Walks the keyboard path: code and Enter to the quantity, quantity and Enter to the price. A
// price is typed only when given; otherwise the proposed price stays. Enter then moves to 确定 and a
// second Enter presses it. A question or message raised by 确定 appears during that last Enter, so
// callers set their MessageLog answers before calling.
void TestStockWindowsInOut::enterLine(QWidget *w, const QString &code, const QString &quantity, const QString &price)
{
    field(w, "Edit3")->setFocus();
    typeAndEnter(code);
    typeAndEnter(quantity);
    if (!price.isEmpty())
        QTest::keyClicks(QApplication::focusWidget(), price);
    enter();  // price -> 确定
    enter();  // 确定 pressed
}

void TestStockWindowsInOut::scannedCodeWalksToTheQuantity_data()
{
    QTest::addColumn<QString>("typed");
    // All three rows must resolve to item A: its code, its bar code and its mnemonic in lower
    // case.
    QTest::newRow("item code") << "A";
    QTest::newRow("bar code") << "6901234";
    QTest::newRow("mnemonic in small letters") << "dyz";
}

void TestStockWindowsInOut::scannedCodeWalksToTheQuantity()
{
    QFETCH(QString, typed);
    MessageLog log;
    QPointer<StockInWindow> w = openStockIn();
    typeAndEnter(typed);
    // Whatever was typed, the code field ends up showing the stored code A.
    QCOMPARE(field(w, "Edit3")->text(), QString("A"));
    QCOMPARE(field(w, "Edit4")->text(), QString("打印纸A4"));
    QCOMPARE(field(w, "Edit6")->text(), QString("包"));
    QLineEdit *quantity = field(w, "Edit7");
    QCOMPARE(QApplication::focusWidget(), quantity);
    QCOMPARE(quantity->selectedText(), QString("0"));  // typing replaces the 0
    typeAndEnter("12");
    QCOMPARE(quantity->text(), QString("12"));
    QCOMPARE(QApplication::focusWidget(), field(w, "Edit8"));
    // 12 × 2.5 gives the amount 30 checked below.
    typeAndEnter("2.5");
    QCOMPARE(QApplication::focusWidget(), button(w, "BitBtn4"));
    enter();
    QCOMPARE(w->lines().rowCount(), 1);
    QCOMPARE(w->lines().text(0, "bgypbh"), QString("A"));
    QCOMPARE(w->lines().value(0, "sl").toDouble(), 12.0);
    QCOMPARE(w->lines().value(0, "je").toDouble(), 30.0);
    QCOMPARE(QApplication::focusWidget(), field(w, "Edit3"));
    // After 确定 the text fields empty and the numeric fields go back to "0", ready for the next
    // scan.
    for (const char *name : {"Edit3", "Edit4", "Edit5", "Edit6"})
        QVERIFY2(field(w, name)->text().isEmpty(), name);
    for (const char *name : {"Edit7", "Edit8", "Edit9"})
        QCOMPARE(field(w, name)->text(), QString("0"));
    // The whole path needs no message box and never opens the picker.
    QVERIFY(log.boxes.isEmpty());
    QVERIFY(m_host->opened.isEmpty());
}

void TestStockWindowsInOut::stockInProposesTheLatestPrice_data()
{
    QTest::addColumn<QList<double>>("earlierPrices");  // one stock-in each, on consecutive days
    QTest::addColumn<QString>("proposed");
    QTest::newRow("never stocked in") << QList<double>{} << "0";
    // The prices are saved on Day and Day + 1, so 1.25 comes from the later document even though
    // it is the lower price.
    QTest::newRow("the latest document wins") << QList<double>{2.5, 1.25} << "1.25";
    QTest::newRow("four decimals kept") << QList<double>{0.1234} << "0.1234";
}

void TestStockWindowsInOut::stockInProposesTheLatestPrice()
{
    QFETCH(QList<double>, earlierPrices);
    QFETCH(QString, proposed);
    for (int i = 0; i < earlierPrices.size(); ++i)
        QVERIFY(stockIn(db(), {{"A", 1, earlierPrices[i]}}, Day.addDays(i)).saved());
    QPointer<StockInWindow> w = openStockIn();
    typeAndEnter("A");
    QCOMPARE(field(w, "Edit8")->text(), proposed);
}

void TestStockWindowsInOut::unknownCodeOpensThePickerWhichHandsBack_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("unknown code") << "ZZZ";
    QTest::newRow("retired item") << "R";
}

void TestStockWindowsInOut::unknownCodeOpensThePickerWhichHandsBack()
{
    QFETCH(QString, typed);
    MessageLog log;
    QPointer<StockInWindow> w = openStockIn();
    // Loading B first fills the fields. The failed lookup must then clear them and bring the price
    // back to "0".
    typeAndEnter("B");  // a found item first: its fields must be cleared by the failed lookup
    field(w, "Edit3")->setFocus();
    typeAndEnter(typed);
    QCOMPARE(m_host->opened.size(), 1);
    // The stock-in window opens the picker under "RKDJ" and without hiding items that have no
    // stock.
    QCOMPARE(m_host->opened[0].ly, QString("RKDJ"));
    QCOMPARE(m_host->opened[0].hideZeroStock, false);
    QCOMPARE(QApplication::focusWidget(), field(w, "Edit3"));
    QVERIFY(field(w, "Edit4")->text().isEmpty());
    QCOMPARE(field(w, "Edit8")->text(), QString("0"));
    // No box and focus still on the code field: the picker is the only reaction.
    QVERIFY(log.boxes.isEmpty());  // no message: the picker is the answer

    m_host->choose("C");
    QCOMPARE(field(w, "Edit3")->text(), QString("C"));
    QCOMPARE(field(w, "Edit4")->text(), QString("订书钉"));
    QCOMPARE(QApplication::focusWidget(), field(w, "Edit7"));
    QCOMPARE(field(w, "Edit7")->selectedText(), QString("0"));
    // Handing an item back must not open a second picker.
    QCOMPARE(m_host->opened.size(), 1);
}

void TestStockWindowsInOut::sameItemReplacesItsLine()
{
    QPointer<StockInWindow> w = openStockIn();
    enterLine(w, "A", "2", "1.5");
    enterLine(w, "B", "1", "4");
    field(w, "Edit3")->setFocus();
    // A is already in the list, so entering its code loads that line into the fields and selects
    // grid row 0.
    typeAndEnter("A");  // loads the line into the fields
    QCOMPARE(field(w, "Edit7")->text(), QString("2"));
    QCOMPARE(field(w, "Edit8")->text(), QString("1.5"));
    QCOMPARE(field(w, "Edit9")->text(), QString("3"));
    QCOMPARE(w->grid()->currentRow(), 0);
    // Only the quantity changes: 5 × 1.5 = 7.5 replaces the old 3 in the same row.
    typeAndEnter("5");
    enter();
    enter();
    QCOMPARE(w->lines().rowCount(), 2);
    QCOMPARE(w->lines().value(0, "sl").toDouble(), 5.0);
    QCOMPARE(w->lines().value(0, "je").toDouble(), 7.5);
    QCOMPARE(w->grid()->footerText(0), QString("合计："));
    // Footer column 1 counts the lines (2), column 4 adds the quantities (5 + 1 = 6) and column 6
    // adds the amounts (7.5 + 4 = 11.5).
    QCOMPARE(w->grid()->footerText(1), QString("2"));
    QCOMPARE(w->grid()->footerText(4), QString("6"));
    QCOMPARE(w->grid()->footerText(6), QString("11.5"));
}

// Amounts as stored, not rounded to the cent: 3 × 0.3333 is 0.9999, in the line and in the total.
void TestStockWindowsInOut::amountsKeepTheirDecimals()
{
    QPointer<StockInWindow> w = openStockIn();
    enterLine(w, "A", "3", "0.3333");
    enterLine(w, "B", "55", "1");
    QCOMPARE(w->grid()->model()->displayText(0, 6), QString("0.9999"));
    // Quantities 3 + 55 = 58. Amounts 0.9999 + 55 = 55.9999, with no rounding to two places.
    QCOMPARE(w->grid()->footerText(4), QString("58"));
    QCOMPARE(w->grid()->footerText(6), QString("55.9999"));
}

void TestStockWindowsInOut::zeroQuantityIsRefused()
{
    MessageLog log;
    log.expect("数量不能为0！");
    QPointer<StockInWindow> w = openStockIn();
    typeAndEnter("A");
    // Each Enter moves one step, so the third one presses 确定 with the quantity still 0.
    enter();  // quantity stays 0
    enter();  // price
    enter();  // 确定
    QCOMPARE(log.texts(), QStringList{"数量不能为0！"});
    QCOMPARE(log.boxes[0].title, QString("提示信息"));
    // After the refusal the focus returns to the quantity, and the typed entry is kept for
    // correcting.
    QCOMPARE(QApplication::focusWidget(), field(w, "Edit7"));
    QCOMPARE(field(w, "Edit4")->text(), QString("打印纸A4"));  // the entry stays
    QVERIFY(w->lines().isEmpty());
}

void TestStockWindowsInOut::amountIsTheUnroundedProduct()
{
    QPointer<StockInWindow> w = openStockIn();
    typeAndEnter("A");
    typeAndEnter("3");
    typeAndEnter("0.3333");  // leaving the price works the amount out
    QCOMPARE(field(w, "Edit9")->text(), QString("0.9999"));
    field(w, "Edit7")->setFocus();
    // The quantity filter cuts 1.567 to 1.56, and the amount is recomputed as 1.56 × 0.3333 =
    // 0.519948.
    typeAndEnter("1.567");  // the filter keeps two decimals
    QCOMPARE(field(w, "Edit7")->text(), QString("1.56"));
    QCOMPARE(field(w, "Edit9")->text(), QString("0.519948"));
}

void TestStockWindowsInOut::emptiedQuantityReadsZero()
{
    QPointer<StockInWindow> w = openStockIn();
    QLineEdit *quantity = field(w, "Edit7");
    quantity->setFocus();
    QTest::keyClicks(quantity, "12");
    QTest::keyClick(quantity, Qt::Key_Backspace);
    QTest::keyClick(quantity, Qt::Key_Backspace);
    // Deleting the last digit leaves "0" rather than an empty field.
    QCOMPARE(quantity->text(), QString("0"));
    QTest::keyClicks(quantity, "7");
    // The next key replaces that 0, giving 7 rather than 07.
    QCOMPARE(quantity->text(), QString("7"));
}

void TestStockWindowsInOut::lineCommands()
{
    MessageLog log;
    // With stock-ins at 2.5 and 1.75, BitBtn7 reports the lowest price and BitBtn8 the highest. B
    // was never stocked in, so its lowest-price text ends with no value.
    log.expectNotices({"打印纸A4，历史最低价：1.75", "打印纸A4，历史最高价：2.5", "签字笔，历史最低价："});
    QVERIFY(stockIn(db(), {{"A", 1, 2.5}}, Day).saved());
    QVERIFY(stockIn(db(), {{"A", 1, 1.75}}, Day.addDays(1)).saved());
    QPointer<StockInWindow> w = openStockIn();
    // No price is typed for A, so its line takes the proposed price.
    enterLine(w, "A", "2");
    enterLine(w, "B", "1", "4");
    w->grid()->setCurrentRow(0);
    button(w, "BitBtn7")->click();
    button(w, "BitBtn8")->click();
    w->grid()->setCurrentRow(1);
    button(w, "BitBtn7")->click();
    QCOMPARE(log.texts(), (QStringList{"打印纸A4，历史最低价：1.75", "打印纸A4，历史最高价：2.5", "签字笔，历史最低价："}));

    // Loads the current line into the fields and puts the focus on its quantity.
    button(w, "BitBtn6")->click();  // 修改 the current line, B
    QCOMPARE(field(w, "Edit3")->text(), QString("B"));
    QCOMPARE(field(w, "Edit7")->text(), QString("1"));
    QCOMPARE(field(w, "Edit8")->text(), QString("4"));
    QCOMPARE(QApplication::focusWidget(), field(w, "Edit7"));

    button(w, "BitBtn5")->click();  // 删除 without a question
    QCOMPARE(w->lines().rowCount(), 1);
    QCOMPARE(w->lines().text(0, "bgypbh"), QString("A"));
    // The count is still the three price notices, which shows the deletion asked nothing.
    QCOMPARE(log.boxes.size(), 3);

    field(w, "Edit1")->setText("F-1");
    // Edit1 keeps "F-1", so 新建 clears only the lines and the footer.
    button(w, "BitBtn2")->click();  // 新建: the list empties, the header stays
    QVERIFY(w->lines().isEmpty());
    QCOMPARE(w->grid()->footerText(1), QString("0"));
    QCOMPARE(field(w, "Edit1")->text(), QString("F-1"));
    QCOMPARE(QApplication::focusWidget(), field(w, "Edit3"));
    button(w, "BitBtn5")->click();  // nothing to delete
    button(w, "BitBtn7")->click();  // 最低价 and 最高价 of no line: nothing to say
    button(w, "BitBtn8")->click();
    // The commands on an empty list raise no box at all.
    QCOMPARE(log.boxes.size(), 3);
}

// 上次情况 with no line asks all the same, and finds nothing.
void TestStockWindowsInOut::lastIssueOfNoLine()
{
    MessageLog log;
    log.expect("未找到选择商品上次领用情况，请重新选择或输入！");
    // A has been issued before, yet with no line chosen the lookup still reports that nothing was
    // found.
    QVERIFY(stockOut(db(), {{"A", 1, 2.5}}, Day).saved());
    QPointer<StockOutWindow> w = openStockOut();
    QVERIFY(w->lines().isEmpty());
    button(w, "BitBtn7")->click();
    QCOMPARE(log.texts(), QStringList{"未找到选择商品上次领用情况，请重新选择或输入！"});
}

// A title click sorts the grid; 删除 and 修改 act on the line the user sees chosen.
void TestStockWindowsInOut::lineCommandsFollowTheSortedGrid()
{
    MessageLog log;
    QPointer<StockInWindow> w = openStockIn();
    enterLine(w, "A", "2", "1");
    enterLine(w, "B", "9", "1");
    QHeaderView *titles = w->grid()->view()->horizontalHeader();
    // The column is found by its field name rather than a fixed position, so the test follows the
    // grid's column layout.
    int quantityColumn = -1;
    for (int c = 0; c < w->grid()->model()->columns().size(); ++c)
        if (w->grid()->model()->columns()[c].field == "sl")
            quantityColumn = c;
    QVERIFY(quantityColumn >= 0);
    // The header signal is emitted directly. After the second click the larger quantity, B with 9,
    // sits in view row 0.
    emit titles->sectionClicked(quantityColumn);
    emit titles->sectionClicked(quantityColumn);  // descending: B first
    w->grid()->setCurrentRow(0);
    QCOMPARE(w->grid()->currentValue("bgypbh").toString(), QString("B"));
    // The list row order is unchanged (A was entered first), so deleting view row 0 must remove B,
    // not list row 0.
    button(w, "BitBtn5")->click();  // 删除
    QCOMPARE(w->lines().rowCount(), 1);
    QCOMPARE(w->lines().text(0, "bgypbh"), QString("A"));
    QCOMPARE(w->grid()->currentValue("bgypbh").toString(), QString("A"));
}

// Printing failing after the commit must not leave a window whose 保存 stores the document again.
void TestStockWindowsInOut::savedOnceWhateverPrintingDoes()
{
    MessageLog log;
    // The save message comes first. The print exception then surfaces as a box with its own text.
    log.expect("保存成功。").expect("printer gone");
    m_host->printFails = true;
    QPointer<StockInWindow> w = openStockIn();
    enterLine(w, "A", "1", "1");
    button(w, "BitBtn1")->click();
    // The window is gone even though printing failed, so 保存 cannot be pressed a second time.
    QVERIFY(gone(w));
    // Exactly one header row was written.
    QCOMPARE(db().scalar("select count(*) from bgyprkzb").toInt(), 1);
    QCOMPARE(log.texts().first(), QString("保存成功。"));
}

void TestStockWindowsInOut::stockInSavePrintsAndCloses()
{
    MessageLog log;
    log.expect("保存成功。");
    QPointer<StockInWindow> w = openStockIn();
    child<QDateEdit>(w, "DateTimePicker1")->setDate(Day);
    field(w, "Edit1")->setText("FP-001");
    field(w, "Edit2")->setText("第一批");
    enterLine(w, "A", "10", "2.35");
    // The bar code resolves to A, so its quantity 2 replaces the 10 entered first. That leaves two
    // lines and A's stock at 2.
    enterLine(w, "6901234", "2", "2.35");  // the same item through its bar code replaces the line
    enterLine(w, "B", "3", "1.5");
    button(w, "BitBtn1")->click();
    QCOMPARE(log.texts(), QStringList{"保存成功。"});
    QCOMPARE(m_host->printed.size(), 1);
    const Host::Printed &p = m_host->printed[0];
    QCOMPARE(p.report, QString("物料入库单"));
    QCOMPARE(p.rows.rowCount(), 2);
    // The printed rows carry these columns in this order.
    QCOMPARE(p.rows.columns(), (QStringList{"bgypbh", "bgypmc", "bgypgg", "jldwmc", "sl", "dj", "je"}));
    QCOMPARE(p.rows.value(0, "sl").toDouble(), 2.0);
    const QVariantMap expected = {{"入库日期", "2024-03-15"}, {"供货商", "文具公司"}, {"发票编号", "FP-001"},
                                  {"备注", "第一批"}, {"流水号", "I20240315000"}, {"单位名称", "测试单位"}};
    QCOMPARE(p.variables, expected);
    QVERIFY(gone(w));
    QCOMPARE(stockOf(db(), "A"), 2.0);
    QCOMPARE(stockOf(db(), "B"), 3.0);
    // Saving the stock-in also sets A's reference price in bgypb to the price just entered.
    QCOMPARE(db().scalar("select dj from bgypb where bgypbh = 'A'").toDouble(), 2.35);
    QCOMPARE(db().scalar("select gysbh from bgyprkzb").toString(), QString("G1"));
    // ledgerMismatch is expected to return an empty string after the save.
    QCOMPARE(ledgerMismatch(db()), QString());
}

void TestStockWindowsInOut::stockInSaveChecks_data()
{
    QTest::addColumn<bool>("withLine");
    QTest::addColumn<bool>("withSupplier");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("focus");
    // With no lines, 保存 shows nothing and only moves the focus to the code field.
    QTest::newRow("empty list: only the focus moves") << false << true << QStringList{} << "Edit3";
    // Setting zt '9' on every gysb row leaves no supplier to choose.
    QTest::newRow("no supplier") << true << false << QStringList{"请先到信息设置－办公用品信息中增加供应商信息！"} << "gys1";
}

void TestStockWindowsInOut::stockInSaveChecks()
{
    QFETCH(bool, withLine);
    QFETCH(bool, withSupplier);
    QFETCH(QStringList, messages);
    QFETCH(QString, focus);
    MessageLog log;
    if (!withSupplier)
        db().exec("update gysb set zt = '9'");
    // Snapshot before the window opens, so any write made by 保存 would show in the comparison at
    // the end.
    const QStringList before = contents(db());
    QPointer<StockInWindow> w = openStockIn();
    if (withLine)
        enterLine(w, "A", "1", "1");
    child<QDateEdit>(w, "DateTimePicker1")->setFocus();
    // The message comes first, the focus moves after it (where the storekeeper then acts).
    QStringList focusAtMessage;
    log.expectNotices(messages);
    // Runs while each box is showing. Focus may sit on an unnamed inner widget, so the walk goes
    // up to the nearest parent with a name.
    log.whileShown = [&](const Messages::Box &) {
        QWidget *f = QApplication::focusWidget();
        while (f && f->objectName().isEmpty())
            f = f->parentWidget();
        focusAtMessage << (f ? f->objectName() : QString());
    };
    button(w, "BitBtn1")->click();
    QCOMPARE(log.texts(), messages);
    // One "DateTimePicker1" per expected message; with no messages the list is empty.
    QCOMPARE(focusAtMessage, QStringList(messages.size(), "DateTimePicker1"));
    QVERIFY(!gone(w));
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    QVERIFY(m_host->printed.isEmpty());
    QCOMPARE(contents(db()), before);
}

// A full disk is told apart from a refused document: the general error box with the engine's words.
void TestStockWindowsInOut::engineFailureShowsTheEnginesWords()
{
    MessageLog log;
    log.expect("保存失败。\ndatabase or disk is full");
    // Makes an insert into bgyprkmx fail with this text, partway through the save.
    TestEngine::refuse(db(), "full_disk", "insert", "bgyprkmx", {}, "database or disk is full");
    const QStringList before = contents(db());
    QPointer<StockInWindow> w = openStockIn();
    enterLine(w, "A", "1", "1");
    button(w, "BitBtn1")->click();
    QCOMPARE(log.boxes.size(), 1);
    QCOMPARE(log.boxes[0].icon, QMessageBox::Critical);
    // The engine's text follows the general failure text on a new line.
    QCOMPARE(log.boxes[0].text, QString("保存失败。\ndatabase or disk is full"));
    QVERIFY(!gone(w));
    QVERIFY(m_host->printed.isEmpty());
    // Nothing from the failed save remains in the database.
    QCOMPARE(contents(db()), before);
}

void TestStockWindowsInOut::addShortcutNeedsTheRight_data()
{
    QTest::addColumn<bool>("allowed");
    QTest::newRow("allowed") << true;
    QTest::newRow("denied") << false;
}

void TestStockWindowsInOut::addShortcutNeedsTheRight()
{
    QFETCH(bool, allowed);
    MessageLog log;
    if (allowed)
        m_host->enabled << Commands::Suppliers;
    else
        log.expect("您无此权限！");
    QPointer<StockInWindow> w = openStockIn();
    button(w, "SpeedButton1")->click();
    QCOMPARE(log.texts(), allowed ? QStringList{} : QStringList{"您无此权限！"});
    QCOMPARE(m_host->invoked, allowed ? QStringList{Commands::Suppliers} : QStringList{});
    // When allowed, the command is invoked and the window closes itself; when denied, the window
    // stays.
    QCOMPARE(gone(w), allowed);
}

void TestStockWindowsInOut::closingClosesOwnPicker()
{
    QPointer<StockInWindow> w = openStockIn();
    // Escape in the code field closes the window.
    QTest::keyClick(field(w, "Edit3"), Qt::Key_Escape);
    QVERIFY(gone(w));
    // The window closes its picker under "RKDJ" even though the picker was never opened.
    QCOMPARE(m_host->closed, QStringList{"RKDJ"});
}

void TestStockWindowsInOut::stockOutShortageQuestion_data()
{
    QTest::addColumn<bool>("goOn");
    QTest::newRow("yes: stock goes below zero") << true;
    QTest::newRow("no: back to the quantity") << false;
}

void TestStockWindowsInOut::stockOutShortageQuestion()
{
    QFETCH(bool, goOn);
    // Three of A in stock, so issuing 5 goes short by 2.
    QVERIFY(stockIn(db(), {{"A", 3, 2}}).saved());
    MessageLog log;
    // The question's answer comes from the data row. Only Yes leads to the save message.
    log.expect("库存不足，是否继续出库？", goOn ? QMessageBox::Yes : QMessageBox::No);
    if (goOn)
        log.expect("保存成功。");
    QPointer<StockOutWindow> w = openStockOut();
    typeAndEnter("A");
    // In the stock-out window Edit8 shows the current stock: 3.
    QCOMPARE(field(w, "Edit8")->text(), QString("3"));
    enterLine(w, "A", "5");
    QCOMPARE(log.texts(), QStringList{"库存不足，是否继续出库？"});
    QCOMPARE(log.boxes[0].icon, QMessageBox::Question);
    // The question offers Yes and No with No as default, so Enter alone on the box would refuse.
    QCOMPARE(log.boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(log.boxes[0].defaultButton, QMessageBox::No);
    if (!goOn) {
        QVERIFY(w->lines().isEmpty());
        QCOMPARE(QApplication::focusWidget(), field(w, "Edit7"));
        // Answering No keeps the quantity 5 in the field for correcting.
        QCOMPARE(field(w, "Edit7")->text(), QString("5"));
        return;
    }
    QCOMPARE(w->lines().rowCount(), 1);
    QCOMPARE(field(w, "Edit8")->text(), QString("0"));  // the stock field empties with the entry
    button(w, "BitBtn1")->click();
    QCOMPARE(log.texts().last(), QString("保存成功。"));
    // Answering Yes and saving takes the stock to 3 − 5 = −2.
    QCOMPARE(stockOf(db(), "A"), -2.0);
    QCOMPARE(ledgerMismatch(db()), QString());
}

void TestStockWindowsInOut::stockOutProposesLastIssuePrice_data()
{
    QTest::addColumn<QString>("issuedTo");  // department of an earlier issue of A; empty: none
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("lastIssue");
    QTest::newRow("never issued: the reference price") << "" << "1" << "";
    // An earlier issue of 2 at 1.5 to D1 gives 1.5 as the proposed price and 2 as the last issued
    // quantity.
    QTest::newRow("issued to this department") << "D1" << "1.5" << "2";
    // An issue to D2 does not count for D1, which the window selects by default, so the reference
    // price 1 is proposed.
    QTest::newRow("issued to another department") << "D2" << "1" << "";
}

void TestStockWindowsInOut::stockOutProposesLastIssuePrice()
{
    QFETCH(QString, issuedTo);
    QFETCH(QString, price);
    QFETCH(QString, lastIssue);
    if (!issuedTo.isEmpty()) {
        // P2 is one of the D2 persons added in init.
        const QString person = issuedTo == "D1" ? "P1" : "P2";
        QVERIFY(StockOutSave(db()).save({Day, issuedTo, person, "", "", "", {{"A", 2, 1.5}}}).saved());
    }
    QPointer<StockOutWindow> w = openStockOut();
    QCOMPARE(child<QComboBox>(w, "bm1")->currentText(), QString("办公室"));
    typeAndEnter("A");
    QCOMPARE(field(w, "Edit9")->text(), price);
    QCOMPARE(field(w, "Edit1")->text(), lastIssue);
    // Either earlier issue leaves A at −2, because nothing was stocked in before it.
    QCOMPARE(field(w, "Edit8")->text(), issuedTo.isEmpty() ? QString("0") : QString("-2"));
}

void TestStockWindowsInOut::stockOutPickerHidesZeroStock()
{
    QVERIFY(stockIn(db(), {{"C", 4, 1}}).saved());
    QPointer<StockOutWindow> w = openStockOut();
    // BitBtn9 opens the picker itself.
    button(w, "BitBtn9")->click();
    QCOMPARE(m_host->opened.size(), 1);
    QCOMPARE(m_host->opened[0].ly, QString("CKDJ"));
    // The stock-out window asks for "CKDJ" with items of zero stock hidden.
    QCOMPARE(m_host->opened[0].hideZeroStock, true);
    m_host->choose("C");
    QCOMPARE(field(w, "Edit4")->text(), QString("订书钉"));
    // C was stocked in 4, and the stock field shows that after the handback.
    QCOMPARE(field(w, "Edit8")->text(), QString("4"));
    QCOMPARE(QApplication::focusWidget(), field(w, "Edit7"));
    QCOMPARE(field(w, "Edit7")->selectedText(), QString("0"));
    w->close();
    QCOMPARE(m_host->closed, QStringList{"CKDJ"});
}

void TestStockWindowsInOut::departmentChoosesPersons()
{
    MessageLog log;
    QPointer<StockOutWindow> w = openStockOut();
    auto *departments = child<QComboBox>(w, "bm1");
    auto *persons = child<QComboBox>(w, "ry1");
    // The three departments are D2 and D3 from init plus the default 办公室.
    QCOMPARE(departments->count(), 3);
    QCOMPARE(persons->currentText(), QString("张三"));
    departments->setCurrentIndex(departments->findText("财务科"));
    // Of the three D2 rows, P1X has zt '9' and is left out. P2 comes before P3 by code, so 李四 is
    // first and current.
    QCOMPARE(persons->count(), 2);  // the retired person is left out, the rest by code
    QCOMPARE(persons->itemText(0), QString("李四"));
    QCOMPARE(persons->currentText(), QString("李四"));
    departments->setCurrentIndex(departments->findText("新部门"));
    // D3 has no persons, so the person list is empty.
    QCOMPARE(persons->count(), 0);
    // B has no stock, so adding its line asks the shortage question, answered Yes. The person
    // message is expected later, at 保存.
    log.expect("库存不足，是否继续出库？", QMessageBox::Yes).expect("请先到信息设置－公用信息－人员信息中增加人员！");
    enterLine(w, "B", "1");
    QCOMPARE(w->lines().rowCount(), 1);
    log.boxes.clear();
    const QStringList before = contents(db());
    button(w, "BitBtn1")->click();
    QCOMPARE(log.texts(), QStringList{"请先到信息设置－公用信息－人员信息中增加人员！"});
    // The refusal puts the focus on the empty person list.
    QCOMPARE(QApplication::focusWidget(), persons);
    QCOMPARE(contents(db()), before);
    QVERIFY(!gone(w));
}

void TestStockWindowsInOut::lastIssueCommand()
{
    MessageLog log;
    log.expect("库存不足，是否继续出库？", QMessageBox::Yes).expect("库存不足，是否继续出库？", QMessageBox::Yes);
    // Both A issues are to D1. The report names the later one, dated Day with 2.5, not the one of
    // 9 three days earlier.
    log.expect("办公室\n2024年03月15日\n打印纸A4\n领取：2.5").expect("未找到选择商品上次领用情况，请重新选择或输入！");
    QVERIFY(StockOutSave(db()).save({Day, "D1", "P1", "", "", "", {{"A", 2.5, 1}}}).saved());
    QVERIFY(StockOutSave(db()).save({Day.addDays(-3), "D1", "P1", "", "", "", {{"A", 9, 1}}}).saved());
    QPointer<StockOutWindow> w = openStockOut();
    // Nothing was ever stocked in, so both lines answer the shortage question with Yes.
    enterLine(w, "A", "1");
    enterLine(w, "B", "1");
    QCOMPARE(field(w, "Edit1")->text(), QString());  // B was never issued; the field keeps it after 确定
    log.boxes.clear();
    // The lookup follows the current grid row: row 0 is A, row 1 is B.
    w->grid()->setCurrentRow(0);
    button(w, "BitBtn7")->click();
    w->grid()->setCurrentRow(1);
    button(w, "BitBtn7")->click();
    QCOMPARE(log.texts(), (QStringList{"办公室\n2024年03月15日\n打印纸A4\n领取：2.5", "未找到选择商品上次领用情况，请重新选择或输入！"}));
}

void TestStockWindowsInOut::stockOutSavePrintsAndCloses()
{
    QVERIFY(stockIn(db(), {{"A", 10, 2}, {"B", 10, 1}}).saved());
    MessageLog log;
    log.expect("保存成功。");
    QPointer<StockOutWindow> w = openStockOut();
    child<QDateEdit>(w, "DateTimePicker1")->setDate(Day);
    child<QComboBox>(w, "ComboBox1")->setEditText("日常办公");
    child<QComboBox>(w, "ComboBox2")->setEditText("SC-9");
    field(w, "Edit2")->setText("急用");
    // No price is typed for A, so it takes the proposed 2, the reference price left by the
    // stock-in.
    enterLine(w, "A", "4");
    // B at 2.5 × 0.8 gives the amount 2.0 checked below.
    enterLine(w, "B", "2.5", "0.8");
    button(w, "BitBtn1")->click();
    QCOMPARE(log.texts(), QStringList{"保存成功。"});
    QVERIFY(gone(w));
    QCOMPARE(m_host->printed.size(), 1);
    const Host::Printed &p = m_host->printed[0];
    QCOMPARE(p.report, QString("物料出库单"));
    QCOMPARE(p.rows.rowCount(), 2);
    QCOMPARE(p.rows.value(0, "dj").toDouble(), 2.0);  // the reference price the stock-in left
    QCOMPARE(p.rows.value(1, "je").toDouble(), 2.0);
    const QVariantMap expected = {{"出库日期", "2024-03-15"}, {"领用部门", "办公室"}, {"领用人", "张三"},
                                  {"领用原因", "日常办公"}, {"生产单编号", "SC-9"}, {"备注", "急用"},
                                  {"流水号", "C20240315000"}, {"单位名称", "测试单位"}};
    QCOMPARE(p.variables, expected);
    // Both stored person columns come from the default person, P1.
    QCOMPARE(db().scalar("select lyrbh || '/' || syrbh from bgypckzb").toString(), QString("P1/P1"));
    QCOMPARE(stockOf(db(), "A"), 6.0);
    // A goes 10 − 4 = 6 and B goes 10 − 2.5 = 7.5.
    QCOMPARE(stockOf(db(), "B"), 7.5);
    QCOMPARE(ledgerMismatch(db()), QString());
}

// A code typed in small letters finds the item, shows its stored code, and edits its line when it
// is in the list already.
void TestStockWindowsInOut::codeInAnotherLetterCase()
{
    MessageLog log;
    QPointer<StockInWindow> w = openStockIn();
    // The lower-case b is accepted, and the field is rewritten to the stored B.
    typeAndEnter("b");
    QCOMPARE(field(w, "Edit3")->text(), QString("B"));
    QCOMPARE(field(w, "Edit4")->text(), QString("签字笔"));
    QCOMPARE(QApplication::focusWidget(), field(w, "Edit7"));
    // The line is stored under A, not under the typed a.
    enterLine(w, "a", "2", "1.5");
    QCOMPARE(w->lines().text(0, "bgypbh"), QString("A"));
    field(w, "Edit3")->setFocus();
    // A lower-case code still matches the existing line, so the line is edited rather than added
    // again.
    typeAndEnter("a");  // loads the line of A
    QCOMPARE(field(w, "Edit3")->text(), QString("A"));
    QCOMPARE(field(w, "Edit7")->text(), QString("2"));
    QCOMPARE(field(w, "Edit8")->text(), QString("1.5"));
    typeAndEnter("5");
    enter();
    enter();
    // Still one line, so no duplicate came from the different letter case.
    QCOMPARE(w->lines().rowCount(), 1);
    QCOMPARE(w->lines().value(0, "sl").toDouble(), 5.0);
    QVERIFY(log.boxes.isEmpty());
    QVERIFY(m_host->opened.isEmpty());
}

// The supplier, department or person chosen when the window opened is deleted at another
// workstation before 保存: the save is refused, nothing is written and the window stays open.
void TestStockWindowsInOut::chosenRowDeletedMeanwhile_data()
{
    QTest::addColumn<bool>("in");
    QTest::addColumn<QString>("deletion");
    QTest::newRow("supplier") << true << "delete from gysb";
    // D1 is the department the stock-out window selects by default, as
    // stockOutProposesLastIssuePrice shows.
    QTest::newRow("department") << false << "delete from sybmb where sybmbh = 'D1'";
    QTest::newRow("person") << false << "delete from syrb where syrbh = 'P1'";
}

void TestStockWindowsInOut::chosenRowDeletedMeanwhile()
{
    QFETCH(bool, in);
    QFETCH(QString, deletion);
    // Stock of 10 from the day before means issuing 1 asks no shortage question.
    QVERIFY(stockIn(db(), {{"A", 10, 1}}, Day.addDays(-1)).saved());  // no shortage question on the way
    MessageLog log;
    // Both window types are held as DocumentEntryWindow, so one pointer serves either data row.
    QPointer<DocumentEntryWindow> w;
    if (in)
        w = openStockIn();
    else
        w = openStockOut();
    // The stock-in window keeps the typed price 1. For stock-out the same path is used.
    enterLine(w, "A", "1", "1");
    db().exec(deletion);
    // The snapshot is taken after the deletion, so the comparison covers only what 保存 does.
    const QStringList before = contents(db());
    // Clears any boxes from entering the line, so only the save's message is compared.
    log.boxes.clear();
    log.expect("该记录已不存在，请重新查询。");
    button(w, "BitBtn1")->click();
    QCOMPARE(log.texts(), QStringList{"该记录已不存在，请重新查询。"});
    QVERIFY(!gone(w));
    QVERIFY(m_host->printed.isEmpty());
    QCOMPARE(contents(db()), before);
}

// QTEST_MAIN builds the QApplication that the widgets and focus handling need, then runs every
// slot.
QTEST_MAIN(TestStockWindowsInOut)
#include "test_stockwindows_inout.moc"
