/*
 * Builds the 设备查询 window: a grid of query conditions above a result grid and a row of commands.
 * fillLists fills the choice lists from the database while the window is built. runQuery saves the
 * conditions in m_lastFilter, together with the department and person captions, and showRows runs
 * that filter through EquipmentQuery. showRows enables the row commands when the query returns
 * rows. The row commands act on the zcbh of the grid's current row. A deletion reruns the saved
 * filter, so the grid keeps following the conditions that produced it rather than any edited
 * since.
 */
#include "equipmentquerywindow.h"
#include "equipmentregistration.h"
#include "core/database.h"
#include "core/decimals.h"
#include "core/session.h"
#include "stock/stockchoices.h"
#include "widgets/codenamelist.h"
#include "widgets/commandhost.h"
#include "widgets/datagrid.h"
#include "widgets/dateedit.h"
#include "widgets/enternavigation.h"
#include "widgets/equipmenteditor.h"
#include "widgets/guarded.h"
#include "widgets/labelprint.h"
#include "widgets/messages.h"
#include "widgets/pictureservice.h"
#include "widgets/printservice.h"
#include "widgets/buttons.h"
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Wraps Buttons::button with a minimum width taken from the caption's pixel width. For example, a
// caption measuring 120 pixels gives a button at least 148 wide.
QPushButton *button(const char *name, const QString &text)
{
    QPushButton *b = Buttons::button(name, text);
    // Room for the whole caption: "详细信息查看/修改" is longer than the style's button allows.
    b->setMinimumWidth(b->fontMetrics().horizontalAdvance(text) + 28);
    return b;
}

// A code/name choice list whose size hint comes from a minimum of 10 characters, so a list that is
// empty or has short names does not shrink its column in the condition grid.
CodeNameList *list(const char *name)
{
    auto *l = new CodeNameList;
    l->setObjectName(name);
    l->setMinimumContentsLength(10);
    l->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return l;
}

QLineEdit *lineEdit(const char *name)
{
    auto *e = new QLineEdit;
    e->setObjectName(name);
    return e;
}

// The pickers start disabled. The toggled connection in buildControls enables them only while the
// purchase-date check box is ticked.
QDateEdit *datePicker(const char *name)
{
    QDateEdit *d = DateEdit::create(name, DateEdit::Format::Long);
    d->setEnabled(false);
    return d;
}

// Display function for numeric grid columns. A null or empty value shows as blank rather than 0;
// any other value is rounded to the given decimals before Decimals::general formats it. For
// example, 3.14159 with 2 decimals is rounded to 3.14 first.
std::function<QString(const QVariant &)> numberDisplay(int decimals)
{
    return [decimals](const QVariant &v) {
        if (v.isNull() || v.toString().isEmpty())
            return QString();
        return Decimals::general(Decimals::round(v.toDouble(), decimals));
    };
}
}

// buildControls must run first, because it creates m_grid and the lists that buildGrid and
// fillLists fill. Commands start disabled because the grid is empty until the first query. The
// width is the grid's fitted width plus 40, clamped: a fitted width of 1500 gives 1300, and 700
// gives 900.
EquipmentQueryWindow::EquipmentQueryWindow(Database &db, QWidget *parent) : QWidget(parent), m_db(db), m_query(db)
{
    setObjectName(QStringLiteral("Frmzccx"));
    setWindowTitle(QStringLiteral("设备查询"));
    buildControls();
    buildGrid();
    fillLists();
    EnterNavigation::install(this);
    enableRowCommands(false);
    resize(std::clamp(m_grid->fittedWidth() + 40, 900, 1300), 600);
}

