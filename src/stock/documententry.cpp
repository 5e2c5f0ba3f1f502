/*
 * Builds the entry window shared by the stock documents: a header box, a line grid with count and
 * sum footers, a command column and an entry row where an item is looked up, given a quantity and
 * price, and put into the list with 确定. The lines live in m_lines in entry order, while the grid
 * can show its own sorted copy, so every grid action maps back through the item code. Leaving the
 * code field starts lookUpItem once per new text, guarded by m_hasLookedUp. The lookup either
 * loads an existing line, fills in a found item, or clears the fields and opens the picker, and
 * subclasses react through the virtual hooks. Saving turns m_lines into DocumentLine values, hands
 * them to the subclass's saveDocument and prints the voucher through the save flow.
 */
#include "documententry.h"
#include "core/codematch.h"
#include "core/decimals.h"
#include "widgets/commandhost.h"
#include "widgets/datagrid.h"
#include "widgets/enternavigation.h"
#include "widgets/guarded.h"
#include "widgets/messages.h"
#include "widgets/numericentryfilter.h"
#include "widgets/printservice.h"
#include "widgets/buttons.h"
#include <QCloseEvent>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Column order of the line list; acceptEntry appends its values in exactly this order, and the
// grid's columns refer to the same field names.
const QStringList LineColumns = {"bgypbh", "bgypmc", "bgypgg", "jldwmc", "sl", "dj", "je"};

// Returns a parentless field; it gets its parent when the layout it is added to is installed on
// the window.
QLineEdit *entryField(const char *name, const QString &text = {})
{
    auto *e = new QLineEdit(text);
    e->setObjectName(name);
    return e;
}

using Buttons::button;

// The stretch shares the row's width between fields; in the item row the name field gets 3 parts
// against 2 for code and spec and 1 for unit.
QWidget *labelled(QHBoxLayout *row, const QString &label, QWidget *field, int stretch = 1)
{
    row->addWidget(new QLabel(label));
    row->addWidget(field, stretch);
    return field;
}
}

