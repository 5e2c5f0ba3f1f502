/*
 * A query window for one kind of stock document, laid out from that kind's QueryDescription: date
 * and filter lists on top, a result grid with a totals footer, and 删除, 打印, 退出 and 帮助 below. 查询
 * checks the dates, runs the filter through DocumentQueries and shows the rows, hiding the columns
 * the chosen summary does not list. The filter and headings are stored only after a query returns.
 * Printing, deleting and reading the list again after a deletion all work from those stored
 * values, not from what the lists show now. Deleting goes through a popup menu to
 * DocumentDeletion, for the whole document or for the current line.
 */
#include "documentquerywindow.h"
#include "documentdeletion.h"
#include "documentparts.h"
#include "widgets/buttons.h"
#include "stockchoices.h"
#include "core/database.h"
#include "core/decimals.h"
#include "core/session.h"
#include "widgets/codenamelist.h"
#include "widgets/commandhost.h"
#include "widgets/datagrid.h"
#include "widgets/dateedit.h"
#include "widgets/enternavigation.h"
#include "widgets/guarded.h"
#include "widgets/messages.h"
#include "widgets/printservice.h"
#include <QCursor>
#include <algorithm>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
using Buttons::button;

// A code-and-name list at least twelve characters wide, so that short lists do not shrink it.
CodeNameList *list(const QString &name)
{
    auto *l = new CodeNameList;
    l->setObjectName(name);
    l->setMinimumContentsLength(12);
    l->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return l;
}

// Numbers as the documents keep them: at most `decimals` places, no trailing zeros; an empty
// value (an average price over a quantity of 0) stays empty.
std::function<QString(const QVariant &)> numberDisplay(int decimals)
{
    // The value is rounded to the column's decimals, then shown without trailing zeros: 3.14159 in
    // a 2-decimal column shows 3.14, and 12.5 in a 4-decimal column shows 12.5.
    return [decimals](const QVariant &v) {
        if (v.isNull() || v.toString().isEmpty())
            return QString();
        return Decimals::general(Decimals::round(v.toDouble(), decimals));
    };
}
}

// buildGrid needs the DataGrid that buildControls creates, so they must run in this order. The
// width follows the columns, kept between 800 and 1300: a fitted width of 700 gives 740, which is
// raised to 800.
DocumentQueryWindow::DocumentQueryWindow(Database &db, DocumentKind kind, QWidget *parent)
    : QWidget(parent), m_db(db), m_queries(db, kind), m_description(DocumentQueries::description(kind))
{
    setObjectName(m_description.objectName);
    setWindowTitle(m_description.caption);
    buildControls();
    buildGrid();
    guarded(this, [this] { fillLists(); });
    EnterNavigation::install(this);
    resize(std::clamp(m_grid->fittedWidth() + 40, 800, 1300), 560);
}

void DocumentQueryWindow::buildControls()
{
    m_fromDate = DateEdit::create("DateTimePicker1");
    m_toDate = DateEdit::create("DateTimePicker2");
    QList<std::pair<QString, QWidget *>> filters = {{QStringLiteral("起始日期："), m_fromDate}, {QStringLiteral("截止日期："), m_toDate}};
    // Only a kind with more than one way of listing gets the 汇总类型 list. Without it, currentFilter
    // asks for position 0.
    if (m_description.summaries.size() > 1) {
        m_summaryCombo = new QComboBox;
        m_summaryCombo->setObjectName("hzlx");
        for (const SummaryType &summary : m_description.summaries)
            m_summaryCombo->addItem(summary.name);
        filters.append({QStringLiteral("汇总类型："), m_summaryCombo});
    }
    if (!m_description.partyLabel.isEmpty()) {
        m_partyList = list(m_description.partyControl);
        filters.append({m_description.partyLabel, m_partyList});
    }
    if (!m_description.personLabel.isEmpty()) {
        m_personList = list(m_description.personControl);
        filters.append({m_description.personLabel, m_personList});
    }
    m_categoryList = list(QStringLiteral("lb1"));
    m_itemList = list(QStringLiteral("mc1"));
    filters.append({m_description.categoryLabel, m_categoryList});
    filters.append({m_description.itemLabel, m_itemList});

    // Three label-and-list pairs to a line, 查询 at the end of the first line.
    auto *filterGrid = new QGridLayout;
    constexpr int perLine = 3;
    DocumentParts::addPairs(filterGrid, filters, perLine);
    m_queryButton = button("BitBtn1", QStringLiteral("查询"));
    // With three pairs to a line the pairs fill grid columns 0 to 5, so 查询 goes into column 6 of
    // the first row.
    filterGrid->addWidget(m_queryButton, 0, 2 * perLine);

    m_grid = new DataGrid;
    m_grid->setObjectName("DBGridEh1");
    auto *resultBox = new QGroupBox(QStringLiteral("查询结果"));
    auto *resultLayout = new QVBoxLayout(resultBox);
    resultLayout->addWidget(m_grid);

    m_deleteButton = button("BitBtn4", QStringLiteral("删除"));
    m_printButton = button("BitBtn2", QStringLiteral("打印"));
    m_quitButton = button("BitBtn3", QStringLiteral("退出"));
    m_helpButton = button("BitBtn15", QStringLiteral("帮助"));
    // 删除 and 打印 stay off until a query returns rows. 删除 is also hidden for a kind that does not
    // delete or for an operator without the right.
    m_deleteButton->setEnabled(false);
    m_printButton->setEnabled(false);
    m_deleteButton->setVisible(m_description.deletes && session().mayDeleteStockDocuments());
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_helpButton);
    buttons->addStretch();
    for (QPushButton *b : {m_deleteButton, m_printButton, m_quitButton})
        buttons->addWidget(b);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filterGrid);
    layout->addWidget(resultBox, 1);
    layout->addLayout(buttons);

    // The menu that 删除 pops up: the whole document of the current row, or only its current line.
    m_deleteMenu = new QMenu(this);
    m_deleteMenu->setObjectName("PopupMenu1");
    QAction *wholeDocument = m_deleteMenu->addAction(QStringLiteral("当前整笔单据"));
    QAction *currentLine = m_deleteMenu->addAction(QStringLiteral("当前选择商品"));
    connectGuarded(wholeDocument, &QAction::triggered, this, [this] { deleteDocument(); });
    connectGuarded(currentLine, &QAction::triggered, this, [this] { deleteLine(); });

    connectGuarded(m_queryButton, &QPushButton::clicked, this, [this] { runQuery(); });
    connectGuarded(m_deleteButton, &QPushButton::clicked, this, [this] { showDeleteMenu(); });
    connectGuarded(m_printButton, &QPushButton::clicked, this, [this] { print(); });
    connect(m_quitButton, &QPushButton::clicked, this, &QWidget::close);
    connectGuarded(m_helpButton, &QPushButton::clicked, this, [this] {
        if (HelpService *h = HelpService::instance())
            h->showHelp(windowTitle());
    });
}