// Creates every input and command, lays the conditions out as four rows with captions in even
// columns and inputs in odd ones, and connects the signals. Commands run inside guarded or
// connectGuarded.
void EquipmentQueryWindow::buildControls()
{
    m_departmentList = list("bm1");
    m_personList = list("syr1");
    m_categoryList = list("lb1");
    m_subcategoryList = list("mxlb1");
    m_conditionList = list("dqzk1");
    m_financeEdit = lineEdit("Edit1");
    m_codeEdit = lineEdit("Edit3");
    m_byDateCheck = new QCheckBox(QStringLiteral("按购置日期："));
    m_byDateCheck->setObjectName("CheckBox1");
    m_byDateCheck->setToolTip(QStringLiteral("选择按购置日期后，将查询在这个时间范围内购置的资产。"));
    m_fromDate = datePicker("DateTimePicker1");
    m_toDate = datePicker("DateTimePicker2");
    m_detailItemList = list("lbxm1");
    // The order of comparisonTexts must match DetailComparison, because currentFilter converts the
    // combo's index straight into that enum.
    m_comparisonCombo = new QComboBox;
    m_comparisonCombo->setObjectName("js");
    m_comparisonCombo->addItems(EquipmentQuery::comparisonTexts());
    m_detailValueEdit = lineEdit("Edit2");
    m_queryButton = button("BitBtn1", QStringLiteral("查询"));

    auto *conditions = new QGridLayout;
    // Puts a right-aligned caption at the given column and its input at column + 1. setBuddy ties
    // the caption to the input it labels.
    const auto labelled = [conditions](int row, int column, const QString &caption, QWidget *input) {
        auto *label = new QLabel(caption);
        label->setBuddy(input);
        conditions->addWidget(label, row, column, Qt::AlignRight);
        conditions->addWidget(input, row, column + 1);
    };
    labelled(0, 0, QStringLiteral("使用部门："), m_departmentList);
    labelled(0, 2, QStringLiteral("使用人："), m_personList);
    labelled(0, 4, QStringLiteral("设备状况："), m_conditionList);
    labelled(1, 0, QStringLiteral("设备大类："), m_categoryList);
    labelled(1, 2, QStringLiteral("设备小类："), m_subcategoryList);
    labelled(1, 4, QStringLiteral("财务编号："), m_financeEdit);
    auto *dates = new QHBoxLayout;
    dates->addWidget(m_fromDate, 1);
    dates->addWidget(new QLabel(QStringLiteral("—")));
    dates->addWidget(m_toDate, 1);
    // The check box sits in a caption column, and the date range spans input columns 1 to 3 of the
    // same row.
    conditions->addWidget(m_byDateCheck, 2, 0, Qt::AlignRight);
    conditions->addLayout(dates, 2, 1, 1, 3);
    labelled(2, 4, QStringLiteral("设备编号："), m_codeEdit);
    labelled(3, 0, QStringLiteral("明细项目："), m_detailItemList);
    auto *detail = new QHBoxLayout;
    detail->addWidget(m_comparisonCombo);
    detail->addWidget(m_detailValueEdit, 1);
    // The comparison and its value span columns 2 to 4, which leaves column 5 of that row for the
    // query button.
    conditions->addLayout(detail, 3, 2, 1, 3);
    conditions->addWidget(m_queryButton, 3, 5, Qt::AlignRight);
    // Only the input columns stretch, so captions keep their natural width when the window is
    // resized.
    for (int column : {1, 3, 5})
        conditions->setColumnStretch(column, 1);
    auto *conditionBox = new QGroupBox(QStringLiteral("查询条件"));
    conditionBox->setLayout(conditions);

    m_grid = new DataGrid;
    m_grid->setObjectName("DBGridEh1");
    m_grid->setSeveralRowsSelectable(true);  // labels for a choice of equipment
    auto *resultBox = new QGroupBox(QStringLiteral("查询结果"));
    auto *resultLayout = new QVBoxLayout(resultBox);
    resultLayout->addWidget(m_grid);

    m_deleteButton = button("BitBtn2", QStringLiteral("删除"));
    m_detailButton = button("BitBtn3", QStringLiteral("详细信息查看/修改"));
    m_picturesButton = button("BitBtn4", QStringLiteral("图片"));
    m_printButton = button("BitBtn5", QStringLiteral("打印"));
    m_labelButton = button("PrintLabels", QStringLiteral("打印标签"));
    m_quitButton = button("BitBtn6", QStringLiteral("退出"));
    m_helpButton = button("BitBtn15", QStringLiteral("帮助"));
    // The delete command is hidden without the delete right. deleteCurrent checks the right again
    // because it is public and can be called directly.
    m_deleteButton->setVisible(session().mayDeleteEquipment());
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_helpButton);
    buttons->addStretch();
    for (QPushButton *b : {m_deleteButton, m_detailButton, m_picturesButton, m_printButton, m_labelButton, m_quitButton})
        buttons->addWidget(b);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(conditionBox);
    layout->addWidget(resultBox, 1);
    layout->addLayout(buttons);

    // Enter in the equipment code runs the query at once and leaves the code selected for the next one.
    EnterNavigation::leaveEnterTo(m_codeEdit);
    connect(m_codeEdit, &QLineEdit::returnPressed, this, [this] {
        guarded(this, [this] { runQuery(); });
        m_codeEdit->selectAll();
    });
    // currentFilter copies both dates whatever the check box says; byPurchaseDate tells the query
    // whether to use them.
    connect(m_byDateCheck, &QCheckBox::toggled, this, [this](bool on) {
        m_fromDate->setEnabled(on);
        m_toDate->setEnabled(on);
    });
    // Detail items belong to a subcategory, so each change of subcategory refills them.
    connectGuarded(m_subcategoryList, &QComboBox::currentIndexChanged, this, [this] { fillDetailItems(); });
    connectGuarded(m_queryButton, &QPushButton::clicked, this, [this] { runQuery(); });
    connectGuarded(m_deleteButton, &QPushButton::clicked, this, [this] { deleteCurrent(); });
    connectGuarded(m_detailButton, &QPushButton::clicked, this, [this] { editCurrent(); });
    connectGuarded(m_picturesButton, &QPushButton::clicked, this, [this] { showPictures(); });
    connectGuarded(m_printButton, &QPushButton::clicked, this, [this] { print(); });
    connectGuarded(m_labelButton, &QPushButton::clicked, this, [this] { printLabels(); });
    // Activating a grid row does the same as the detail button.
    connectGuarded(m_grid, &DataGrid::rowActivated, this, [this] { editCurrent(); });
    connect(m_quitButton, &QPushButton::clicked, this, &QWidget::close);
    connectGuarded(m_helpButton, &QPushButton::clicked, this, [this] {
        if (HelpService *h = HelpService::instance())
            h->showHelp(windowTitle());
    });
}