DocumentEntryWindow::DocumentEntryWindow(Database &db, const Setup &setup, QWidget *parent)
    : QWidget(parent), m_db(db), m_lookup(db), m_setup(setup), m_lines(LineColumns)
{
    setObjectName(setup.objectName);
    setWindowTitle(setup.caption);
    setProperty("systemMenuOnly", true);

    m_dateEdit = DocumentParts::dateField("DateTimePicker1");
    auto *headerBox = new QGroupBox;
    m_headerLayout = new QGridLayout(headerBox);

    m_grid = new DataGrid;
    m_grid->setObjectName("DBGridEh1");
    // A null cell shows blank instead of 0.
    const auto number = [](const QVariant &v) { return v.isNull() ? QString() : numberText(v.toDouble()); };
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    m_grid->setColumns({{QStringLiteral("编号"), "bgypbh", {}, {}, 100},
                        {QStringLiteral("名称"), "bgypmc", {}, {}, 170},
                        {QStringLiteral("规格"), "bgypgg", {}, {}, 100},
                        {QStringLiteral("单位"), "jldwmc", {}, {}, 50},
                        {QStringLiteral("数量"), "sl", number, right, 80, 2},
                        {QStringLiteral("单价"), "dj", number, right, 80, 4},
                        {QStringLiteral("金额"), "je", number, right, 100, 6}});
    // The footer shows a caption under the code, the number of lines under the name, and the sums
    // of quantity and amount.
    m_grid->setFooter("bgypbh", DataGrid::Footer::Text, QStringLiteral("合计："));
    m_grid->setFooter("bgypmc", DataGrid::Footer::Count);
    m_grid->setFooter("sl", DataGrid::Footer::Sum);
    m_grid->setFooter("je", DataGrid::Footer::Sum);
    m_grid->setFooterBackground(Qt::yellow);
    m_grid->setRows(m_lines);
    auto *linesBox = new QGroupBox(setup.linesTitle);
    (new QVBoxLayout(linesBox))->addWidget(m_grid);
    auto *commandBox = new QGroupBox(QStringLiteral("命令"));
    m_commands = new QVBoxLayout(commandBox);
    m_commands->setAlignment(Qt::AlignTop);
    auto *middle = new QHBoxLayout;
    middle->addWidget(linesBox, 1);
    middle->addWidget(commandBox);

    m_codeEdit = entryField("Edit3");
    m_codeEdit->setToolTip(QStringLiteral("输入编号、条形码、助记码，都可以快速查找商品。"));
    auto *pick = button("BitBtn9", QStringLiteral("..."));
    pick->setFocusPolicy(Qt::NoFocus);  // Enter in the code field goes straight on to the quantity
    pick->setFixedWidth(32);
    using DocumentParts::readOnlyField;
    m_nameEdit = readOnlyField("Edit4");
    m_specEdit = readOnlyField("Edit5");
    m_unitEdit = readOnlyField("Edit6");
    // Quantity and price start at "0", and amount is read-only; updateAmount and the lookups set
    // it.
    m_quantityEdit = entryField("Edit7", "0");
    m_priceEdit = entryField(setup.priceName, "0");
    m_amountEdit = readOnlyField(setup.amountName);
    m_amountEdit->setText("0");
    NumericEntryFilter::apply(m_quantityEdit, 2);
    NumericEntryFilter::apply(m_priceEdit, 4);
    // Installed after the numeric filter, so emptying either field by deleting its text puts "0"
    // back.
    zeroWhenEmptied(m_quantityEdit);
    zeroWhenEmptied(m_priceEdit);
    m_acceptButton = button("BitBtn4", QStringLiteral("确定"));

    auto *itemRow = new QHBoxLayout;
    labelled(itemRow, QStringLiteral("编号："), m_codeEdit, 2);
    itemRow->addWidget(pick);
    labelled(itemRow, QStringLiteral("名称："), m_nameEdit, 3);
    labelled(itemRow, QStringLiteral("规格："), m_specEdit, 2);
    labelled(itemRow, QStringLiteral("单位："), m_unitEdit, 1);
    auto *amountRow = new QHBoxLayout;
    m_entryExtras = new QHBoxLayout;
    amountRow->addLayout(m_entryExtras, 2);
    labelled(amountRow, QStringLiteral("数量："), m_quantityEdit);
    labelled(amountRow, QStringLiteral("单价："), m_priceEdit);
    labelled(amountRow, QStringLiteral("金额："), m_amountEdit);
    amountRow->addWidget(m_acceptButton);
    auto *entryBox = new QGroupBox;
    auto *entryLayout = new QVBoxLayout(entryBox);
    entryLayout->addLayout(itemRow);
    entryLayout->addLayout(amountRow);

    m_saveButton = button("BitBtn1", QStringLiteral("保存"));
    m_newButton = button("BitBtn2", QStringLiteral("新建"));
    m_quitButton = button("BitBtn3", QStringLiteral("退出"));
    m_helpButton = button("BitBtn15", QStringLiteral("帮助"));
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_helpButton);
    bottom->addStretch();
    for (QPushButton *b : {m_saveButton, m_newButton, m_quitButton})
        bottom->addWidget(b);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(headerBox);
    layout->addLayout(middle, 1);
    layout->addWidget(entryBox);
    layout->addLayout(bottom);

    // These two are added first, so m_commandButtons[0] is delete and [1] is modify; buttons a
    // subclass adds come after them, in the column and in the focus chain.
    addCommandButton("BitBtn5", QStringLiteral("删除"));
    addCommandButton("BitBtn6", QStringLiteral("修改"));
    connectGuarded(m_commandButtons[0], &QPushButton::clicked, this, [this] { deleteLine(); });
    connectGuarded(m_commandButtons[1], &QPushButton::clicked, this, [this] { modifyLine(); });
    connectGuarded(pick, &QPushButton::clicked, this, [this] { openPicker(); });
    connectGuarded(m_acceptButton, &QPushButton::clicked, this, [this] { acceptEntry(); });
    connectGuarded(m_saveButton, &QPushButton::clicked, this, [this] { save(); });
    connectGuarded(m_newButton, &QPushButton::clicked, this, [this] { newDocument(); });
    connect(m_quitButton, &QPushButton::clicked, this, &QWidget::close);
    connectGuarded(m_helpButton, &QPushButton::clicked, this, [this] {
        if (HelpService *help = HelpService::instance())
            help->showHelp(windowTitle());
    });
    // Only windows whose setup asks for it load a line on a double-click or activation in the
    // grid.
    if (setup.doubleClickModifies)
        connectGuarded(m_grid, &DataGrid::rowActivated, this, [this] { modifyLine(); });
    // Escape closes the window wherever the focus is inside it, not only when the window itself
    // has focus.
    auto *escape = new QShortcut(Qt::Key_Escape, this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    // A new text in the code field needs a new lookup; leaving it unchanged keeps what was filled in.
    connect(m_codeEdit, &QLineEdit::textChanged, this, [this] { m_hasLookedUp = false; });
    // Their focus-out events are caught in eventFilter: leaving the code field looks the item up,
    // leaving quantity or price recomputes the amount.
    for (QLineEdit *e : {m_codeEdit, m_quantityEdit, m_priceEdit})
        e->installEventFilter(this);
    EnterNavigation::install(this);
}

