#include "stockfixture.h"
#include "testsupport.h"
#include "stock/stockoutwindow.h"
#include "waiting.h"
#include "stock/stockreturnwindow.h"
#include "stock/returnsave.h"
#include "stock/documentparts.h"
#include "widgets/commandhost.h"
#include "widgets/datagrid.h"
#include "widgets/printservice.h"
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace StockFixture;

namespace {
struct PrintRecorder : PrintService {
    int calls = 0;
    QString report;
    RowSet rows;
    QVariantMap variables;
    void print(QWidget *, const QString &name, const RowSet &r, const QVariantMap &v) override
    {
        ++calls;
        report = name;
        rows = r;
        variables = v;
    }
};

struct HelpRecorder : HelpService {
    QStringList shown;
    void showHelp(const QString &caption) override { shown << caption; }
};

const QString StockOutNumber = QStringLiteral("C20240315000");
constexpr int ReturnedColumn = 8;

// A window closed with WA_DeleteOnClose is deleted once the event loop runs again.
void deleteClosed()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void typeText(QWidget *w, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The colour most of a control is painted in: its background.
QColor background(QWidget *w)
{
    const QImage image = w->grab().toImage();
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb most = 0;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it.value() > counts.value(most))
            most = it.key();
    return QColor(most);
}
}

class TestStockWindowsReturn : public QObject {
    Q_OBJECT
private slots:
    void failedSaveWhoseOutcomeIsUnknownCannotBeRepeated_data();
    void failedSaveWhoseOutcomeIsUnknownCannotBeRepeated();
    void init();
    void cleanup();
    void leavingTheNumberShowsTheDocument();
    void unknownNumberKeepsTheShownDocument();
    void passingThroughTheNumberKeepsWhatWasTyped();
    void returnQuantityChecks_data();
    void returnQuantityChecks();
    void quantityTypedInTheGridByKeyboard();
    void refusedCellStaysCurrent_data();
    void refusedCellStaysCurrent();
    void saveWithoutDocument_data();
    void saveWithoutDocument();
    void saveWritesPrintsTheVoucherAndCloses();
    void refusedSaveTellsFirstThenMovesTheFocus();
    void readOnlyFieldsLookAsInTheOtherDocumentWindows();
    void quantityStillBeingTypedCountsOnSave();
    void refusedQuantityStopsTheSave();
    void refusalBoxRunsNoEventsInsideTheEdit();
    void rowsCannotBeAdded();
    void escapeClosesAndHelpShowsTheDocument();
    void numberInSmallLetters();

private:
    // The window over a data file holding C20240315000 (10 A at 2.5 and 3 B at 1, to 办公室 / 张三),
    // of which 2 A were returned before, so the database's own thsl of A is 2.
    StockReturnWindow *open();
    // Types the number into Edit1 and leaves the field with Enter, as the storekeeper does.
    void enterNumber(const QString &number);
    RowSetModel *model() const { return m_window->grid()->model(); }
    double returned(int row) const { return m_window->grid()->rows().value(row, "thsl").toDouble(); }
    template <typename T>
    T *child(const char *name) const { return m_window->findChild<T *>(name); }

    std::unique_ptr<TestHome> m_home;
    QPointer<StockReturnWindow> m_window;
    PrintRecorder m_printer;
    HelpRecorder m_help;
};

void TestStockWindowsReturn::init()
{
    session() = Session();
    logIn();
    session().pubtitle = "样例单位";
    m_home = std::make_unique<TestHome>();
    Database &db = m_home->db();
    addReferenceRows(db);
    QVERIFY(stockIn(db, {{"A", 20, 2}, {"B", 20, 1}}, Day.addDays(-1)).saved());
    QVERIFY(stockOut(db, {{"A", 10, 2.5}, {"B", 3, 1}}).saved());
    QVERIFY(ReturnSave(db).save({StockOutNumber, Day, {}, {}, {{"A", 2}}}).saved());
    m_printer = PrintRecorder();
    PrintService::setInstance(&m_printer);
    HelpService::setInstance(&m_help);
}

void TestStockWindowsReturn::cleanup()
{
    delete m_window;
    PrintService::release(&m_printer);
    HelpService::release(&m_help);
    m_help.shown.clear();
    m_home.reset();
}

StockReturnWindow *TestStockWindowsReturn::open()
{
    m_window = new StockReturnWindow(m_home->db());
    m_window->setAttribute(Qt::WA_DeleteOnClose);
    showActive(m_window);
    return m_window;
}