// Maps grid titles to the fields of the query's rows. Numeric columns use numberDisplay with 2
// decimals and right alignment, and the date column formats through EquipmentQuery::dateText.
void EquipmentQueryWindow::buildGrid()
{
    const auto text = [](const QString &title, const QString &field) { return GridColumnDef{title, field}; };
    const auto number = [](const QString &title, const QString &field, int decimals) {
        return GridColumnDef{title, field, numberDisplay(decimals), Qt::AlignRight | Qt::AlignVCenter};
    };
    m_grid->setColumns({text(QStringLiteral("编号"), "zcbh"), text(QStringLiteral("名称"), "zcmc"),
                        text(QStringLiteral("规格"), "zcgg"), number(QStringLiteral("数量"), "sl", 2),
                        text(QStringLiteral("计量单位"), "jldwmc"), text(QStringLiteral("使用部门"), "sybmmc"),
                        text(QStringLiteral("使用人"), "syrmc"), text(QStringLiteral("存放位置"), "cfwz"),
                        text(QStringLiteral("设备大类"), "lbmc"), text(QStringLiteral("设备小类"), "mxlbmc"),
                        number(QStringLiteral("购置金额"), "yz", 2), number(QStringLiteral("当前价值"), "jz", 2),
                        GridColumnDef{QStringLiteral("购置日期"), "gjrq", &EquipmentQuery::dateText},
                        text(QStringLiteral("购置单位"), "gzdw"), text(QStringLiteral("维修单位"), "wxdw"),
                        number(QStringLiteral("使用年限"), "synx", 2), text(QStringLiteral("财务编号"), "cwbh"),
                        text(QStringLiteral("当前状况"), "zczkmc")});
    // Footer row: a caption under zcbh, the row count under zcmc, and sums of sl, yz and jz.
    m_grid->setFooter(QStringLiteral("zcbh"), DataGrid::Footer::Text, QStringLiteral("合计："));
    m_grid->setFooter(QStringLiteral("zcmc"), DataGrid::Footer::Count);
    for (const char *field : {"sl", "yz", "jz"})
        m_grid->setFooter(QString::fromLatin1(field), DataGrid::Footer::Sum);
    m_grid->setFooterBackground(QColor(255, 255, 200));
    // Items in a final condition (scrapped and the like) stand out in red.
    m_grid->setRowColours([](const RowSet &rows, int r) {
        // The test reads zczkbh, which has no grid column of its own, so the rows returned by the
        // query must carry it.
        return RowColours{EquipmentRegistration::isFinalCondition(rows.text(r, QStringLiteral("zczkbh"))) ? QColor(Qt::red) : QColor(),
                          QColor()};
    });
    // The grid is read-only; changes go through the editor that editCurrent opens.
    m_grid->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

// Each list is filled with one set of rows, its name and code columns, and an extra entry from
// EquipmentQuery::allText. fillDetailItems runs last so the detail items match whatever the
// subcategory list holds after filling.
void EquipmentQueryWindow::fillLists()
{
    const QString all = EquipmentQuery::allText();
    m_departmentList->fill(StockChoices::departments(m_db), "sybmmc", "sybmbh", all);
    m_personList->fill(StockChoices::allPersons(m_db), "syrmc", "syrbh", all);
    m_conditionList->fill(m_query.conditions(), "zczkmc", "zczkbh", all);
    m_subcategoryList->fill(m_query.subcategories(), "mxlbmc", "mxlbbh", all);
    m_categoryList->fill(m_query.categories(), "lbmc", "lbbh", all);
    fillDetailItems();
}

void EquipmentQueryWindow::fillDetailItems()
{
    // Without a subcategory there is no detail item to choose: "不使用" stays alone.
    const QString subcategory = m_subcategoryList->currentCode();
    // An empty RowSet that still names the two columns lets fill find its columns while offering
    // nothing but the noDetailText entry.
    m_detailItemList->fill(subcategory.isEmpty() ? RowSet({QStringLiteral("lbxmbh"), QStringLiteral("lbxmmc")})
                                                 : m_query.detailItems(subcategory),
                           "lbxmmc", "lbxmbh", EquipmentQuery::noDetailText());
}

// Reads every condition as it stands now. Text inputs are trimmed, except the detail value, which
// is passed as typed.
EquipmentFilter EquipmentQueryWindow::currentFilter() const
{
    EquipmentFilter f;
    f.department = m_departmentList->currentCode();
    f.person = m_personList->currentCode();
    f.category = m_categoryList->currentCode();
    f.subcategory = m_subcategoryList->currentCode();
    f.condition = m_conditionList->currentCode();
    f.financeNumber = m_financeEdit->text().trimmed();
    f.code = m_codeEdit->text().trimmed();
    f.byPurchaseDate = m_byDateCheck->isChecked();
    f.from = m_fromDate->date();
    f.to = m_toDate->date();
    f.detailItem = m_detailItemList->currentCode();
    // currentIndex is -1 when the combo has no current item; std::max turns that into 0, the first
    // comparison.
    f.comparison = DetailComparison(std::max(0, m_comparisonCombo->currentIndex()));
    f.detailValue = m_detailValueEdit->text();
    return f;
}

// Help, query and quit are not in this list, so they stay usable at all times.
void EquipmentQueryWindow::enableRowCommands(bool enabled)
{
    for (QPushButton *b : {m_deleteButton, m_detailButton, m_picturesButton, m_printButton, m_labelButton})
        b->setEnabled(enabled);
}

void EquipmentQueryWindow::runQuery()
{
    // The filter is saved before showRows so that a later deletion reruns exactly these
    // conditions.
    m_lastFilter = currentFilter();
    m_printedDepartment = m_departmentList->currentText();
    m_printedPerson = m_personList->currentText();
    showRows();
}

void EquipmentQueryWindow::showRows()
{
    // Commands are disabled and the grid emptied before the query runs, so if run throws, no stale
    // rows stay on screen for a command to act on.
    enableRowCommands(false);
    m_grid->setRows(RowSet());
    m_grid->setRows(m_query.run(m_lastFilter));
    enableRowCommands(!m_grid->rows().isEmpty());
}

// Does nothing without a current row, and nothing when EquipmentEditor::instance returns null.
void EquipmentQueryWindow::editCurrent()
{
    if (m_grid->rows().isEmpty() || m_grid->currentRow() < 0)
        return;
    if (EquipmentEditor *editor = EquipmentEditor::instance())
        editor->editEquipment(m_grid->currentValue(QStringLiteral("zcbh")).toString());
}

// Checks, in order, the right, a current row and the user's confirmation. If deleteItem throws
// RecordGone, the query is rerun before the message so the grid no longer lists that item.
void EquipmentQueryWindow::deleteCurrent()
{
    if (!session().mayDeleteEquipment())
        return;
    if (m_grid->rows().isEmpty() || m_grid->currentRow() < 0) {
        Messages::info(this, EquipmentQuery::nothingChosenMessage());
        return;
    }
    if (!Messages::askOkCancel(this, EquipmentQuery::deleteQuestion()))
        return;
    try {
        m_query.deleteItem(m_grid->currentValue(QStringLiteral("zcbh")).toString());
    } catch (const RecordGone &) {
        // Unlike the normal path below, showRows also resets the commands to match the refreshed
        // rows.
        showRows();
        Messages::info(this, RecordGone::text());
        return;
    }
    // The rows again; the commands stay as the query left them, so a second 删除 on an emptied
    // list says there is nothing to delete. The item is gone even when reading the list again
    // fails: the list is emptied then, so it never shows the deleted item.
    try {
        m_grid->setRows(m_query.run(m_lastFilter));
    } catch (...) {
        m_grid->setRows(RowSet());
        // The error still reaches the guarded caller, after the grid has been cleared.
        throw;
    }
}

// Prints the grid's rows as they stand, with three header values. The department and person are
// the captions saved by runQuery; both are empty before the first query.
void EquipmentQueryWindow::print()
{
    if (PrintService *printer = PrintService::instance())
        printer->print(this, QStringLiteral("设备明细表"), m_grid->rows(),
                       {{QStringLiteral("单位名称"), session().pubtitle},
                        {QStringLiteral("部门"), m_printedDepartment},
                        {QStringLiteral("使用人"), m_printedPerson}});
}

void EquipmentQueryWindow::printLabels()
{
    // Passes the whole grid, not one row, because labels are printed for the selected rows;
    // buildControls allows several rows to be selected.
    LabelPrint::print(this, *m_grid,
                      {QStringLiteral("设备"), QStringLiteral("设备标签"), EquipmentQuery::labelFields(), &EquipmentQuery::label},
                      {{QStringLiteral("单位名称"), session().pubtitle}});
}

void EquipmentQueryWindow::showPictures()
{
    // Does nothing without a current row, and nothing when PictureService::instance returns null.
    if (m_grid->rows().isEmpty() || m_grid->currentRow() < 0)
        return;
    if (PictureService *pictures = PictureService::instance())
        pictures->showPictures(this, m_grid->currentValue(QStringLiteral("zcbh")).toString(), QStringLiteral("ZCZP"),
                               QStringLiteral("设备：") + m_grid->currentValue(QStringLiteral("zcmc")).toString(), true);
}
