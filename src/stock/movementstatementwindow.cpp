/*
 * Builds the window that asks for a period, runs the movement statement over it and shows one row
 * per item with footer totals, then prints what is shown. The constructor lays out the date
 * pickers and query button, the grid, and the print and quit buttons. query() checks the dates,
 * keeps them as ISO text in m_from and m_to and fills the grid. print() hands the grid's rows and
 * those kept dates to the print service. Printing is switched on only by a query that returned
 * rows, so the dates printed are those of the rows shown.
 */
#include "movementstatementwindow.h"
#include "widgets/buttons.h"
#include "core/session.h"
#include "widgets/datagrid.h"
#include "widgets/dateedit.h"
#include "widgets/enternavigation.h"
#include "widgets/guarded.h"
#include "widgets/messages.h"
#include "widgets/printservice.h"
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The form in which the dates of the last query are kept for the printout's header.
const QString IsoDate = QStringLiteral("yyyy-MM-dd");

using Buttons::button;
}

MovementStatementWindow::MovementStatementWindow(Database &db, QWidget *parent) : QWidget(parent), m_statement(db)
{
    setObjectName("Frmbgypzhcx");
    setWindowTitle(QStringLiteral("物料综合查询"));

    m_fromDate = DateEdit::create("DateTimePicker1");
    m_toDate = DateEdit::create("DateTimePicker2");
    m_queryButton = button("BitBtn1", QStringLiteral("查询"));
    auto *conditions = new QGroupBox(QStringLiteral("查询条件"));
    auto *conditionLine = new QHBoxLayout(conditions);
    // Each caption is set as the buddy label of its picker, and 16 pixels of space separate one
    // pair from the next.
    for (const auto &[caption, picker] : {std::pair{QStringLiteral("起始日期："), m_fromDate},
                                          std::pair{QStringLiteral("截止日期："), m_toDate}}) {
        auto *label = new QLabel(caption);
        label->setBuddy(picker);
        conditionLine->addWidget(label);
        conditionLine->addWidget(picker);
        conditionLine->addSpacing(16);
    }
    conditionLine->addWidget(m_queryButton);
    conditionLine->addStretch();

    m_grid = new DataGrid;
    m_grid->setObjectName("DBGridEh1");
    // buildGrid() needs m_grid to exist, and it must run before the resize below reads the grid's
    // fitted width.
    buildGrid();
    auto *results = new QGroupBox(QStringLiteral("查询结果"));
    auto *resultsLayout = new QVBoxLayout(results);
    resultsLayout->addWidget(m_grid);

    m_printButton = button("BitBtn2", QStringLiteral("打印"));
    // Off until a query returns rows; only query() switches it on.
    m_printButton->setEnabled(false);
    m_quitButton = button("BitBtn3", QStringLiteral("退出"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_printButton);
    buttons->addWidget(m_quitButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(conditions);
    layout->addWidget(results, 1);
    layout->addLayout(buttons);

    // Tab moves from the start date to the end date and on to the query button.
    setTabOrder(m_fromDate, m_toDate);
    setTabOrder(m_toDate, m_queryButton);
    EnterNavigation::install(this);
    // Query and print go through connectGuarded, while quit is a plain connection to close().
    connectGuarded(m_queryButton, &QPushButton::clicked, this, [this] { query(); });
    connectGuarded(m_printButton, &QPushButton::clicked, this, [this] { print(); });
    connect(m_quitButton, &QPushButton::clicked, this, &QWidget::close);

    m_fromDate->setFocus();
    // At least 900 pixels wide, wider when the columns need it: a fitted width of 1000 gives 1040,
    // one of 700 stays at 900.
    resize(std::max(900, m_grid->fittedWidth() + 40), 560);
}

void MovementStatementWindow::buildGrid()
{
    const auto left = Qt::AlignLeft | Qt::AlignVCenter, right = Qt::AlignRight | Qt::AlignVCenter;
    // The four text columns come first; the number columns are appended after them.
    QList<GridColumnDef> columns = {{QStringLiteral("编号"), "bgypbh", {}, left, 90},
                                    {QStringLiteral("名称"), "bgypmc", {}, left, 140},
                                    {QStringLiteral("规格"), "bgypgg", {}, left, 90},
                                    {QStringLiteral("计量单位"), "jldwmc", {}, left, 64}};
    const QStringList titles = {QStringLiteral("期初数量"), QStringLiteral("期初金额"), QStringLiteral("入库数量"),
                                QStringLiteral("入库金额"), QStringLiteral("出库数量"), QStringLiteral("出库金额"),
                                QStringLiteral("期末数量"), QStringLiteral("期末金额")};
    // titles is indexed by position, so numberColumns() must list opening, in, out and closing,
    // quantity before amount, matching the eight titles.
    const QStringList numbers = MovementStatement::numberColumns();
    for (qsizetype i = 0; i < numbers.size(); ++i)
        columns.append({titles[i], numbers[i], {}, right, 80});
    m_grid->setColumns(columns);
    m_grid->setSortMark("bgypbh", false);
    m_grid->setFooterBackground(QColor(255, 255, 200));
    // The code column's footer reads 合计, the name column's counts the rows, and each number
    // column's sums its values.
    m_grid->setFooter("bgypbh", DataGrid::Footer::Text, QStringLiteral("合计"));
    m_grid->setFooter("bgypmc", DataGrid::Footer::Count);
    for (const QString &number : numbers)
        m_grid->setFooter(number, DataGrid::Footer::Sum);
}

void MovementStatementWindow::query()
{
    const QDate from = m_fromDate->date(), to = m_toDate->date();
    // Equal dates are accepted as a one-day period; only an end before the start is refused, with
    // focus sent back to the end date.
    if (to < from) {
        Messages::info(this, QStringLiteral("起始日期不能大于截止日期！"));
        m_toDate->setFocus();
        return;
    }
    m_from = from.toString(IsoDate);
    m_to = to.toString(IsoDate);
    // Switched off before the run, so a run that fails leaves printing off rather than pairing old
    // rows with the new dates.
    m_printButton->setEnabled(false);
    m_grid->setRows(m_statement.run(from, to));
    // An empty result leaves printing off.
    m_printButton->setEnabled(!m_grid->rows().isEmpty());
}

void MovementStatementWindow::print()
{
    // Does nothing when there is no print service instance; otherwise the header carries the
    // session's pubtitle and the dates of the last query.
    if (PrintService *printing = PrintService::instance())
        printing->print(this, QStringLiteral("物料综合查询表"), m_grid->rows(),
                        {{QStringLiteral("单位名称"), session().pubtitle},
                         {QStringLiteral("起始日期"), m_from},
                         {QStringLiteral("截止日期"), m_to}});
}