void TestStockWindowsReturn::enterNumber(const QString &number)
{
    auto *edit = child<QLineEdit>("Edit1");
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, number);
    QTest::keyClick(edit, Qt::Key_Return);
}

void TestStockWindowsReturn::leavingTheNumberShowsTheDocument()
{
    MessageLog log;
    open();
    QCOMPARE(m_window->windowTitle(), QString("物料出库退回登记"));
    QCOMPARE(model()->rowCount(), 0);
    QCOMPARE(child<QDateEdit>("DateTimePicker2")->date(), QDate::currentDate());
    QVERIFY(!child<QDateEdit>("DateTimePicker1")->isEnabled());

    enterNumber(" " + StockOutNumber + " ");
    QCOMPARE(log.texts(), QStringList());
    // Enter walks on through the reason, the date and the remark into the grid.
    QStringList walk;
    for (int i = 0; i < 3; ++i) {
        QWidget *focus = QApplication::focusWidget();
        while (focus && focus->objectName().isEmpty())  // the inner field of a combo box or a date
            focus = focus->parentWidget();
        walk << (focus ? focus->objectName() : QString());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    walk << QApplication::focusWidget()->parentWidget()->objectName();  // the grid's view
    QCOMPARE(walk, QStringList({"ComboBox3", "DateTimePicker2", "Edit7", "DBGridEh1"}));
    QCOMPARE(child<QDateEdit>("DateTimePicker1")->date(), Day);
    QStringList header;
    for (const char *name : {"Edit3", "Edit4", "Edit5", "Edit6", "Edit2"})
        header << child<QLineEdit>(name)->text();
    QCOMPARE(header, QStringList({"办公室", "张三", "领用", "S-1", "备注"}));

    QCOMPARE(model()->rowCount(), 2);
    QStringList titles;
    for (int c = 0; c < model()->columnCount(); ++c)
        titles << model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    QCOMPARE(titles, QStringList({"编号", "名称", "规格", "单位", "领用数量", "当前数量", "单价", "金额", "退回数量"}));
    // A: issued 10, 2 came back before: 8 are out now, and nothing is being returned yet.
    QCOMPARE(model()->displayText(0, 0), QString("A"));
    QCOMPARE(model()->displayText(0, 4), QString("10"));
    QCOMPARE(model()->displayText(0, 5), QString("8"));
    QCOMPARE(model()->displayText(0, 7), QString("20"));
    QCOMPARE(returned(0), 0.0);
    for (int c = 0; c < model()->columnCount(); ++c)
        QCOMPARE(bool(model()->flags(model()->index(0, c)) & Qt::ItemIsEditable), c == ReturnedColumn);
    DataGrid *grid = m_window->grid();
    QCOMPARE(grid->currentRow(), 0);
    QCOMPARE(grid->view()->currentIndex().column(), ReturnedColumn);  // typing goes to the return quantity
    QCOMPARE(QStringList({grid->footerText(0), grid->footerText(1), grid->footerText(4), grid->footerText(5),
                          grid->footerText(7), grid->footerText(8)}),
             QStringList({"合计：", "2", "13", "11", "23", "0"}));
}

// The message, the focus back in the field, and the document shown before stays the one a save uses.
void TestStockWindowsReturn::unknownNumberKeepsTheShownDocument()
{
    MessageLog log;
    log.expect("该出库单编号不存在，请确认后重新输入！").expect("保存成功。");
    open();
    enterNumber(StockOutNumber);
    QVERIFY(model()->setData(model()->index(1, ReturnedColumn), 1.0, Qt::EditRole));
    enterNumber("C20990101000");
    QCOMPARE(log.texts(), QStringList({"该出库单编号不存在，请确认后重新输入！"}));
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>("Edit1"));
    QCOMPARE(m_window->shown()->number, StockOutNumber);
    QCOMPARE(returned(1), 1.0);

    QPointer<StockReturnWindow> window = m_window;
    child<QDateEdit>("DateTimePicker2")->setDate(Day);
    m_window->save();
    QCOMPARE(log.texts().last(), QString("保存成功。"));
    deleteClosed();
    QVERIFY(!window);
    QCOMPARE(m_home->db().scalar("select ckbh from ckthzb where thdbh = 'O20240315001'").toString(), StockOutNumber);
    QCOMPARE(m_printer.variables.value("出库单编号").toString(), StockOutNumber);
    QCOMPARE(stockOf(m_home->db(), "B"), 18.0);
}

