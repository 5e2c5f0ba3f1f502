/*
 * The window where stock-takes are chosen, created, counted, compared and posted. Everything
 * centres on the stock-take picked in the combo box, whose header is cached in m_header. Changing
 * the selection runs showCurrent, which re-reads the header and rebuilds the sheet and uncounted
 * columns according to blind mode, then updateState enables the controls and fills the info line.
 * Counts come from scanning a code and then typing a quantity (findItem, then storeCount), or from
 * a spreadsheet import; both first ask StockTake to store without overwriting and let the user
 * choose replace or add when the item was already counted. After writes that may have raced
 * another workstation, the window reloads the list or the sheet instead of trusting its cached
 * rows.
 */
#include "stocktakewindow.h"
#include "itemlookup.h"
#include "newstocktakedialog.h"
#include "core/database.h"
#include "core/decimals.h"
#include "core/session.h"
#include "reference/materialitems.h"
#include "widgets/buttons.h"
#include "widgets/commandhost.h"
#include "widgets/datagrid.h"
#include "widgets/dateedit.h"
#include "widgets/enternavigation.h"
#include "widgets/filedialogs.h"
#include "widgets/guarded.h"
#include "widgets/messages.h"
#include "widgets/printservice.h"
#include "widgets/spreadsheetpreview.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QAction>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
using Buttons::button;

// Null or invalid values give empty text, so an item not yet counted shows a blank cell rather
// than 0; any other value is formatted through Decimals::general.
QString quantityText(const QVariant &v)
{
    return v.isNull() || !v.isValid() ? QString() : Decimals::general(v.toDouble());
}

// Builds a right-aligned numeric column that displays through quantityText, with decimals set to 6
// on the column definition.
GridColumnDef number(const QString &title, const QString &field)
{
    GridColumnDef c{title, field, quantityText, Qt::AlignRight | Qt::AlignVCenter};
    c.decimals = 6;
    return c;
}

// The four leading item columns shared by the sheet, uncounted, differences and adjustments grids;
// callers append their own quantity columns after them.
QList<GridColumnDef> itemColumns()
{
    // 名称 and 规格 get a width of their own: one long name would push the columns that
    // explain a row off the window.
    GridColumnDef name{QStringLiteral("名称"), "bgypmc"}, spec{QStringLiteral("规格"), "bgypgg"};
    name.width = 170;
    spec.width = 100;
    return {{QStringLiteral("编号"), "bgypbh"}, name, spec, {QStringLiteral("单位"), "jldwmc"}};
}

// A count as typed: digits with at most two decimals (no sign, no exponent).
bool typedQuantity(const QString &text, double &quantity)
{
    static const QRegularExpression form(QStringLiteral("^\\d{1,12}(\\.\\d{0,2})?$"));
    if (!form.match(text).hasMatch())
        return false;
    quantity = text.toDouble();
    return StockTake::validQuantity(quantity);
}

QString itemList(const QStringList &items)
{
    // Names at most ten codes, joined with 、. With 12 selected items the first ten are listed and
    // " 等" is appended; with 10 or fewer, nothing is appended.
    constexpr int Named = 10;
    QString list = items.mid(0, Named).join(QStringLiteral("、"));
    if (items.size() > Named)
        list += QStringLiteral(" 等");
    return list;
}

// Used as the background in RowColours for rows whose "yd" field is "1", in both the differences
// and the uncounted grids.
const QColor MovedColour(255, 236, 179);  // rows whose stock moved since their snapshot
}

// Builds the three pages before connecting signals, then fills the stock-take list. reloadList
// must run after every page exists, because showCurrent touches every grid, edit and checkbox.
StockTakeWindow::StockTakeWindow(Database &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    setObjectName("Frmkcpd");
    setWindowTitle(QStringLiteral("库存盘点"));

    m_takes = new QComboBox;
    m_takes->setObjectName("pdd");
    m_takes->setMinimumContentsLength(36);
    auto *takesLabel = new QLabel(QStringLiteral("盘点单："));
    takesLabel->setBuddy(m_takes);
    m_newButton = button("xjpd", QStringLiteral("新建盘点"));
    m_deleteButton = button("scpd", QStringLiteral("删除盘点"));
    auto *top = new QHBoxLayout;
    top->addWidget(takesLabel);
    top->addWidget(m_takes, 1);
    top->addWidget(m_newButton);
    top->addWidget(m_deleteButton);
    m_info = new QLabel;
    m_info->setObjectName("pdxx");

    m_tabs = new QTabWidget;
    m_tabs->setObjectName("PageControl1");
    m_tabs->addTab(buildSheetPage(), QStringLiteral("盘点表"));
    m_tabs->addTab(buildDifferencesPage(), QStringLiteral("盘点差异"));
    m_tabs->addTab(buildAdjustmentsPage(), QStringLiteral("盘点调整查询"));

    QPushButton *help = button("BitBtn15", QStringLiteral("帮助"));
    QPushButton *quit = button("BitBtn4", QStringLiteral("退出"));
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(help);
    bottom->addStretch();
    bottom->addWidget(quit);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_info);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(bottom);

    // A selection change made by the user goes through showCurrent. reloadList blocks this signal
    // while it refills the box, then calls showCurrent itself exactly once.
    connectGuarded(m_takes, &QComboBox::currentIndexChanged, this, [this] { showCurrent(); });
    connectGuarded(m_newButton, &QPushButton::clicked, this, [this] { newStockTake(); });
    connectGuarded(m_deleteButton, &QPushButton::clicked, this, [this] { deleteStockTake(); });
    // The differences and adjustments tabs are reloaded only when they are switched to, so their
    // data is fresh on view without querying on every sheet change.
    connectGuarded(m_tabs, &QTabWidget::currentChanged, this, [this] {
        if (m_tabs->currentIndex() == 1)
            reloadDifferences();
        else if (m_tabs->currentIndex() == 2)
            queryAdjustments();
    });
    connect(quit, &QPushButton::clicked, this, &QWidget::close);
    connectGuarded(help, &QPushButton::clicked, this, [this] {
        if (HelpService *h = HelpService::instance())
            h->showHelp(windowTitle());
    });
    EnterNavigation::install(this);
    // Loads the stock-take list under guarded, and through showCurrent it also loads the header,
    // the sheet and the control state.
    guarded(this, [this] { reloadList(); });
    setMinimumSize(900, 560);
    resize(1100, 640);
    // The code edit is enabled only when updateState found an open (unposted) stock-take, so focus
    // goes there only when counting is possible.
    if (m_codeEdit->isEnabled())
        m_codeEdit->setFocus();
}

