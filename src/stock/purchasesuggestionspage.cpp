/*
 * Builds the page that asks for a number of days, runs the purchase suggestions for the page's
 * category as of the data clock's date, and shows them grouped by supplier with subtotal rows.
 * query() fills the grid, totals the item rows, prepares the printout header in m_printed and
 * rewrites the basis label with the date, the day count and the item count. print() sends the
 * grid's rows with that header. The category comes only from setCategory() and stays empty,
 * meaning all categories, until it is called. Print stays disabled until a query returns rows.
 */
#include "purchasesuggestionspage.h"
#include "core/database.h"
#include "core/dataclock.h"
#include "core/decimals.h"
#include "core/session.h"
#include "widgets/buttons.h"
#include "widgets/datagrid.h"
#include "widgets/enternavigation.h"
#include "widgets/guarded.h"
#include "widgets/printservice.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
const QString IsoDate = QStringLiteral("yyyy-MM-dd");

using Buttons::button;

// A null value stays blank, so the subtotal rows, which carry no daily use or projected stock,
// show empty cells in these columns.
QString twoPlaces(const QVariant &v)
{
    return v.isNull() ? QString() : Decimals::fixed(v.toDouble(), 2);
}
}

PurchaseSuggestionsPage::PurchaseSuggestionsPage(Database &db, QWidget *parent)
    : QWidget(parent), m_db(db), m_suggestions(db)
{
    setObjectName("PurchaseSuggestionsPage");
    setWindowTitle(QStringLiteral("采购建议"));

    m_daysEdit = new QSpinBox;
    m_daysEdit->setObjectName("daysEdit");
    // The same range run() accepts, 1..MaxDays, so the spin box cannot produce a value for which
    // run() throws invalid_argument.
    m_daysEdit->setRange(1, PurchaseSuggestions::MaxDays);
    m_daysEdit->setValue(PurchaseSuggestions::DefaultDays);
    m_daysEdit->setSuffix(QStringLiteral(" 天"));
    m_queryButton = button("queryButton", QStringLiteral("查询"));
    m_printButton = button("printButton", QStringLiteral("打印"));
    m_printButton->setEnabled(false);

    auto *conditions = new QGroupBox(QStringLiteral("查询条件"));
    auto *conditionLine = new QHBoxLayout(conditions);
    auto *label = new QLabel(QStringLiteral("预计天数："));
    label->setBuddy(m_daysEdit);
    conditionLine->addWidget(label);
    conditionLine->addWidget(m_daysEdit);
    conditionLine->addSpacing(16);
    conditionLine->addWidget(m_queryButton);
    conditionLine->addWidget(m_printButton);
    conditionLine->addSpacing(16);
    // Until the first query the label states the basis of the projection; query() replaces it with
    // the date, the days and the item count.
    m_basis = new QLabel(QStringLiteral("按近%1天的日均出库量预计，列出在预计天数内将低于库存下限的物料。")
                             .arg(PurchaseSuggestions::UsageDays));
    m_basis->setObjectName("basisLabel");
    conditionLine->addWidget(m_basis, 1);

    m_grid = new DataGrid;
    m_grid->setObjectName("suggestionsGrid");
    buildGrid();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(conditions);
    layout->addWidget(m_grid, 1);

    setTabOrder(m_daysEdit, m_queryButton);
    setTabOrder(m_queryButton, m_printButton);
    EnterNavigation::install(this);
    connectGuarded(m_queryButton, &QPushButton::clicked, this, [this] { query(); });
    connectGuarded(m_printButton, &QPushButton::clicked, this, [this] { print(); });
}