// Going back over the number field (to check it, or by Shift+Tab) and leaving it with the number
// shown does not load the document again: the return quantities typed stay.
void TestStockWindowsReturn::passingThroughTheNumberKeepsWhatWasTyped()
{
    MessageLog log;
    open();
    enterNumber(StockOutNumber);
    QVERIFY(model()->setData(model()->index(1, ReturnedColumn), 1.0, Qt::EditRole));
    enterNumber(" " + StockOutNumber);
    QCOMPARE(model()->rowCount(), 2);
    QCOMPARE(returned(1), 1.0);
    QCOMPARE(log.texts(), QStringList());
}

void TestStockWindowsReturn::returnQuantityChecks_data()
{
    QTest::addColumn<QVariant>("typed");
    QTest::addColumn<double>("kept");
    QTest::addColumn<QString>("message");
    // Row A holds 3 from an earlier edit; 8 of it are out.
    QTest::newRow("part") << QVariant(4.0) << 4.0 << "";
    QTest::newRow("all that is out") << QVariant(8.0) << 8.0 << "";
    QTest::newRow("nothing") << QVariant(0.0) << 0.0 << "";
    QTest::newRow("two decimals") << QVariant(0.25) << 0.25 << "";
    QTest::newRow("below zero keeps the quantity") << QVariant(-1.0) << 3.0 << "退回数量不能小于0！";
    QTest::newRow("above current sets 0") << QVariant(9.0) << 0.0 << "退回数量不能大于当前数量！";
    QTest::newRow("a hundredth above sets 0") << QVariant(8.01) << 0.0 << "退回数量不能大于当前数量！";
    QTest::newRow("no number keeps the quantity") << QVariant("x") << 3.0 << "退回数量输入错误！";
}

void TestStockWindowsReturn::returnQuantityChecks()
{
    QFETCH(QVariant, typed);
    QFETCH(double, kept);
    QFETCH(QString, message);
    MessageLog log;
    if (!message.isEmpty())
        log.expect(message);
    open();
    enterNumber(StockOutNumber);
    const QModelIndex a = model()->index(0, ReturnedColumn);
    QVERIFY(model()->setData(a, 3.0, Qt::EditRole));
    model()->setData(a, typed, Qt::EditRole);
    QCOMPARE(returned(0), kept);
    QCoreApplication::processEvents();  // the box comes once the edit is over
    QCOMPARE(log.texts(), message.isEmpty() ? QStringList() : QStringList({message}));
    QCOMPARE(m_window->grid()->footerText(ReturnedColumn), QString::number(kept));
}

// What a storekeeper does: type in the grid, Enter keeps the value and goes to the next line, where
// a quantity above what is out shows its message and leaves 0.
void TestStockWindowsReturn::quantityTypedInTheGridByKeyboard()
{
    MessageLog log;
    log.expect("退回数量不能大于当前数量！");
    open();
    enterNumber(StockOutNumber);
    QTableView *view = m_window->grid()->view();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_4);  // opens the cell's editor with the 4
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(editor && editor != view);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the grid takes the value once the editor has seen the Enter
    QCOMPARE(returned(0), 4.0);
    QCOMPARE(view->currentIndex().row(), 1);
    QCOMPARE(QApplication::focusWidget(), view);  // Enter stayed in the grid
    QTest::keyClick(view, Qt::Key_7);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(log.texts(), QStringList({"退回数量不能大于当前数量！"}));
    QCOMPARE(returned(1), 0.0);
    QCOMPARE(returned(0), 4.0);
    // The refused cell stays current, its text selected, ready for the quantity typed again.
    QCOMPARE(view->currentIndex(), model()->index(1, ReturnedColumn));
    auto *again = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(again && view->isAncestorOf(again));
    QCOMPARE(again->text(), QString("0"));
    QCOMPARE(again->selectedText(), QString("0"));
    QTest::keyClick(again, Qt::Key_2);
    QTest::keyClick(again, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(returned(1), 2.0);
    QCOMPARE(log.texts().size(), 1);
    QTest::keyClick(view, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), child<QPushButton>("BitBtn1"));  // and Enter there saves
}