// Number columns get the rounding display and right alignment, while text columns stay left. The
// footer puts 合计： under the first column, the row count under countField and totals under each of
// sumFields.
void DocumentQueryWindow::buildGrid()
{
    QList<GridColumnDef> columns;
    for (const QueryColumn &c : m_description.columns) {
        GridColumnDef def{c.title, c.field, {}, Qt::AlignLeft | Qt::AlignVCenter, c.width};
        if (c.decimals >= 0) {
            def.display = numberDisplay(c.decimals);
            def.decimals = c.decimals;
            def.alignment = Qt::AlignRight | Qt::AlignVCenter;
        }
        columns.append(def);
    }
    m_grid->setColumns(columns);
    m_grid->setFooter(m_description.columns.first().field, DataGrid::Footer::Text, QStringLiteral("合计："));
    m_grid->setFooter(m_description.countField, DataGrid::Footer::Count);
    for (const QString &field : m_description.sumFields)
        m_grid->setFooter(field, DataGrid::Footer::Sum);
    m_grid->setFooterBackground(QColor(255, 255, 200));
    m_grid->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void DocumentQueryWindow::fillLists()
{
    const QString all = DocumentQueries::allText();
    if (m_partyList) {
        // The first list holds suppliers for stock-in and departments for any other kind that has
        // one.
        if (m_description.kind == DocumentKind::StockIn)
            m_partyList->fill(StockChoices::suppliers(m_db), "gysmc", "gysbh", all);
        else
            m_partyList->fill(StockChoices::departments(m_db), "sybmmc", "sybmbh", all);
    }
    if (m_personList)
        m_personList->fill(StockChoices::allPersons(m_db), "syrmc", "syrbh", all);
    m_categoryList->fill(StockChoices::categories(m_db), "bgyplbmc", "bgyplbbh", all);
    // Items are named by code and name: the same name may stand for several sizes.
    const RowSet items = StockChoices::items(m_db);
    // Each entry shows code, a dash and name, so code 0101 named 铅笔 reads 0101-铅笔. The filter
    // still uses the code alone.
    RowSet named({QStringLiteral("code"), QStringLiteral("name")});
    for (int r = 0; r < items.rowCount(); ++r)
        named.append({items.text(r, "bgypbh"), items.text(r, "bgypbh") + '-' + items.text(r, "bgypmc")});
    m_itemList->fill(named, "name", "code", all);
}

QueryFilter DocumentQueryWindow::currentFilter() const
{
    QueryFilter f;
    f.from = m_fromDate->date();
    f.to = m_toDate->date();
    f.party = m_partyList ? m_partyList->currentCode() : QString();
    f.person = m_personList ? m_personList->currentCode() : QString();
    f.category = m_categoryList->currentCode();
    f.item = m_itemList->currentCode();
    // currentIndex is -1 when nothing is chosen, and that is read as the line-by-line list.
    f.summary = m_summaryCombo ? std::max(0, m_summaryCombo->currentIndex()) : 0;
    return f;
}

void DocumentQueryWindow::runQuery()
{
    if (m_toDate->date() < m_fromDate->date()) {
        Messages::info(this, DocumentQueries::dateOrderMessage());
        m_toDate->setFocus();
        return;
    }
    const QueryFilter f = currentFilter();
    // The headings are taken from the lists before the run. A window without a party list, such as
    // the return one, heads its report with the all text.
    const Headings headings = {f.from.toString(Qt::ISODate), f.to.toString(Qt::ISODate),
                               m_partyList ? m_partyList->currentText() : DocumentQueries::allText(),
                               m_categoryList->currentText(), f.summary};
    // Both buttons stay off if the query fails, even though the last rows remain in the grid.
    m_printButton->setEnabled(false);
    m_deleteButton->setEnabled(false);
    // A query that fails leaves the last result with its own headings and columns.
    RowSet rows = m_queries.run(f);
    m_headings = headings;
    m_lastFilter = f;
    showRows(std::move(rows));
}

// Runs the stored filter again rather than reading the lists, so after a deletion the list shown
// is the one deleted from, even if the lists were changed since.
void DocumentQueryWindow::requery()
{
    m_printButton->setEnabled(false);
    m_deleteButton->setEnabled(false);
    showRows(m_queries.run(m_lastFilter));
}

void DocumentQueryWindow::showRows(RowSet rows)
{
    const int summary = m_lastFilter.summary;
    // Columns are hidden by position, which matches the grid because buildGrid added them in the
    // description's order. Any field the summary does not name is hidden.
    const QStringList &shown = m_description.summary(summary).shownFields;
    for (int c = 0; c < m_description.columns.size(); ++c)
        m_grid->view()->setColumnHidden(c, !shown.contains(m_description.columns[c].field));
    m_grid->setRows(std::move(rows));
    const bool any = !m_grid->rows().isEmpty();
    m_printButton->setEnabled(any);
    // 删除 is offered only on the line-by-line list (summary 0), where each row is one document
    // line.
    m_deleteButton->setEnabled(any && summary == 0 && m_description.deletes && session().mayDeleteStockDocuments());
}

// Refuses before the menu opens when no row is current or when the shown result is a summary.
void DocumentQueryWindow::showDeleteMenu()
{
    if (m_grid->rows().isEmpty() || m_grid->currentRow() < 0 || m_headings.summary != 0) {
        Messages::info(this, DocumentDeletion::nothingChosenMessage());
        return;
    }
    m_deleteMenu->popup(QCursor::pos());
}

void DocumentQueryWindow::deleteDocument()
{
    if (!mayDelete())
        return;
    // The number comes from the current row's number column and is read before the question is
    // asked.
    const QString number = m_grid->currentValue(m_description.numberField).toString();
    if (!Messages::askOkCancel(this, m_description.wholeDocumentQuestion(number)))
        return;
    afterDeletion([&] { DocumentDeletion(m_db).deleteDocument(m_description.kind, number); },
                  DocumentDeletion::documentDeletedMessage());
}

void DocumentQueryWindow::deleteLine()
{
    if (!mayDelete())
        return;
    const QString number = m_grid->currentValue(m_description.numberField).toString();
    // A line is named by its document number and item code, while the question shows the item's
    // name.
    const QString item = m_grid->currentValue(QStringLiteral("bgypbh")).toString();
    if (!Messages::askOkCancel(this, m_description.lineQuestion(m_grid->currentValue(QStringLiteral("bgypmc")).toString())))
        return;
    afterDeletion([&] { DocumentDeletion(m_db).deleteLine(m_description.kind, number, item); },
                  DocumentDeletion::lineDeletedMessage());
}

// Checked again when a menu entry fires, because the right and the current row are read at that
// moment, not when the menu opened.
bool DocumentQueryWindow::mayDelete() const
{
    return m_description.deletes && session().mayDeleteStockDocuments() && m_grid->currentRow() >= 0
        && m_headings.summary == 0;
}

void DocumentQueryWindow::afterDeletion(const std::function<void()> &deletion, const QString &doneMessage)
{
    try {
        deletion();
    } catch (const RecordGone &) {
        requery();
        Messages::info(this, RecordGone::text());
        return;
    }
    // The deletion is stored: say so even when reading the list again fails (that failure then
    // reaches the error box on its own).
    try {
        requery();
    } catch (...) {
        Messages::info(this, doneMessage);
        throw;
    }
    Messages::info(this, doneMessage);
}

void DocumentQueryWindow::print()
{
    PrintService *printer = PrintService::instance();
    // Without a print service or without rows, 打印 does nothing.
    if (!printer || m_grid->rows().isEmpty())
        return;
    QVariantMap variables = {{QStringLiteral("单位名称"), session().pubtitle},
                             {QStringLiteral("起始日期"), m_headings.from},
                             {QStringLiteral("截止日期"), m_headings.to},
                             {QStringLiteral("类别"), m_headings.category}};
    // The party heading goes under the kind's own variable name. For returns that name is 部门, and
    // it holds the all text.
    variables.insert(m_description.partyVariable, m_headings.party);
    printer->print(this, m_description.summary(m_headings.summary).reportName, m_grid->rows(), variables);
}