QWidget *DocumentEntryWindow::quantityField()
{
    return m_quantityEdit;
}

void DocumentEntryWindow::addHeaderFields(const QList<std::pair<QString, QWidget *>> &fields)
{
    // The date always comes first, before the window's own pairs, laid out two pairs to a line.
    DocumentParts::addPairs(m_headerLayout, QList<std::pair<QString, QWidget *>>{{m_setup.dateLabel, m_dateEdit}} + fields, 2);
}

QPushButton *DocumentEntryWindow::addCommandButton(const char *name, const QString &text)
{
    QPushButton *b = button(name, text);
    m_commands->addWidget(b);
    m_commandButtons.append(b);
    return b;
}

QPushButton *DocumentEntryWindow::addShortcutButton(const char *name)
{
    auto *b = button(name, QStringLiteral("增加"));
    b->setToolTip(QStringLiteral("增加"));
    b->setFlat(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

void DocumentEntryWindow::setHeaderFocusOrder(const QList<QWidget *> &header)
{
    // The chain runs header, entry fields, command buttons in the order they were added, bottom
    // buttons and finally the grid; each neighbouring pair is linked, so n widgets get n−1 links.
    QList<QWidget *> order = header;
    order << m_codeEdit << m_quantityEdit << m_priceEdit << m_acceptButton;
    for (QPushButton *b : m_commandButtons)
        order << b;
    order << m_saveButton << m_newButton << m_quitButton << m_helpButton << m_grid->view();
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void DocumentEntryWindow::zeroWhenEmptied(QLineEdit *edit)
{
    // An emptied quantity or price reads 0; selected, so the next digit replaces it.
    connect(edit, &QLineEdit::textChanged, edit, [edit](const QString &text) {
        if (text.isEmpty()) {
            edit->setText("0");
            edit->selectAll();
        }
    });
}

QString DocumentEntryWindow::numberText(double value)
{
    return Decimals::general(value);
}

void DocumentEntryWindow::setPrice(const QString &text)
{
    m_priceEdit->setText(text);
}

void DocumentEntryWindow::setPrice(double price)
{
    // The price passes through StockArithmetic::price before it is shown, the same way acceptEntry
    // treats a typed price.
    m_priceEdit->setText(numberText(StockArithmetic::price(price)));
}

bool DocumentEntryWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Only focus loss matters. The code field is looked up only if its text changed since the last
    // lookup, while quantity and price recompute the amount every time. The event still goes on to
    // QWidget::eventFilter, so the fields themselves also get it.
    if (event->type() == QEvent::FocusOut) {
        if (watched == m_codeEdit && !m_hasLookedUp)
            guarded(this, [this] { lookUpItem(); });
        else if (watched == m_quantityEdit || watched == m_priceEdit)
            updateAmount();
    }
    return QWidget::eventFilter(watched, event);
}

int DocumentEntryWindow::lineOf(const QString &code) const
{
    // Exact, case-sensitive match against the item codes in entry order; the first hit is
    // returned, or -1 when there is none. Differences in letter case are resolved in lookUpItem.
    const int column = m_lines.columnIndex("bgypbh");
    for (int r = 0; r < m_lines.rowCount(); ++r)
        if (m_lines.at(r, column).toString() == code)
            return r;
    return -1;
}

void DocumentEntryWindow::clearItem()
{
    m_nameEdit->clear();
    m_specEdit->clear();
    m_unitEdit->clear();
}

void DocumentEntryWindow::updateAmount()
{
    const double amount = StockArithmetic::amount(m_quantityEdit->text().toDouble(), m_priceEdit->text().toDouble());
    m_amountEdit->setText(numberText(amount));
}

int DocumentEntryWindow::currentLine() const
{
    // The grid may show the lines in another order (a title click sorts it): go by the item.
    return m_grid->currentRow() < 0 ? -1 : lineOf(m_grid->currentValue("bgypbh").toString());
}

void DocumentEntryWindow::makeLineCurrent(int line)
{
    // Out of range, including -1, leaves the grid's current row as it is; showLines(-1) relies on
    // this.
    if (line < 0 || line >= m_lines.rowCount())
        return;
    const QString code = m_lines.text(line, "bgypbh");
    const RowSet &shown = m_grid->rows();
    // The grid's rows may be sorted differently, so the line is found there by its item code.
    for (int r = 0; r < shown.rowCount(); ++r)
        if (shown.text(r, "bgypbh") == code) {
            m_grid->setCurrentRow(r);
            return;
        }
}

void DocumentEntryWindow::showLines(int current)
{
    m_grid->setRows(m_lines);
    makeLineCurrent(current);
}

void DocumentEntryWindow::lookUpItem()
{
    const QString text = m_codeEdit->text().trimmed();
    // Marked first: the picker or a box taking the focus must not start the same lookup again.
    m_hasLookedUp = true;
    // An empty code clears the item fields, puts the quantity back to 0 and lets the subclass
    // reset its own fields.
    if (text.isEmpty()) {
        clearItem();
        m_quantityEdit->setText("0");
        codeEmptied();
        return;
    }
    // The list is searched first, so a code already entered edits its line instead of adding a
    // second one.
    int row = lineOf(text);
    std::optional<FoundItem> item;
    if (row < 0) {
        item = m_lookup.find(text);
        // A code typed in another letter case edits the line of the code it found.
        if (item && CodeMatch::same(item->code, text) && (row = lineOf(item->code)) >= 0) {
            // setText fires textChanged, which clears m_hasLookedUp; it is set again at once so
            // the next focus loss does not repeat the lookup.
            m_codeEdit->setText(item->code);
            m_hasLookedUp = true;
        }
    }
    // A listed item shows its stored quantity, price and amount, so 确定 then overwrites that line.
    if (row >= 0) {
        makeLineCurrent(row);
        m_nameEdit->setText(m_lines.text(row, "bgypmc"));
        m_specEdit->setText(m_lines.text(row, "bgypgg"));
        m_unitEdit->setText(m_lines.text(row, "jldwmc"));
        m_quantityEdit->setText(numberText(m_lines.value(row, "sl").toDouble()));
        m_priceEdit->setText(numberText(m_lines.value(row, "dj").toDouble()));
        m_amountEdit->setText(numberText(m_lines.value(row, "je").toDouble()));
        lineLoaded(m_lines.text(row, "bgypbh"));
        return;
    }
    // Unknown code: the fields are zeroed, the focus stays in the code field and the picker opens
    // so an item can be chosen.
    if (!item) {
        clearItem();
        for (QLineEdit *e : {m_quantityEdit, m_priceEdit, m_amountEdit})
            e->setText("0");
        itemNotFound();
        m_codeEdit->setFocus();
        openPicker();
        return;
    }
    if (item->code != m_codeEdit->text()) {  // found by bar code or mnemonic: show the real code
        m_codeEdit->setText(item->code);
        // Same reason as above: the setText just reset the flag.
        m_hasLookedUp = true;
    }
    m_nameEdit->setText(item->name);
    m_specEdit->setText(item->spec);
    m_unitEdit->setText(item->unit);
    itemFound(*item);
}

void DocumentEntryWindow::acceptEntry()
{
    const QString code = m_codeEdit->text().trimmed();
    // The name is filled only by a successful lookup, so a typed but unresolved code sends the
    // focus back instead of adding a line.
    if (code.isEmpty() || m_nameEdit->text().trimmed().isEmpty()) {
        m_codeEdit->setFocus();
        return;
    }
    bool ok = false;
    const double quantity = m_quantityEdit->text().toDouble(&ok);
    if (!ok) {
        Messages::info(this, QStringLiteral("数量输入错误！"));
        m_quantityEdit->setFocus();
        return;
    }
    // The subclass check runs before the zero test, so it also sees a quantity of 0; returning
    // false leaves every field as it is.
    if (!confirmQuantity(quantity))
        return;
    if (quantity == 0) {
        Messages::info(this, QStringLiteral("数量不能为0！"));
        m_quantityEdit->setFocus();
        return;
    }
    // The amount is computed from the normalised price, so the stored amount matches the stored
    // price.
    const double price = StockArithmetic::price(m_priceEdit->text().toDouble());
    const double amount = StockArithmetic::amount(quantity, price);
    // An existing line is replaced, not added to: a line with quantity 5 re-entered with 3 ends up
    // with 3.
    int row = lineOf(code);
    if (row < 0) {
        m_lines.append({code, m_nameEdit->text().trimmed(), m_specEdit->text().trimmed(), m_unitEdit->text().trimmed(),
                        StockArithmetic::quantity(quantity), price, amount});
        row = m_lines.rowCount() - 1;
    } else {
        m_lines.setValue(row, "sl", StockArithmetic::quantity(quantity));
        m_lines.setValue(row, "dj", price);
        m_lines.setValue(row, "je", amount);
    }
    // The changed or new line becomes the grid's current row, wherever the grid's sort has put it.
    showLines(row);
    m_codeEdit->clear();
    clearItem();
    for (QLineEdit *e : {m_quantityEdit, m_priceEdit, m_amountEdit})
        e->setText("0");
    entryAccepted();
    m_codeEdit->setFocus();
}

void DocumentEntryWindow::deleteLine()
{
    const int shownRow = m_grid->currentRow();
    const int row = currentLine();
    if (row < 0)
        return;
    // The list is rebuilt without the current line, which keeps the entry order of the other
    // lines.
    RowSet kept(LineColumns);
    for (int r = 0; r < m_lines.rowCount(); ++r)
        if (r != row)
            kept.append(m_lines.row(r));
    m_lines = kept;
    showLines(-1);
    // With 5 shown rows, deleting row 4 selects min(4, 3) = 3; deleting the only line leaves
    // min(0, −1) = −1, so no row is current.
    m_grid->setCurrentRow(std::min(shownRow, m_lines.rowCount() - 1));  // the line below moves up
}

void DocumentEntryWindow::modifyLine()
{
    const int row = currentLine();
    if (row < 0)
        return;
    m_codeEdit->setText(m_lines.text(row, "bgypbh"));
    m_hasLookedUp = false;  // the same code loads the line again
    // Through the code field to the quantity: leaving the code field loads the line.
    m_codeEdit->setFocus();
    m_quantityEdit->setFocus();
    if (!m_quantityEdit->hasFocus())  // a hidden window moves no focus: load the line all the same
        lookUpItem();
}

void DocumentEntryWindow::newDocument()
{
    // Only the lines are emptied; the date and the subclass's header fields keep their values for
    // the next document.
    m_lines = RowSet(LineColumns);
    showLines(-1);
    m_saveFlow.startAfresh(m_saveButton);
    m_codeEdit->clear();
    m_codeEdit->setFocus();
}

void DocumentEntryWindow::openPicker()
{
    if (ItemPickerService *picker = ItemPickerService::instance())
        picker->openPicker(m_setup.pickerCode, this, m_setup.pickerHidesZeroStock);
}

void DocumentEntryWindow::save()
{
    // Once the save flow reports the document saved, further clicks do nothing.
    if (m_saveFlow.saved())
        return;
    QList<DocumentLine> lines;
    // Only code, quantity and price are handed to the saver; the list's name, spec, unit and
    // amount are not passed on.
    for (int r = 0; r < m_lines.rowCount(); ++r)
        lines.append({m_lines.text(r, "bgypbh"), m_lines.value(r, "sl").toDouble(), m_lines.value(r, "dj").toDouble()});
    // After a successful save the callback gets the new document number and prints the voucher
    // from the in-memory lines.
    m_saveFlow.finish(this, m_saveButton, saveDocument(lines), [this](const QString &number) {
        if (PrintService *printing = PrintService::instance())
            printing->print(this, voucherName(), m_lines, voucherVariables(number));
    });
}

void DocumentEntryWindow::runInstead(const QString &command)
{
    CommandHost::runInstead(this, command);
}

void DocumentEntryWindow::closeEvent(QCloseEvent *event)
{
    // The picker opened under this window's caller code is closed with it.
    if (ItemPickerService *picker = ItemPickerService::instance())
        picker->closePicker(m_setup.pickerCode);
    QWidget::closeEvent(event);
}