// Below zero (or no number) the quantity typed before stays, and the cell again waits for a new one.
void TestStockWindowsReturn::refusedCellStaysCurrent_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("kept");
    QTest::newRow("below zero") << "-1" << "退回数量不能小于0！" << "1";
    QTest::newRow("above current") << "9" << "退回数量不能大于当前数量！" << "0";
}

void TestStockWindowsReturn::refusedCellStaysCurrent()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, kept);
    MessageLog log;
    log.expect(message);
    open();
    enterNumber(StockOutNumber);
    QVERIFY(model()->setData(model()->index(0, ReturnedColumn), 1.0, Qt::EditRole));
    QTableView *view = m_window->grid()->view();
    view->setCurrentIndex(model()->index(0, ReturnedColumn));
    view->setFocus();
    QTest::keyClicks(view, typed.left(1));  // opens the cell's editor
    QTest::keyClicks(QApplication::focusWidget(), typed.mid(1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(log.texts(), QStringList({message}));
    QCOMPARE(view->currentIndex(), model()->index(0, ReturnedColumn));
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor && view->isAncestorOf(editor));
    QCOMPARE(editor->selectedText(), kept);
}

void TestStockWindowsReturn::saveWithoutDocument_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("no number") << "  " << "请输入出库单编号！";
    QTest::newRow("number not loaded") << StockOutNumber << "无数据可保存！";
}

void TestStockWindowsReturn::saveWithoutDocument()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    MessageLog log;
    log.expect(message);
    open();
    child<QComboBox>("ComboBox3")->setFocus();
    child<QLineEdit>("Edit1")->setText(typed);  // set, not typed: the field is never left
    const QStringList before = contents(m_home->db());
    QTest::mouseClick(child<QPushButton>("BitBtn1"), Qt::LeftButton);
    QCOMPARE(log.texts(), QStringList({message}));
    QVERIFY(m_window && m_window->isVisible());
    QCOMPARE(contents(m_home->db()), before);
    QCOMPARE(m_printer.calls, 0);
}

void TestStockWindowsReturn::saveWritesPrintsTheVoucherAndCloses()
{
    MessageLog log;
    log.expect("保存成功。");
    open();
    enterNumber(StockOutNumber);
    typeText(child<QComboBox>("ComboBox3")->lineEdit(), " 多领 ");
    child<QDateEdit>("DateTimePicker2")->setDate(Day.addDays(1));
    typeText(child<QLineEdit>("Edit7"), "退回备注");
    QVERIFY(model()->setData(model()->index(0, ReturnedColumn), 4.0, Qt::EditRole));
    QTest::mouseClick(child<QPushButton>("BitBtn1"), Qt::LeftButton);

    QCOMPARE(log.texts(), QStringList({"保存成功。"}));
    deleteClosed();
    QVERIFY(!m_window);  // closed and freed after printing
    QCOMPARE(m_printer.calls, 1);
    QCOMPARE(m_printer.report, QString("物料退回单"));
    const QVariantMap expected = {{"退回日期", "2024-03-16"}, {"出库单编号", StockOutNumber}, {"退回原因", " 多领 "},
                                  {"备注", "备注"},           {"流水号", "O20240316000"},     {"单位名称", "样例单位"}};
    QCOMPARE(m_printer.variables, expected);
    QCOMPARE(m_printer.rows.rowCount(), 2);
    QCOMPARE(m_printer.rows.value(0, "thsl").toDouble(), 4.0);
    QCOMPARE(m_printer.rows.value(0, "sl").toDouble(), 8.0);  // the line as it stood before this return

    Database &db = m_home->db();
    QSqlQuery h = db.exec("select ckbh, thsj, thyy, bz from ckthzb where thdbh = 'O20240316000'");
    QVERIFY(h.next());
    QCOMPARE(QStringList({h.value(0).toString(), h.value(1).toDate().toString(Qt::ISODate), h.value(2).toString(), h.value(3).toString()}),
             QStringList({StockOutNumber, "2024-03-16", "多领", "退回备注"}));
    QCOMPARE(db.scalar("select sl from bgypckmx where ckbh = :c and bgypbh = 'A'", {{"c", StockOutNumber}}).toDouble(), 4.0);
    QCOMPARE(stockOf(db, "A"), 20.0 - 10 + 2 + 4);
    QCOMPARE(ledgerMismatch(db), QString());
}

