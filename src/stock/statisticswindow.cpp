/*
 * Builds the 统计分析 window: date and category conditions above a tab widget whose first
 * chartPageCount tabs come from m_chartPages. Each of those tabs holds a chart-or-note stack
 * beside a DataGrid. query() records the filter in m_filter and marks every chart page stale.
 * refreshCurrent() runs after a query, a tab change or a change of ranking basis, and refills only
 * the shown page through fill(), which queries Statistics, fills the grid and swaps in a chart
 * from StatisticsCharts::build(). print() and exportPicture() reuse the shown page's rows, so they
 * draw the same chart the window shows.
 */
#include "statisticswindow.h"
#include "documentqueries.h"
#include "stockchoices.h"
#include "core/database.h"
#include "core/decimals.h"
#include "core/session.h"
#include "widgets/buttons.h"
#include "widgets/codenamelist.h"
#include "widgets/commandhost.h"
#include "widgets/datagrid.h"
#include "widgets/dateedit.h"
#include "widgets/enternavigation.h"
#include "widgets/filedialogs.h"
#include "widgets/guarded.h"
#include "widgets/messages.h"
#include "widgets/printservice.h"
#include <QChart>
#include <QChartView>
#include <QHelpEvent>
#include <QToolTip>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QTabWidget>
#include <QVBoxLayout>

using Buttons::button;
using Kind = StatisticsCharts::Kind;

namespace {
// Cell alignments for text columns and for number columns.
const auto left = Qt::AlignLeft | Qt::AlignVCenter;
const auto right = Qt::AlignRight | Qt::AlignVCenter;

// A right-aligned column that rounds the value to decimals and writes it with Decimals::general; a
// null cell stays blank instead of showing 0.
GridColumnDef number(const QString &title, const QString &field, int decimals, int width = 90)
{
    GridColumnDef c{title, field, {}, right, width};
    c.display = [decimals](const QVariant &v) { return v.isNull() ? QString() : Decimals::general(Decimals::round(v.toDouble(), decimals)); };
    c.decimals = decimals;
    return c;
}

// Amounts keep the six decimals a quantity times a price can have, as the other queries show them.
GridColumnDef money(const QString &title, const QString &field, int width = 100)
{
    return number(title, field, 6, width);
}
}