QWidget *StockTakeWindow::buildSheetPage()
{
    auto *page = new QWidget;
    m_codeEdit = new QLineEdit;
    m_codeEdit->setObjectName("bh");
    m_codeEdit->setPlaceholderText(QStringLiteral("编号、条形码或助记码"));
    m_countEdit = new QLineEdit;
    m_countEdit->setObjectName("spsl");
    m_countEdit->setMaximumWidth(120);
    m_itemLabel = new QLabel;
    m_itemLabel->setObjectName("wpxx");
    m_itemLabel->setMinimumWidth(260);
    EnterNavigation::leaveEnterTo(m_codeEdit);
    EnterNavigation::leaveEnterTo(m_countEdit);
    auto *codeLabel = new QLabel(QStringLiteral("物料："));
    codeLabel->setBuddy(m_codeEdit);
    auto *countLabel = new QLabel(QStringLiteral("实盘数量："));
    countLabel->setBuddy(m_countEdit);
    auto *scan = new QHBoxLayout;
    scan->addWidget(codeLabel);
    scan->addWidget(m_codeEdit);
    scan->addWidget(m_itemLabel, 1);
    scan->addWidget(countLabel);
    scan->addWidget(m_countEdit);

    // No columns are set here: showCurrent sets them for each stock-take, because a blind sheet
    // leaves out the book quantity.
    m_sheet = new DataGrid;
    m_sheet->setObjectName("pdb");
    m_sheet->setFooter("bgypbh", DataGrid::Footer::Text, QStringLiteral("合计："));
    m_sheet->setFooter("bgypmc", DataGrid::Footer::Count);
    m_sheet->setFooterBackground(QColor(255, 255, 200));

    m_exportButton = button("dcpdb", QStringLiteral("导出盘点表"));
    m_importButton = button("drsp", QStringLiteral("导入实盘"));
    m_printSheetButton = button("dypdb", QStringLiteral("打印盘点表"));
    m_entriesButton = button("lrjl", QStringLiteral("录入记录"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_entriesButton);
    buttons->addStretch();
    for (QPushButton *b : {m_exportButton, m_importButton, m_printSheetButton})
        buttons->addWidget(b);

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(scan);
    layout->addWidget(m_sheet, 1);
    layout->addLayout(buttons);

    connectGuarded(m_codeEdit, &QLineEdit::returnPressed, this, [this] { findItem(); });
    connectGuarded(m_countEdit, &QLineEdit::returnPressed, this, [this] { storeCount(); });
    // Any manual edit of the code drops the previously found item, so a following Enter in the
    // count cannot store against a stale item. This is a plain connect, not a guarded one.
    connect(m_codeEdit, &QLineEdit::textEdited, this, [this] {
        m_item.clear();
        m_itemLabel->clear();
    });
    // Selecting a row on the sheet reuses findItem with the row's code, so the same label, prefill
    // and focus logic applies.
    connectGuarded(m_sheet, &DataGrid::rowActivated, this, [this] {
        // A double click picks the row's item, as if its code had been typed.
        m_codeEdit->setText(m_sheet->currentValue("bgypbh").toString());
        findItem();
    });
    connectGuarded(m_entriesButton, &QPushButton::clicked, this, [this] { showEntries(); });
    connectGuarded(m_exportButton, &QPushButton::clicked, this, [this] { exportSheet(); });
    // Esc in the count goes back to the item, as a scanner user starts over.
    auto *back = new QAction(m_countEdit);
    back->setShortcut(Qt::Key_Escape);
    back->setShortcutContext(Qt::WidgetShortcut);
    m_countEdit->addAction(back);
    connect(back, &QAction::triggered, this, [this] {
        m_item.clear();
        m_itemLabel->clear();
        m_countEdit->clear();
        m_codeEdit->setFocus();
        m_codeEdit->selectAll();
    });
    m_codeEdit->setMinimumWidth(180);
    connectGuarded(m_importButton, &QPushButton::clicked, this, [this] { importCounts(); });
    connectGuarded(m_printSheetButton, &QPushButton::clicked, this, [this] { printSheet(); });
    return page;
}

QWidget *StockTakeWindow::buildDifferencesPage()
{
    auto *page = new QWidget;
    m_differences = new DataGrid;
    m_differences->setObjectName("pdcy");
    // Several rows can be selected so that resnapshot can act on a batch of items at once.
    m_differences->setSeveralRowsSelectable(true);
    m_differences->setColumns(itemColumns() + QList<GridColumnDef>{
        number(QStringLiteral("账面数量"), "zmsl"), number(QStringLiteral("实盘数量"), "spsl"),
        number(QStringLiteral("差异数量"), "cysl"), {QStringLiteral("盘盈/盘亏"), "pdlx"}, number(QStringLiteral("单价"), "dj"),
        number(QStringLiteral("差异金额"), "cyje"), number(QStringLiteral("快照后变动"), "ydsl")});
    m_differences->setFooter("bgypbh", DataGrid::Footer::Text, QStringLiteral("合计："));
    m_differences->setFooter("bgypmc", DataGrid::Footer::Count);
    m_differences->setFooter("cysl", DataGrid::Footer::Sum);
    m_differences->setFooter("cyje", DataGrid::Footer::Sum);
    m_differences->setFooterBackground(QColor(255, 255, 200));
    // One row-colouring lambda is shared by both grids on this page and keys only on the "yd"
    // field.
    const auto movedRows = [](const RowSet &rows, int r) {
        return rows.text(r, "yd") == QLatin1String("1") ? RowColours{{}, MovedColour} : RowColours{};
    };
    m_differences->setRowColours(movedRows);

    m_uncounted = new DataGrid;
    m_uncounted->setObjectName("wpwp");
    m_uncounted->setFooter("bgypbh", DataGrid::Footer::Text, QStringLiteral("合计："));
    m_uncounted->setFooter("bgypmc", DataGrid::Footer::Count);
    m_uncounted->setFooterBackground(QColor(255, 255, 200));
    m_uncounted->setRowColours(movedRows);
    m_uncounted->setSeveralRowsSelectable(true);

    m_resnapshotButton = button("cxkz", QStringLiteral("重新快照"));
    m_resnapshotUncountedButton = button("cxkz2", QStringLiteral("未盘物料重新快照"));
    m_printDifferencesButton = button("dycy", QStringLiteral("打印盘点差异表"));
    m_uncountedAsZero = new QCheckBox(QStringLiteral("未盘物料按0处理"));
    m_uncountedAsZero->setObjectName("wpl");
    m_postButton = button("gz", QStringLiteral("过账"));
    m_legend = new QLabel(QStringLiteral("黄色：快照后库存有变动的物料（可选中后“重新快照”，再重新盘点）"));
    QPushButton *refresh = button("sx", QStringLiteral("刷新"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_legend, 1);
    for (QPushButton *b : {refresh, m_resnapshotButton, m_printDifferencesButton})
        buttons->addWidget(b);
    auto *postRow = new QHBoxLayout;
    postRow->addWidget(new QLabel(QStringLiteral("未盘物料：")));
    postRow->addStretch();
    postRow->addWidget(m_resnapshotUncountedButton);
    postRow->addWidget(m_uncountedAsZero);
    postRow->addWidget(m_postButton);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(m_differences, 3);
    layout->addLayout(buttons);
    layout->addLayout(postRow);
    layout->addWidget(m_uncounted, 2);

    connectGuarded(refresh, &QPushButton::clicked, this, [this] { reloadDifferences(); });
    connectGuarded(m_resnapshotButton, &QPushButton::clicked, this, [this] { resnapshot(m_differences); });
    connectGuarded(m_resnapshotUncountedButton, &QPushButton::clicked, this, [this] { resnapshot(m_uncounted); });
    connectGuarded(m_printDifferencesButton, &QPushButton::clicked, this, [this] { printDifferences(); });
    connectGuarded(m_postButton, &QPushButton::clicked, this, [this] { post(); });
    return page;
}

QWidget *StockTakeWindow::buildAdjustmentsPage()
{
    auto *page = new QWidget;
    m_from = DateEdit::create("qsrq");
    // The start date is moved to 1 January of the year DateEdit starts on, so the default query
    // covers the whole year to date.
    m_from->setDate(QDate(m_from->date().year(), 1, 1));
    m_to = DateEdit::create("jzrq");
    m_itemFilter = new QLineEdit;
    m_itemFilter->setObjectName("wpbh");
    m_numberFilter = new QLineEdit;
    m_numberFilter->setObjectName("pdbh");
    QPushButton *query = button("cx", QStringLiteral("查询"));
    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("过账日期：")));
    filters->addWidget(m_from);
    filters->addWidget(new QLabel(QStringLiteral("至")));
    filters->addWidget(m_to);
    filters->addWidget(new QLabel(QStringLiteral("物料编号：")));
    filters->addWidget(m_itemFilter);
    filters->addWidget(new QLabel(QStringLiteral("盘点单号：")));
    filters->addWidget(m_numberFilter);
    filters->addWidget(query);

    m_adjustments = new DataGrid;
    m_adjustments->setObjectName("tzcx");
    m_adjustments->setColumns(QList<GridColumnDef>{{QStringLiteral("盘点单号"), "pdbh"}, {QStringLiteral("过账日期"), "gzrq"}}
                              + itemColumns()
                              + QList<GridColumnDef>{number(QStringLiteral("账面数量"), "zmsl"), number(QStringLiteral("实盘数量"), "spsl"),
                                                     number(QStringLiteral("调整数量"), "sl"), number(QStringLiteral("单价"), "dj"),
                                                     number(QStringLiteral("调整金额"), "je")});
    m_adjustments->setFooter("pdbh", DataGrid::Footer::Text, QStringLiteral("合计："));
    m_adjustments->setFooter("gzrq", DataGrid::Footer::Count);
    m_adjustments->setFooter("sl", DataGrid::Footer::Sum);
    m_adjustments->setFooter("je", DataGrid::Footer::Sum);
    m_adjustments->setFooterBackground(QColor(255, 255, 200));

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(filters);
    layout->addWidget(m_adjustments, 1);
    connectGuarded(query, &QPushButton::clicked, this, [this] { queryAdjustments(); });
    return page;
}