// The document deleted at another workstation after it was shown: the message comes while the
// focus is where the storekeeper was, then the number field takes it for another number.
void TestStockWindowsReturn::refusedSaveTellsFirstThenMovesTheFocus()
{
    MessageLog log;
    open();
    enterNumber(StockOutNumber);
    QVERIFY(model()->setData(model()->index(0, ReturnedColumn), 1.0, Qt::EditRole));
    for (const char *table : {"bgypckmx", "bgypckzb"})
        m_home->db().exec(QString("delete from %1 where ckbh = :c").arg(table), {{"c", StockOutNumber}});
    const QStringList before = contents(m_home->db());
    QStringList focusAtMessage;
    Messages::setResponder([&](const Messages::Box &box) {
        log.boxes << box;
        QWidget *f = QApplication::focusWidget();
        focusAtMessage << (f ? f->objectName() : QString());
        return QMessageBox::Ok;
    });
    auto *save = child<QPushButton>("BitBtn1");
    save->setFocus();
    save->click();
    QCOMPARE(log.texts(), QStringList({ReturnSave::notFoundMessage()}));
    QCOMPARE(focusAtMessage, QStringList({"BitBtn1"}));
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>("Edit1"));
    QVERIFY(m_window && m_window->isVisible());
    QVERIFY(save->isEnabled());
    QCOMPARE(contents(m_home->db()), before);
    QCOMPARE(m_printer.calls, 0);
}

// What the program fills in and the storekeeper only reads is tinted as in the stock-in and
// stock-out windows, the stock-out date too.
void TestStockWindowsReturn::readOnlyFieldsLookAsInTheOtherDocumentWindows()
{
    open();
    enterNumber(StockOutNumber);
    StockOutWindow stockOut(m_home->db());
    stockOut.show();
    const QColor readOnly = background(stockOut.findChild<QWidget *>("Edit4"));  // the item's name
    QVERIFY(readOnly != background(stockOut.findChild<QWidget *>("Edit7")));  // the quantity typed
    for (const char *name : {"DateTimePicker1", "Edit3", "Edit4", "Edit5", "Edit6", "Edit2"})
        QCOMPARE(background(child<QWidget>(name)).name(), readOnly.name());
}

// 保存 clicked while the cell's editor is still open: the value typed is the one saved.
void TestStockWindowsReturn::quantityStillBeingTypedCountsOnSave()
{
    MessageLog log;
    log.expect("保存成功。");
    open();
    enterNumber(StockOutNumber);
    QTableView *view = m_window->grid()->view();
    view->setCurrentIndex(model()->index(1, ReturnedColumn));
    view->setFocus();
    QTest::keyClick(view, Qt::Key_2);
    QVERIFY(QApplication::focusWidget() != view);
    QTest::mouseClick(child<QPushButton>("BitBtn1"), Qt::LeftButton);
    QCOMPARE(log.texts(), QStringList({"保存成功。"}));
    QCOMPARE(m_printer.rows.value(1, "thsl").toDouble(), 2.0);
    QCOMPARE(stockOf(m_home->db(), "B"), 19.0);
}

// A real box runs its own event loop. Shown inside the cell's commit, that loop deleted the editor
// the view was still using, and the program crashed when the box closed.
void TestStockWindowsReturn::refusalBoxRunsNoEventsInsideTheEdit()
{
    MessageLog log;
    log.expect("退回数量不能大于当前数量！");
    log.whileShown = [](const Messages::Box &) { QTest::qWait(50); };  // as a modal box does
    open();
    enterNumber(StockOutNumber);
    QTableView *view = m_window->grid()->view();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_9);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_9);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(log.texts(), QStringList({"退回数量不能大于当前数量！"}));
    QTest::qWait(50);
    QCOMPARE(returned(0), 0.0);
}

// A quantity refused as 保存 takes it is shown first; nothing is saved behind the message.
void TestStockWindowsReturn::refusedQuantityStopsTheSave()
{
    MessageLog log;
    log.expect(QRegularExpression("退回数量不能大于当前数量！$"));
    open();
    enterNumber(StockOutNumber);
    const QStringList before = contents(m_home->db());
    QTableView *view = m_window->grid()->view();
    view->setCurrentIndex(model()->index(1, ReturnedColumn));
    view->setFocus();
    QTest::keyClick(view, Qt::Key_9);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_9);
    child<QPushButton>("BitBtn1")->click();  // reached without leaving the cell (a click moves the focus first)
    QTRY_COMPARE(log.texts().size(), 1);
    QVERIFY(log.texts().first().endsWith("退回数量不能大于当前数量！"));
    QVERIFY(m_window);
    QCOMPARE(contents(m_home->db()), before);
}