StatisticsWindow::StatisticsWindow(Database &db, QWidget *parent) : QWidget(parent), m_db(db), m_statistics(db)
{
    setObjectName("Frmtjfx");
    setWindowTitle(QStringLiteral("统计分析"));

    m_fromDate = DateEdit::create("DateTimePicker1");
    m_toDate = DateEdit::create("DateTimePicker2");
    // The period starts on 1 January of the year of the end date's initial value.
    m_fromDate->setDate(QDate(m_toDate->date().year(), 1, 1));
    m_categoryList = new CodeNameList;
    m_categoryList->setObjectName("lb1");
    m_categoryList->setMinimumWidth(140);
    m_queryButton = button("BitBtn1", QStringLiteral("查询"));
    auto *conditions = new QGroupBox(QStringLiteral("查询条件"));
    auto *conditionLine = new QHBoxLayout(conditions);
    for (const auto &[caption, field] : {std::pair<QString, QWidget *>{QStringLiteral("起始日期："), m_fromDate},
                                         std::pair<QString, QWidget *>{QStringLiteral("截止日期："), m_toDate},
                                         std::pair<QString, QWidget *>{QStringLiteral("物料类别："), m_categoryList}}) {
        auto *label = new QLabel(caption);
        label->setBuddy(field);
        conditionLine->addWidget(label);
        conditionLine->addWidget(field);
        conditionLine->addSpacing(16);
    }
    conditionLine->addWidget(m_queryButton);
    conditionLine->addStretch();

    // The order must follow Kind's values. Tab i is m_chartPages[i], and the ranking handler
    // indexes the list by int(Kind::Ranking).
    m_chartPages = {{Kind::Departments, QStringLiteral("部门领用"), QStringLiteral("部门领用统计表")},
                    {Kind::Trend, QStringLiteral("领用趋势"), QStringLiteral("领用趋势表")},
                    {Kind::Ranking, QStringLiteral("物料排行"), QStringLiteral("物料排行表")},
                    {Kind::StockValue, QStringLiteral("库存金额"), QStringLiteral("库存金额表")}};
    m_rankByCombo = new QComboBox;
    m_rankByCombo->setObjectName("pxfs");
    m_rankByCombo->addItems({QStringLiteral("按领用金额"), QStringLiteral("按领用数量")});
    auto *rankBy = new QWidget;
    auto *rankByLine = new QHBoxLayout(rankBy);
    rankByLine->setContentsMargins(0, 0, 0, 0);
    auto *rankByLabel = new QLabel(QStringLiteral("排行依据："));
    rankByLabel->setBuddy(m_rankByCombo);
    rankByLine->addWidget(rankByLabel);
    rankByLine->addWidget(m_rankByCombo);
    rankByLine->addStretch();

    m_pages = new QTabWidget;
    m_pages->setObjectName("PageControl1");
    // Only the ranking page gets the 排行依据 row above its splitter; the other pages pass nullptr.
    for (ChartPage &page : m_chartPages)
        m_pages->addTab(buildPage(page, page.kind == Kind::Ranking ? rankBy : nullptr), page.title);

    m_helpButton = button("BitBtn15", QStringLiteral("帮助"));
    m_printButton = button("BitBtn2", QStringLiteral("打印"));
    m_pictureButton = button("BitBtn4", QStringLiteral("导出图片"));
    m_quitButton = button("BitBtn3", QStringLiteral("退出"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_helpButton);
    buttons->addStretch();
    for (QPushButton *b : {m_printButton, m_pictureButton, m_quitButton})
        buttons->addWidget(b);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(conditions);
    layout->addWidget(m_pages, 1);
    layout->addLayout(buttons);

    setTabOrder(m_fromDate, m_toDate);
    setTabOrder(m_toDate, m_categoryList);
    setTabOrder(m_categoryList, m_queryButton);
    EnterNavigation::install(this);
    connectGuarded(m_queryButton, &QPushButton::clicked, this, [this] { query(); });
    connectGuarded(m_printButton, &QPushButton::clicked, this, [this] { print(); });
    connectGuarded(m_pictureButton, &QPushButton::clicked, this, [this] { exportPicture(); });
    connect(m_quitButton, &QPushButton::clicked, this, &QWidget::close);
    connectGuarded(m_helpButton, &QPushButton::clicked, this, [this] {
        if (HelpService *h = HelpService::instance())
            h->showHelp(windowTitle());
    });
    // Showing a tab fills it if the last query has not reached it yet.
    connect(m_pages, &QTabWidget::currentChanged, this, [this] { guarded(this, [this] { refreshCurrent(); }); });
    // A new ranking basis marks only the ranking page stale. If that page is not shown, it is
    // refilled when it next appears.
    connect(m_rankByCombo, &QComboBox::currentIndexChanged, this, [this] {
        m_chartPages[int(Kind::Ranking)].stale = true;
        guarded(this, [this] { refreshCurrent(); });
    });

    resize(1180, 700);
    // The category list is filled before the first query, so the window opens with the current
    // year up to the end date already queried.
    guarded(this, [this] {
        m_categoryList->fill(StockChoices::categories(m_db), "bgyplbmc", "bgyplbbh", DocumentQueries::allText());
        query();
    });
    m_fromDate->setFocus();
}

// Takes only tool-tip events on a chart view's viewport. The viewport position is mapped to the
// scene, tipAt() supplies the text, and an empty text hides any tip that is showing. Returning
// true keeps the default tool-tip handling out; every other event goes on to QWidget.
bool StatisticsWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ToolTip)
        for (const ChartPage &page : std::as_const(m_chartPages))
            if (page.view && watched == page.view->viewport()) {
                const auto *help = static_cast<QHelpEvent *>(event);
                const QString tip = StatisticsCharts::tipAt(page.view->chart(), page.view->mapToScene(help->pos()));
                if (tip.isEmpty())
                    QToolTip::hideText();
                else
                    QToolTip::showText(help->globalPos(), tip, page.view->viewport());
                return true;
            }
    return QWidget::eventFilter(watched, event);
}

QWidget *StatisticsWindow::buildPage(ChartPage &page, QWidget *above)
{
    page.view = new QChartView;
    // Object names run chart1 to chart4, and grids DBGridEh1 to DBGridEh4, from the kind's value
    // plus one.
    page.view->setObjectName(QStringLiteral("chart%1").arg(int(page.kind) + 1));
    page.view->setRenderHint(QPainter::Antialiasing);
    page.view->setMinimumSize(360, 260);
    // A bar or month tells its value as a tool tip when the pointer rests on it.
    page.view->viewport()->installEventFilter(this);
    // The note is index 1 of the stack and the chart is index 0; fill() and showsNoData() rely on
    // this order.
    auto *note = new QLabel(noDataText());
    note->setAlignment(Qt::AlignCenter);
    note->setStyleSheet(QStringLiteral("color: rgb(110, 110, 110);"));
    page.chartOrNote = new QStackedWidget;
    page.chartOrNote->addWidget(page.view);
    page.chartOrNote->addWidget(note);
    page.grid = new DataGrid;
    page.grid->setObjectName(QStringLiteral("DBGridEh%1").arg(int(page.kind) + 1));
    buildGrid(page);
    // The table shows its columns whole; the chart takes the rest of the width.
    const int tableWidth = page.grid->fittedWidth() + 24;
    // The table is at least its fitted width, but is never forced past 560, and it may grow at
    // most 40 beyond the fitted width. A fitted width of 300 gives a minimum of 324 and a maximum
    // of 364; a fitted width of 700 gives 560 and 764.
    page.grid->setMinimumWidth(std::min(tableWidth, 560));
    page.grid->setMaximumWidth(tableWidth + 40);

    auto *splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(page.chartOrNote);
    splitter->addWidget(page.grid);
    // Extra width goes to chart and table in the ratio 3 to 2.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    // Neither side can be dragged shut.
    splitter->setChildrenCollapsible(false);
    auto *widget = new QWidget;
    auto *layout = new QVBoxLayout(widget);
    if (above)
        layout->addWidget(above);
    layout->addWidget(splitter, 1);
    return widget;
}