QString StockTakeWindow::current() const
{
    // Empty when no stock-take is selected or its header could not be read.
    return m_header ? m_header->number : QString();
}

void StockTakeWindow::choose(const QString &number)
{
    // Matches against the item data (the stock-take number), not the display text; a number that
    // is not in the list leaves the selection unchanged.
    const int index = m_takes->findData(number);
    if (index >= 0)
        m_takes->setCurrentIndex(index);
}

void StockTakeWindow::reloadList(const QString &select)
{
    // An explicit number wins, for example the one just created; otherwise the current stock-take
    // stays selected across the reload.
    const QString keep = select.isEmpty() ? current() : select;
    const RowSet takes = StockTake(m_db).list();
    {
        // The blocker keeps clear and addItem from firing currentIndexChanged once per item;
        // showCurrent runs once, after the block ends.
        const QSignalBlocker quiet(m_takes);
        m_takes->clear();
        for (int r = 0; r < takes.rowCount(); ++r) {
            // Each entry shows the number, the ISO date, the status ("zt" of "1" shows as posted)
            // and an optional remark, and stores the number as item data for findData and
            // currentData.
            const bool posted = takes.text(r, "zt") == QLatin1String("1");
            const QString remark = takes.text(r, "bz");
            m_takes->addItem(QStringLiteral("%1  %2  %3%4")
                                 .arg(takes.text(r, "pdbh"), takes.value(r, "pdrq").toDate().toString(Qt::ISODate),
                                      posted ? QStringLiteral("已过账") : QStringLiteral("盘点中"),
                                      remark.isEmpty() ? QString() : QStringLiteral("  ") + remark),
                             takes.text(r, "pdbh"));
        }
        const int index = m_takes->findData(keep);
        // Falls back to the first entry, or to -1 when the list is empty; showCurrent then reads
        // empty data and clears m_header.
        m_takes->setCurrentIndex(index >= 0 ? index : (m_takes->count() > 0 ? 0 : -1));
    }
    showCurrent();
}