void PurchaseSuggestionsPage::buildGrid()
{
    const auto left = Qt::AlignLeft | Qt::AlignVCenter, right = Qt::AlignRight | Qt::AlignVCenter;
    // Daily use and projected stock are averages: shown (and exported) to two places.
    m_grid->setColumns({{QStringLiteral("供货商"), "gysmc", {}, left, 140},
                        {QStringLiteral("编号"), "bgypbh", {}, left, 80},
                        {QStringLiteral("名称"), "bgypmc", {}, left, 130},
                        {QStringLiteral("规格"), "bgypgg", {}, left, 80},
                        {QStringLiteral("计量单位"), "jldwmc", {}, left, 64},
                        {QStringLiteral("库存数量"), "kcsl", {}, right, 70},
                        {QStringLiteral("库存下限"), "kcxx", {}, right, 70},
                        {QStringLiteral("库存上限"), "kcsx", {}, right, 70},
                        {QStringLiteral("日均用量"), "rjyl", twoPlaces, right, 70, 2},
                        {QStringLiteral("预计库存"), "yjkc", twoPlaces, right, 70, 2},
                        {QStringLiteral("建议数量"), "jysl", {}, right, 70},
                        {QStringLiteral("最近单价"), "dj", {}, right, 70},
                        {QStringLiteral("金额"), "je", {}, right, 90}});
    // A supplier's subtotal row stands out from its items and stays out of the totals.
    m_grid->setRowColours([](const RowSet &rows, int row) {
        // Subtotal rows are those with a non-empty xj and get the two colours given here; item
        // rows keep the grid's default colours.
        return PurchaseSuggestions::isItem(rows, row) ? RowColours{} : RowColours{QColor(0, 0, 160), QColor(230, 238, 250)};
    });
    // Only item rows feed the footer sums, so the jysl and je that each subtotal row repeats for
    // its group are not counted twice.
    m_grid->setSummedRows(&PurchaseSuggestions::isItem);
    m_grid->setFooterBackground(QColor(255, 255, 200));
    m_grid->setFooter("gysmc", DataGrid::Footer::Text, QStringLiteral("合计"));
    m_grid->setFooter("jysl", DataGrid::Footer::Sum);
    m_grid->setFooter("je", DataGrid::Footer::Sum);
}

void PurchaseSuggestionsPage::setCategory(const QString &categoryCode)
{
    m_category = categoryCode;
}

void PurchaseSuggestionsPage::query()
{
    const int days = m_daysEdit->value();
    // The date comes from DataClock with the database; the same date feeds run(), the printout
    // header and the label.
    const QDate today = DataClock::now(m_db).date();
    // Switched off before the run, so a run that fails cannot leave the previous rows printable
    // under a changed query.
    m_printButton->setEnabled(false);
    m_grid->setRows(m_suggestions.run(days, m_category, today));
    // Only item rows are counted: two items of 3 and 5 units plus their group's subtotal row of 8
    // give 2 items and a quantity of 8, not 16.
    const PurchaseSuggestions::Totals totals = PurchaseSuggestions::totals(m_grid->rows());
    // Built here rather than in print(), so the header describes the query whose rows are shown
    // even if the days or the category change before printing.
    m_printed = {{QStringLiteral("单位名称"), session().pubtitle},
                 {QStringLiteral("日期"), today.toString(IsoDate)},
                 {QStringLiteral("预计天数"), days},
                 {QStringLiteral("类别"), m_suggestions.categoryName(m_category)},
                 {QStringLiteral("合计数量"), Decimals::general(totals.quantity)},
                 {QStringLiteral("合计金额"), Decimals::general(totals.amount)}};
    // With 30 days and 4 suggested items, the label reads that 30 days were projected from today
    // and 4 items need buying.
    m_basis->setText(QStringLiteral("%1起按近%2天的日均出库量预计%3天，共%4种物料需要采购。")
                         .arg(today.toString(IsoDate))
                         .arg(PurchaseSuggestions::UsageDays)
                         .arg(days)
                         .arg(totals.items));
    // An empty result, with no suggestions and no subtotal rows, leaves printing off.
    m_printButton->setEnabled(!m_grid->rows().isEmpty());
}

void PurchaseSuggestionsPage::print()
{
    // Does nothing when there is no print service instance; otherwise the rows are printed under
    // the header prepared by the last query.
    if (PrintService *printing = PrintService::instance())
        printing->print(this, QStringLiteral("采购建议表"), m_grid->rows(), m_printed);
}