// Sets the columns and footer sums for each kind, and puts a 合计 label under the first column of
// any kind that has sums. StockValue has no sums, so it gets no footer label either.
void StatisticsWindow::buildGrid(ChartPage &page)
{
    QList<GridColumnDef> columns;
    QString first;
    QStringList sums;
    switch (page.kind) {
    case Kind::Departments:
        columns = {{QStringLiteral("领用部门"), "sybmmc", {}, left, 130}, money(QStringLiteral("领用金额"), "je"),
                   number(QStringLiteral("占比(%)"), "zb", 2, 70)};
        sums = {"je"};  // shares rounded one by one need not add up to 100 exactly
        break;
    case Kind::Trend:
        columns = {{QStringLiteral("月份"), "yf", {}, left, 80}, money(QStringLiteral("领用金额"), "ckje"),
                   money(QStringLiteral("入库金额"), "rkje")};
        sums = {"ckje", "rkje"};
        break;
    case Kind::Ranking:
        columns = {{QStringLiteral("编号"), "bgypbh", {}, left, 80}, {QStringLiteral("名称"), "bgypmc", {}, left, 120},
                   {QStringLiteral("规格"), "bgypgg", {}, left, 80}, {QStringLiteral("单位"), "jldwmc", {}, left, 50},
                   number(QStringLiteral("领用数量"), "sl", 2, 80), money(QStringLiteral("领用金额"), "je")};
        sums = {"sl", "je"};
        break;
    case Kind::StockValue:
        columns = {{QStringLiteral("日期"), "rq", {}, left, 100}, money(QStringLiteral("库存金额"), "je", 120)};
        break;
    }
    page.grid->setColumns(columns);
    page.grid->setFooterBackground(QColor(255, 255, 200));
    if (!sums.isEmpty()) {
        page.grid->setFooter(columns.first().field, DataGrid::Footer::Text, QStringLiteral("合计"));
        for (const QString &field : sums)
            page.grid->setFooter(field, DataGrid::Footer::Sum);
    }
    // The grid is read-only.
    page.grid->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

// A page added after a query receives the current category at once; a page added before the first
// query waits for query() to hand it over. The slot is invoked only when the page's meta-object
// declares setCategory(QString).
void StatisticsWindow::addPage(QWidget *page, const QString &title)
{
    m_pages->addTab(page, title);
    if (m_queried && page->metaObject()->indexOfMethod("setCategory(QString)") >= 0)
        QMetaObject::invokeMethod(page, "setCategory", Q_ARG(QString, m_filter.category));
}

void StatisticsWindow::query()
{
    const QDate from = m_fromDate->date(), to = m_toDate->date();
    // An end date before the start is refused and focus moves to the end date. The previous filter
    // and page contents stay as they were.
    if (to < from) {
        Messages::info(this, DocumentQueries::dateOrderMessage());
        m_toDate->setFocus();
        return;
    }
    m_filter = {from, to, m_categoryList->currentCode()};
    m_queried = true;
    // Every chart page is marked stale, but only the shown one is refilled now, by
    // refreshCurrent().
    for (ChartPage &page : m_chartPages)
        page.stale = true;
    // Tabs from chartPageCount onward are the pages added through addPage().
    for (int i = chartPageCount; i < m_pages->count(); ++i) {
        QWidget *page = m_pages->widget(i);
        if (page->metaObject()->indexOfMethod("setCategory(QString)") >= 0)
            QMetaObject::invokeMethod(page, "setCategory", Q_ARG(QString, m_filter.category));
    }
    refreshCurrent();
}

StatisticsWindow::ChartPage *StatisticsWindow::currentChartPage()
{
    const int index = m_pages->currentIndex();
    // Returns null when the shown tab is an added page or no tab is current.
    return index >= 0 && index < chartPageCount ? &m_chartPages[index] : nullptr;
}

bool StatisticsWindow::byQuantity() const
{
    // Index 1 is 按领用数量, following the order of the items added in the constructor.
    return m_rankByCombo->currentIndex() == 1;
}

void StatisticsWindow::refreshCurrent()
{
    ChartPage *page = currentChartPage();
    // Nothing is filled before the first query, even for a stale page.
    if (page && page->stale && m_queried)
        fill(*page);
    // The buttons are updated even when nothing is filled, so moving to an added page disables
    // printing and export.
    updateButtons();
}

void StatisticsWindow::fill(ChartPage &page)
{
    switch (page.kind) {
    case Kind::Departments: page.rows = m_statistics.departments(m_filter); break;
    case Kind::Trend: page.rows = m_statistics.trend(m_filter); break;
    case Kind::Ranking:
        page.rows = m_statistics.ranking(m_filter, byQuantity() ? Statistics::RankBy::Quantity : Statistics::RankBy::Amount);
        break;
    case Kind::StockValue: page.rows = m_statistics.stockValue(m_filter); break;
    }
    // Stale is cleared before the grid and chart are replaced with the new rows.
    page.stale = false;
    page.grid->setRows(page.rows);
    QChart *old = page.view->chart();
    if (page.rows.isEmpty()) {
        // An empty chart replaces the old one even though the note covers it, so tipAt() finds no
        // tips there.
        page.view->setChart(new QChart);
        page.chartOrNote->setCurrentIndex(1);
    } else {
        page.view->setChart(StatisticsCharts::build(page.kind, page.rows, font(), byQuantity()));
        page.chartOrNote->setCurrentIndex(0);
    }
    delete old;  // the view leaves a replaced chart to its owner
}

bool StatisticsWindow::showsNoData(int page) const
{
    // True when fill() left the note on top of the stack.
    return m_chartPages[page].chartOrNote->currentIndex() == 1;
}

void StatisticsWindow::updateButtons()
{
    const ChartPage *page = currentChartPage();
    // Printing and export need the shown chart page to hold non-empty rows from the last query.
    const bool chart = page && !page->stale && !page->rows.isEmpty();
    m_printButton->setEnabled(chart);
    m_pictureButton->setEnabled(chart);
}

QString StatisticsWindow::categoryText() const
{
    // An empty category code is reported as 全部; otherwise the list's current text is used.
    return m_filter.category.isEmpty() ? QStringLiteral("全部") : m_categoryList->currentText();
}

void StatisticsWindow::print()
{
    const ChartPage *page = currentChartPage();
    PrintService *printing = PrintService::instance();
    if (!page || page->rows.isEmpty() || !printing)
        return;
    const Kind kind = page->kind;
    const RowSet rows = page->rows;
    const bool quantity = byQuantity();
    PrintFigure figure;
    // Kind, rows and ranking basis are captured by value, so the print service can draw the chart
    // whenever it calls the callback, whatever happens to the page afterwards.
    figure.paint = [kind, rows, quantity](QPainter &painter, const QRectF &box, const QFont &font) {
        StatisticsCharts::paint(painter, box, kind, rows, font, quantity);
    };
    // The Ranking figure gets 130 mm of height and the other kinds 100 mm.
    figure.heightMm = kind == Kind::Ranking ? 130 : 100;
    printing->printWithFigure(this, page->reportName, rows,
                              {{QStringLiteral("单位名称"), session().pubtitle},
                               {QStringLiteral("起始日期"), m_filter.from.toString(Qt::ISODate)},
                               {QStringLiteral("截止日期"), m_filter.to.toString(Qt::ISODate)},
                               {QStringLiteral("类别"), categoryText()}},
                              figure);
}

void StatisticsWindow::exportPicture()
{
    const ChartPage *page = currentChartPage();
    if (!page || page->rows.isEmpty())
        return;
    // The suggested file name is the page title with .png appended.
    const QString path = FileDialogs::save(this, QStringLiteral("导出图片"), FileDialogs::Files::Picture, page->title + QStringLiteral(".png"),
                                           QStringLiteral("PNG 图片 (*.png);;SVG 图片 (*.svg)"), QStringLiteral("png"));
    if (path.isEmpty())
        return;
    // At least a page's width of detail, more when the window shows the chart larger.
    const QSize size = page->view->size().expandedTo(QSize(1000, 640));
    // For example, a view of 800 × 500 gives a 1000 × 640 picture, and a view of 1200 × 500 gives
    // 1200 × 640.
    if (StatisticsCharts::writePicture(path, size, page->kind, page->rows, font(), byQuantity()))
        Messages::info(this, QStringLiteral("已导出到：%1").arg(path));
    else
        Messages::info(this, QStringLiteral("导出失败，无法写入文件：%1").arg(path));
}