void StockTakeWindow::showCurrent()
{
    const QString chosen = m_takes->currentData().toString();
    // The header is read from the database on every selection, so the posted and blind flags
    // reflect other workstations.
    m_header = chosen.isEmpty() ? std::nullopt : StockTake(m_db).header(chosen);
    m_item.clear();
    m_itemLabel->clear();
    m_codeEdit->clear();
    m_countEdit->clear();
    QList<GridColumnDef> columns = itemColumns();
    // A blind sheet gets no book-quantity column, so counters never see the expected figure while
    // counting.
    if (m_header && !m_header->blind)
        columns << number(QStringLiteral("账面数量"), "zmsl");
    columns << number(QStringLiteral("实盘数量"), "spsl");
    m_sheet->setColumns(columns);
    reloadSheet();
    if (m_tabs->currentIndex() == 1)
        reloadDifferences();
    // An option that zeroes stock is chosen afresh for every stock-take.
    m_uncountedAsZero->setChecked(false);
    // While a blind sheet is counted, the items still to count do not show their book either.
    QList<GridColumnDef> uncounted = itemColumns();
    // The uncounted grid hides the book quantity only while a blind stock-take is still open; once
    // it is posted, or when it is not blind, the book quantity is shown.
    if (!m_header || !m_header->blind || m_header->posted)
        uncounted << number(QStringLiteral("账面数量"), "zmsl");
    uncounted << number(QStringLiteral("快照后变动"), "ydsl");
    m_uncounted->setColumns(uncounted);
    updateState();
}