void TestStockWindowsReturn::rowsCannotBeAdded()
{
    MessageLog log;
    open();
    enterNumber(StockOutNumber);
    QTableView *view = m_window->grid()->view();
    view->setFocus();
    m_window->grid()->setCurrentRow(1);
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Insert, Qt::Key_PageDown})
        QTest::keyClick(view, key);
    QCOMPARE(model()->rowCount(), 2);
    QCOMPARE(m_window->grid()->currentRow(), 1);
    QCOMPARE(log.texts(), QStringList());
}

void TestStockWindowsReturn::escapeClosesAndHelpShowsTheDocument()
{
    MessageLog log;
    open();
    QTest::mouseClick(child<QPushButton>("BitBtn15"), Qt::LeftButton);
    QCOMPARE(m_help.shown, QStringList({"物料出库退回登记"}));
    enterNumber(StockOutNumber);
    QVERIFY(model()->setData(model()->index(0, ReturnedColumn), 1.0, Qt::EditRole));
    const QStringList before = contents(m_home->db());
    QTest::keyClick(child<QComboBox>("ComboBox3"), Qt::Key_Escape);
    deleteClosed();
    QVERIFY(!m_window);  // unsaved quantities are dropped without a question
    QCOMPARE(log.texts(), QStringList());
    QCOMPARE(contents(m_home->db()), before);
}

// The number typed in small letters loads the document and the field shows it as stored; leaving
// the field again keeps the quantities typed, and the return is saved against that document.
void TestStockWindowsReturn::numberInSmallLetters()
{
    MessageLog log;
    open();
    enterNumber(StockOutNumber.toLower());
    QCOMPARE(log.texts(), QStringList());
    log.expect("保存成功。");
    QCOMPARE(child<QLineEdit>("Edit1")->text(), StockOutNumber);
    QCOMPARE(model()->rowCount(), 2);
    QVERIFY(model()->setData(model()->index(0, ReturnedColumn), 3.0, Qt::EditRole));
    child<QLineEdit>("Edit1")->setFocus();
    QTest::keyClick(child<QLineEdit>("Edit1"), Qt::Key_Return);
    QCOMPARE(returned(0), 3.0);
    child<QDateEdit>("DateTimePicker2")->setDate(Day);
    m_window->save();
    QCOMPARE(log.texts(), QStringList({"保存成功。"}));
    QCOMPARE(m_home->db().scalar("select ckbh from ckthzb where thdbh = 'O20240315001'").toString(), StockOutNumber);
    QCOMPARE(stockOf(m_home->db(), "A"), 20.0 - 10 + 2 + 3);
}

void TestStockWindowsReturn::failedSaveWhoseOutcomeIsUnknownCannotBeRepeated_data()
{
    QTest::addColumn<bool>("mayBeStored");
    QTest::newRow("commit cut off: may be stored") << true;
    QTest::newRow("rolled back: may be saved again") << false;
}

// The shared end of 保存 in every document window: when the connection broke at the commit the
// document may be stored, so 保存 is spent (a second press could store it twice), nothing is
// printed and the window stays open with what was entered.
void TestStockWindowsReturn::failedSaveWhoseOutcomeIsUnknownCannotBeRepeated()
{
    QFETCH(bool, mayBeStored);
    QWidget window;
    auto *save = new QPushButton(QStringLiteral("保存"), &window);
    window.show();
    MessageLog log;
    log.expect(QRegularExpression("^保存失败。"));
    SaveResult result = SaveResult::failed(QStringLiteral("server closed the connection unexpectedly"));
    result.mayBeStored = mayBeStored;
    SaveFlow flow;
    bool printed = false;
    flow.finish(&window, save, result, [&](const QString &) { printed = true; });
    QCOMPARE(log.boxes.size(), 1);
    QCOMPARE(save->isEnabled(), !mayBeStored);
    QCOMPARE(flow.saved(), mayBeStored);
    QVERIFY(!printed);
    QVERIFY(window.isVisible());
    // Another document begun in the window (新建, another stock-out) may be saved again.
    flow.startAfresh(save);
    QVERIFY(save->isEnabled());
    QVERIFY(!flow.saved());
}

QTEST_MAIN(TestStockWindowsReturn)
#include "test_stockwindows_return.moc"