void StockTakeWindow::reloadSheet()
{
    // With no header the grid is emptied, and updateState then shows the "no stock-take" prompt.
    m_sheet->setRows(m_header ? StockTake(m_db).sheet(m_header->number) : RowSet());
    updateState();
}

void StockTakeWindow::reloadDifferences()
{
    StockTake take(m_db);
    m_differences->setRows(m_header ? take.differences(m_header->number) : RowSet());
    m_uncounted->setRows(m_header ? take.uncounted(m_header->number) : RowSet());
}

void StockTakeWindow::updateState()
{
    // "open" means a stock-take is selected and not posted. Entry, import, resnapshot, posting and
    // deletion need it; export, printing and the entry log need only a selection.
    const bool open = m_header && !m_header->posted;
    for (QWidget *w : std::initializer_list<QWidget *>{m_codeEdit, m_countEdit, m_importButton, m_resnapshotButton,
                                                       m_resnapshotUncountedButton, m_postButton, m_uncountedAsZero, m_deleteButton})
        w->setEnabled(open);
    for (QWidget *w : {m_exportButton, m_printSheetButton, m_printDifferencesButton, m_entriesButton})
        w->setEnabled(m_header.has_value());
    m_legend->setVisible(open);
    if (!m_header) {
        m_info->setText(QStringLiteral("还没有盘点单，请点“新建盘点”。"));
        return;
    }
    const RowSet &rows = m_sheet->rows();
    // Counts the rows whose "spsl" cell is non-null. With 40 rows, 25 of them counted, the line
    // reads 已盘 25 / 共 40; a missing "spsl" column gives 0.
    const int counted = [&] {
        int n = 0;
        const int c = rows.columnIndex("spsl");
        for (int r = 0; c >= 0 && r < rows.rowCount(); ++r)
            n += rows.at(r, c).isNull() ? 0 : 1;
        return n;
    }();
    // The first arg call fills %1 to %3 with strings; the two later int arg calls fill the lowest
    // placeholders left, %4 and %5.
    QString text = QStringLiteral("盘点日期：%1　方式：%2　范围：%3　已盘 %4 / 共 %5 个物料")
                       .arg(m_header->date.toString(Qt::ISODate),
                            m_header->blind ? QStringLiteral("盲盘") : QStringLiteral("明盘"),
                            m_header->categories.isEmpty() ? QStringLiteral("全部类别") : m_header->categories.join(QStringLiteral("、")))
                       .arg(counted)
                       .arg(rows.rowCount());
    if (m_header->posted)
        text += QStringLiteral("　已于 %1 过账，只能查看").arg(m_header->postedOn.toString(Qt::ISODate));
    m_info->setText(text);
}

void StockTakeWindow::newStockTake()
{
    QList<std::pair<QString, QString>> categories;
    const RowSet rows = MaterialItems(m_db).categories();
    for (int r = 0; r < rows.rowCount(); ++r)
        categories.append({rows.text(r, "bgyplbbh"), rows.text(r, "bgyplbmc")});
    NewStockTakeDialog dialog(categories, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // On success the result carries the new number, which reloadList then selects.
    const SaveResult result = StockTake(m_db).create(dialog.choice());
    if (!result.saved()) {
        Messages::info(this, result.message);
        return;
    }
    reloadList(result.number);
    m_tabs->setCurrentIndex(0);
    m_codeEdit->setFocus();
}

void StockTakeWindow::deleteStockTake()
{
    // With no header the question is never asked; the short-circuit returns first.
    if (!m_header || !Messages::askOkCancel(this, QStringLiteral("您确定要删除盘点单 %1 吗？已录入的实盘数量将一并删除。").arg(m_header->number)))
        return;
    const StockTake::Outcome o = StockTake(m_db).remove(m_header->number);
    if (!o.stored())
        Messages::info(this, o.message);
    // Reloads whatever the outcome. After a successful delete the old number is no longer found,
    // so the first remaining stock-take is selected.
    reloadList();
}

// A linear search by exact code on the cached rows; returns -1 when the code is absent or the grid
// has no "bgypbh" column.
int StockTakeWindow::sheetRow(const QString &item) const
{
    const RowSet &rows = m_sheet->rows();
    const int code = rows.columnIndex("bgypbh");
    for (int r = 0; code >= 0 && r < rows.rowCount(); ++r)
        if (rows.at(r, code).toString() == item)
            return r;
    return -1;
}

void StockTakeWindow::findItem()
{
    if (!m_header || m_header->posted)
        return;
    const QString text = m_codeEdit->text().trimmed();
    if (text.isEmpty())
        return;
    // First tries the rows already on the sheet; the matching rules belong to
    // StockTake::findOnSheet. Only a miss goes to ItemLookup over the whole store.
    int row = StockTake::findOnSheet(m_sheet->rows(), text);
    if (row < 0) {
        // Not on the sheet: an item of the store may be added, with its book quantity now.
        const std::optional<FoundItem> found = ItemLookup(m_db).find(text);
        if (!found) {
            Messages::info(this, QStringLiteral("未找到该物料，请重新输入！"));
            m_countEdit->clear();
            m_codeEdit->setFocus();
            m_codeEdit->selectAll();
            return;
        }
        if (!Messages::askOkCancel(this, QStringLiteral("物料“%1 %2”不在本盘点表中，是否加入盘点表？").arg(found->code, found->name)))
            return;
        const StockTake::Outcome added = StockTake(m_db).addItem(m_header->number, found->code);
        if (!added.stored()) {
            Messages::info(this, added.message);
            return;
        }
        // addItem returns no row, so the sheet is reloaded and the new item located by its code.
        // If the reload does not contain it, nothing is selected.
        reloadSheet();
        row = sheetRow(found->code);
        if (row < 0)
            return;
    }
    m_sheet->setCurrentRow(row);
    const RowSet &rows = m_sheet->rows();
    // m_item takes the sheet's own code and the edit shows it, so storeCount always writes against
    // the sheet code whatever was typed or scanned.
    m_item = rows.text(row, "bgypbh");
    m_codeEdit->setText(m_item);
    // simplified collapses the doubled space left when the specification or unit is empty.
    QString label = QStringLiteral("%1 %2 %3").arg(rows.text(row, "bgypmc"), rows.text(row, "bgypgg"), rows.text(row, "jldwmc")).simplified();
    if (!m_header->blind)
        label += QStringLiteral("　账面：") + quantityText(rows.value(row, "zmsl"));
    m_itemLabel->setText(label);
    // Prefills the count already stored, or leaves it blank when the item has not been counted,
    // and selects it so a new number overwrites it.
    m_countEdit->setText(quantityText(rows.value(row, "spsl")));
    m_countEdit->setFocus();
    m_countEdit->selectAll();
}

void StockTakeWindow::storeCount()
{
    // Enter in the count with no item found sends focus back to the code instead of storing
    // anything.
    if (!m_header || m_item.isEmpty()) {
        m_codeEdit->setFocus();
        return;
    }
    double quantity = 0;
    if (!typedQuantity(m_countEdit->text().trimmed(), quantity)) {
        Messages::info(this, StockTake::quantityMessage());
        m_countEdit->setFocus();
        m_countEdit->selectAll();
        return;
    }
    StockTake take(m_db);
    // Mode::First stores only if the item has no count yet; otherwise the outcome is
    // AlreadyCounted and carries the existing total in o.counted. Then the user chooses: with 5
    // stored and 3 typed, replace stores 3 and add stores 8, through a second call.
    StockTake::Outcome o = take.count(m_header->number, m_item, quantity, StockTake::Mode::First);
    if (o.kind == StockTake::Outcome::AlreadyCounted) {
        // Counted before (here or at another workstation): the item may sit on two shelves.
        Messages::Box box{QMessageBox::Question, Messages::Title,
                          QStringLiteral("物料 %1 已盘数量为 %2。\n替换：实盘数量改为 %3；累加：实盘数量加上 %3。")
                              .arg(m_item, Decimals::general(o.counted), Decimals::general(quantity)),
                          QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel,
                          {{QMessageBox::Yes, QStringLiteral("替换")}, {QMessageBox::No, QStringLiteral("累加")},
                           {QMessageBox::Cancel, QStringLiteral("取消")}}};
        // Enter alone (a scanner's) neither replaces nor adds: the user chooses.
        const QMessageBox::StandardButton answer = Messages::show(this, box);
        if (answer == QMessageBox::Cancel) {
            m_countEdit->setFocus();
            m_countEdit->selectAll();
            return;
        }
        o = take.count(m_header->number, m_item, quantity, answer == QMessageBox::Yes ? StockTake::Mode::Replace : StockTake::Mode::Add);
    }
    if (o.kind == StockTake::Outcome::NotOnSheet) {
        reloadSheet();  // taken off at another workstation: see the sheet as it is
        m_codeEdit->setFocus();
        return;
    }
    if (!o.stored()) {
        Messages::info(this, o.message);
        reloadList();  // posted or deleted at another workstation meanwhile
        return;
    }
    // Updates only the local cell, with the stored total from o.counted (8 in the add example),
    // rather than reloading the whole sheet.
    const int row = sheetRow(m_item);
    if (row >= 0)
        m_sheet->setValue(row, "spsl", o.counted);
    // Recomputes the counted tally on the info line from the updated cell, then resets the entry
    // fields for the next scan.
    updateState();
    m_item.clear();
    m_itemLabel->clear();
    m_countEdit->clear();
    m_codeEdit->clear();
    m_codeEdit->setFocus();
}

// Works on a copy of the sheet rows. On a blind sheet both the book and counted cells are blanked,
// so the paper copy gives no figures to copy from.
RowSet StockTakeWindow::paperRows() const
{
    RowSet rows = m_sheet->rows();
    if (m_header && m_header->blind) {
        const int book = rows.columnIndex("zmsl"), counted = rows.columnIndex("spsl");
        for (int r = 0; r < rows.rowCount(); ++r) {
            rows.setValue(r, book, QVariant());
            rows.setValue(r, counted, QVariant());
        }
    }
    return rows;
}

void StockTakeWindow::exportSheet()
{
    if (!m_header)
        return;
    const QString path = FileDialogs::save(this, QStringLiteral("导出盘点表"), FileDialogs::Files::Spreadsheet,
                                           QStringLiteral("盘点表%1.xlsx").arg(m_header->number), QStringLiteral("Excel (*.xlsx)"),
                                           QStringLiteral("xlsx"));
    if (path.isEmpty())
        return;
    // The sheet as counted on paper: the columns shown, without the footer, and on a blind sheet
    // an empty count column.
    DataGrid paper;
    QList<GridColumnDef> columns = itemColumns();
    if (!m_header->blind)
        columns << number(QStringLiteral("账面数量"), "zmsl");
    columns << number(QStringLiteral("实盘数量"), "spsl");
    paper.setColumns(columns);
    paper.setRows(paperRows());
    const XlsxExport::Result result = paper.exportTo(path);
    // A cancelled export shows nothing; otherwise the user sees either the native path written or
    // the export's error message.
    if (result.status != XlsxExport::Result::Status::Cancelled)
        Messages::info(this, result.written() ? QStringLiteral("导出完毕：%1").arg(QDir::toNativeSeparators(path)) : result.message);
}

void StockTakeWindow::importCounts()
{
    if (!m_header || m_header->posted)
        return;
    const QString path = FileDialogs::open(this, QStringLiteral("导入实盘"), FileDialogs::Files::Spreadsheet,
                                           QStringLiteral("EXCEL (*.xls *.xlsx *.csv)"));
    if (path.isEmpty())
        return;
    const std::optional<Worksheet> sheet =
        SpreadsheetPreview::open(this, {path, {"A", "B", "C", "D", "E", "F"}, QStringLiteral("导入")});
    if (!sheet)
        return;
    StockTake take(m_db);
    // readCounts checks the whole file before anything is stored, and any problem aborts the
    // import. Up to 20 problems are listed, followed by the total, for example "……共 35 处".
    const CountReading reading = take.readCounts(m_header->number, *sheet);
    if (!reading.problems.isEmpty()) {
        constexpr int Shown = 20;
        QString list = reading.problems.mid(0, Shown).join('\n');
        if (reading.problems.size() > Shown)
            list += QStringLiteral("\n……共 %1 处").arg(reading.problems.size());
        Messages::info(this, QStringLiteral("文件中有以下错误，没有导入任何数量，请改正后重新导入：\n") + list);
        return;
    }
    if (reading.counts.isEmpty()) {
        Messages::info(this, QStringLiteral("文件中没有实盘数量。"));
        return;
    }
    // Asked when the file holds items counted already, or when another workstation counted some of
    // them while the file was read.
    const auto ask = [this](const QString &text) -> std::optional<StockTake::Mode> {
        Messages::Box box{QMessageBox::Question, Messages::Title, text + QStringLiteral("\n替换：改为文件中的数量；累加：加上文件中的数量。"),
                          QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes,
                          {{QMessageBox::Yes, QStringLiteral("替换")}, {QMessageBox::No, QStringLiteral("累加")},
                           {QMessageBox::Cancel, QStringLiteral("取消")}}};
        const QMessageBox::StandardButton answer = Messages::show(this, box);
        if (answer == QMessageBox::Cancel)
            return std::nullopt;
        return answer == QMessageBox::Yes ? StockTake::Mode::Replace : StockTake::Mode::Add;
    };
    // The import starts in First mode and asks only when the file holds items that were already
    // counted.
    std::optional<StockTake::Mode> mode = StockTake::Mode::First;
    if (reading.alreadyCounted > 0)
        mode = ask(QStringLiteral("文件中有 %1 个物料已经盘点过。").arg(reading.alreadyCounted));
    if (!mode)
        return;
    StockTake::Outcome o = take.importCounts(m_header->number, reading.counts, *mode);
    // AlreadyCounted here means another workstation counted some of the items after the file was
    // read, so the user chooses again and the import is retried once with that mode.
    if (o.kind == StockTake::Outcome::AlreadyCounted) {
        mode = ask(QStringLiteral("文件中的物料有的刚在其他工作站盘点过。"));
        if (!mode)
            return;
        o = take.importCounts(m_header->number, reading.counts, *mode);
    }
    // A failure may mean the stock-take was posted or deleted elsewhere, so the list and header
    // are re-read.
    if (!o.stored()) {
        Messages::info(this, o.message);
        reloadList();
        return;
    }
    reloadSheet();
    // The message reports reading.counts.size(), which includes the items added to the sheet,
    // counted in notOnSheet.
    QString done = QStringLiteral("导入完毕：%1 个物料的实盘数量。").arg(reading.counts.size());
    if (reading.notOnSheet > 0)
        done += QStringLiteral("其中 %1 个物料原不在盘点表中，已加入。").arg(reading.notOnSheet);
    Messages::info(this, done);
}

// Requires m_header to be set; both print paths check it before calling.
QVariantMap StockTakeWindow::reportVariables() const
{
    return {{QStringLiteral("单位名称"), session().pubtitle},
            {QStringLiteral("盘点单号"), m_header->number},
            {QStringLiteral("盘点日期"), m_header->date},
            {QStringLiteral("盘点范围"), m_header->categories.isEmpty() ? QStringLiteral("全部类别") : m_header->categories.join(QStringLiteral("、"))},
            {QStringLiteral("盘点方式"), m_header->blind ? QStringLiteral("盲盘") : QStringLiteral("明盘")},
            {QStringLiteral("过账日期"), m_header->posted ? QVariant(m_header->postedOn) : QVariant(QStringLiteral("未过账"))},
            {QStringLiteral("备注"), m_header->remark}};
}

void StockTakeWindow::printSheet()
{
    // Prints only when a print service exists and a stock-take is selected, using the same blanked
    // rows as the export.
    if (PrintService *p = PrintService::instance(); p && m_header)
        p->print(this, QStringLiteral("库存盘点表"), paperRows(), reportVariables());
}

void StockTakeWindow::printDifferences()
{
    if (!m_header)
        return;
    // Reloads first, so the printed differences match the database even if the tab was never
    // opened.
    reloadDifferences();
    if (PrintService *p = PrintService::instance())
        p->print(this, QStringLiteral("盘点差异表"), m_differences->rows(), reportVariables());
}

void StockTakeWindow::resnapshot(DataGrid *grid)
{
    // Codes come from the selected rows mapped back to source rows, so sorting or filtering in the
    // grid does not pick the wrong items.
    if (!m_header || grid->rows().isEmpty())
        return;
    QStringList items;
    for (const int r : grid->selectedSourceRows())
        items << grid->rows().text(r, "bgypbh");
    const QString what = grid == m_uncounted ? QStringLiteral("将按当前库存重新快照以下 %1 个未盘物料：%2。您确定吗？")
                                             : QStringLiteral("将按当前库存重新快照以下 %1 个物料：%2，并清除它们的实盘数量，需要重新盘点。您确定吗？");
    if (!Messages::askOkCancel(this, what.arg(items.size()).arg(itemList(items))))
        return;
    // The flag tells StockTake whether the items came from the uncounted grid. Only the
    // differences prompt warns that counts are cleared. showCurrent then refreshes the header, the
    // sheet and the differences.
    const StockTake::Outcome o = StockTake(m_db).resnapshot(m_header->number, items, grid == m_uncounted);
    if (!o.message.isEmpty())
        Messages::info(this, o.message);
    showCurrent();
}

void StockTakeWindow::post()
{
    if (!m_header || m_header->posted)
        return;
    if (!Messages::askOkCancel(this, QStringLiteral("您确定要过账吗？过账后按实盘数量调整库存，盘点单不能再修改或删除。")))
        return;
    // The checkbox is reset by every showCurrent, so zeroing uncounted stock has to be chosen
    // again for each stock-take.
    const bool asZero = m_uncountedAsZero->isChecked();
    if (asZero) {
        // The uncounted total is re-read from the database for the confirmation, not taken from
        // the possibly stale grid.
        const int uncounted = StockTake(m_db).uncounted(m_header->number).rowCount();
        if (uncounted > 0 && !Messages::askOkCancel(this, QStringLiteral("有 %1 个物料没有盘点，将按实盘数量0处理，您确定吗？").arg(uncounted)))
            return;
    }
    const StockTake::Outcome o = StockTake(m_db).post(m_header->number, asZero);
    Messages::info(this, o.stored() ? QStringLiteral("过账成功。") : o.message);
    // reloadList re-reads the header, so a successful post disables the entry controls; the
    // differences are refreshed whichever tab is showing.
    reloadList();
    reloadDifferences();
}

void StockTakeWindow::showEntries()
{
    // Uses the sheet's current row; with no row or no stock-take selected, nothing is shown.
    const QString item = m_sheet->currentValue("bgypbh").toString();
    if (!m_header || item.isEmpty())
        return;
    const RowSet entries = StockTake(m_db).entries(m_header->number, item);
    QStringList lines{QStringLiteral("物料 %1 的录入记录：").arg(item)};
    // One line per entry: time to the second, then "fs", quantity, operator and "gzz". An empty
    // log shows a placeholder line.
    for (int r = 0; r < entries.rowCount(); ++r)
        lines << QStringLiteral("%1  %2  %3  操作员 %4  %5")
                     .arg(entries.value(r, "jlsj").toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), entries.text(r, "fs"),
                          quantityText(entries.value(r, "sl")), entries.text(r, "czybh"), entries.text(r, "gzz"));
    if (entries.isEmpty())
        lines << QStringLiteral("（还没有录入）");
    Messages::info(this, lines.join('\n'));
}

void StockTakeWindow::queryAdjustments()
{
    // A start date later than the end date is refused before any query runs; equal dates are
    // allowed.
    if (m_from->date() > m_to->date()) {
        Messages::info(this, QStringLiteral("起始日期不能大于截止日期！"));
        return;
    }
    m_adjustments->setRows(StockTake(m_db).adjustments(m_from->date(), m_to->date(), m_itemFilter->text(), m_numberFilter->text()));
}
