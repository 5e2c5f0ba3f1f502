/*
 * Builds and drives the equipment registration window, which registers a new item or changes a
 * stored one through EquipmentRegistration. The constructor creates the inputs, places them in
 * groups, wires the lists so that category → subcategory → detail grid and department → persons
 * stay consistent, and then starts a new item. Whether the code field is empty decides the mode:
 * empty means a new item, and a code means one loaded by loadForEdit, whose locked inputs are
 * disabled. save() reads every input into an EquipmentItem, checks it, then calls saveNew or
 * saveChanges. Object names matter: lock lists, check's focus target and saveChanges's enabled set
 * all match inputs by object name.
 */
#include "equipmentregistrationwindow.h"
#include "core/dberror.h"
#include "core/commands.h"
#include "core/gbk.h"
#include "core/session.h"
#include "widgets/codenamelist.h"
#include "widgets/commandhost.h"
#include "widgets/datagrid.h"
#include "widgets/dateedit.h"
#include "widgets/enternavigation.h"
#include "widgets/gbklimit.h"
#include "widgets/guarded.h"
#include "widgets/lockedlook.h"
#include "widgets/messages.h"
#include "widgets/numericentryfilter.h"
#include "widgets/pictureservice.h"
#include "widgets/printservice.h"
#include "widgets/buttons.h"
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// The code field: white on the dark blue of hot-tracked items.
const QColor CodeBackground(0, 102, 204);

// The object name is what lockedInputs, check's focus target and saveChanges's enabled set compare
// against, so it must stay as given.
QLineEdit *lineEdit(const char *name, const QString &initial = {})
{
    auto *e = new QLineEdit(initial);
    e->setObjectName(name);
    return e;
}

// The minimum contents length of ten, with the adjust policy, keeps the width the same whatever
// the longest name in the list is. The tooltip tells where the list's choices are set up.
CodeNameList *codeNameList(const char *name, const QString &hint = {})
{
    auto *c = new CodeNameList;
    c->setObjectName(name);
    c->setToolTip(hint);
    c->setMinimumContentsLength(10);
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return c;
}

using Buttons::button;

// The button is flat and takes no focus, so Tab and Enter navigation pass over it. Its width is
// the caption's advance plus 12 pixels.
QPushButton *shortcutButton(const char *name)
{
    QPushButton *b = button(name, QStringLiteral("增加"));
    b->setToolTip(QStringLiteral("增加"));
    b->setFlat(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedWidth(b->fontMetrics().horizontalAdvance(b->text()) + 12);
    return b;
}

// Only the input stretches, so the add button keeps its fixed width beside it.
QHBoxLayout *withButton(QWidget *input, QPushButton *add)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(2);
    row->addWidget(input, 1);
    row->addWidget(add);
    return row;
}

}

// buildInputs must run before the build*Group calls, which only place widgets it created. The
// grid, the detail-items button and the bottom buttons are created inside the group builders, so
// the connections below come after the layout.
EquipmentRegistrationWindow::EquipmentRegistrationWindow(Database &db, QWidget *parent) : QWidget(parent), m_db(db), m_registration(db)
{
    setWindowTitle(QStringLiteral("设备登记"));
    setObjectName("Frmzcrl");
    buildInputs();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(buildBasicGroup());
    auto *middle = new QHBoxLayout;
    middle->addWidget(buildDetailGroup(), 3);
    middle->addWidget(buildConditionGroup(), 2);
    layout->addLayout(middle, 1);
    layout->addWidget(buildButtons());

    // A category change refills the subcategories and, through them, the grid. A department change
    // narrows the person list. A row change in the grid only updates the note.
    connectGuarded(m_categoryList, &QComboBox::currentIndexChanged, this, [this] { categoryChanged(); });
    connectGuarded(m_subcategoryList, &QComboBox::currentIndexChanged, this, [this] { subcategoryChanged(); });
    connectGuarded(m_departmentList, &QComboBox::currentIndexChanged, this, [this] { departmentChanged(); });
    connect(m_grid, &DataGrid::currentRowChanged, this, [this] { showNote(); });
    connectGuarded(m_saveButton, &QPushButton::clicked, this, [this] { save(); });
    connectGuarded(m_newButton, &QPushButton::clicked, this, [this] { newItem(); });
    connectGuarded(m_printButton, &QPushButton::clicked, this, [this] { print(); });
    connectGuarded(m_picturesButton, &QPushButton::clicked, this, [this] { pictures(); });
    connect(m_quitButton, &QPushButton::clicked, this, &QWidget::close);
    connectGuarded(m_helpButton, &QPushButton::clicked, this, [this] {
        if (HelpService *help = HelpService::instance())
            help->showHelp(windowTitle());
    });
    // Each add button opens the maintenance command for its list through CommandHost::runInstead.
    // The init-capture is there because a structured binding cannot be captured directly before
    // C++20.
    const std::pair<QPushButton *, QString> shortcuts[] = {
        {m_categoryAdd, Commands::EquipmentCategories}, {m_subcategoryAdd, Commands::EquipmentSubcategories},
        {m_unitAdd, Commands::EquipmentMeasureUnits},   {m_departmentAdd, Commands::Departments},
        {m_personAdd, Commands::Persons},               {m_detailItemsButton, Commands::DetailItems}};
    for (const auto &[b, command] : shortcuts)
        connectGuarded(b, &QPushButton::clicked, this, [this, command = command] { CommandHost::runInstead(this, command); });
    // Escape closes the window from any focused child, not only from the window itself.
    auto *escape = new QShortcut(Qt::Key_Escape, this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    // Enter and Down in the grid are handled in eventFilter.
    m_grid->view()->installEventFilter(this);
    // Focus in the order the inputs are filled in, then the buttons.
    const QList<QWidget *> order{m_nameEdit,      m_specEdit,        m_categoryList,       m_subcategoryList,
                                 m_unitList,      m_quantityEdit,    m_purchaseAmountEdit, m_currentValueEdit,
                                 m_purchaseDateEdit, m_yearsEdit,    m_departmentList,     m_personList,
                                 m_financeEdit,   m_locationCombo,   m_purchasedFromCombo, m_maintainedByCombo,
                                 m_grid->view(),  m_conditionList,   m_remarkMemo,         m_saveButton,
                                 m_newButton,     m_printButton,     m_picturesButton,     m_quitButton,
                                 m_helpButton};
    // Each widget is linked to the one before it, so the 25 entries give 24 links from the name to
    // Help.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    EnterNavigation::install(this);

    // The lists must be filled before newItem, whose categoryChanged reads the chosen category.
    // applyLocks(false) only paints locked inputs, so a new item can still be typed into all of
    // them.
    guarded(this, [this] {
        fillLists();
        m_purchaseDateEdit->setDate(m_registration.now().date());
        applyLocks(false);
        // Every way of opening the window starts a new item; loading one for editing follows.
        newItem();
    });
    resize(900, 640);
}

// Each number passed to GbkLimit is that input's cap: 255 for name and spec, 50 for the finance
// number, and 100, 100 and 255 for the free-text combos.
void EquipmentRegistrationWindow::buildInputs()
{
    m_codeEdit = lineEdit("Edit1");
    m_codeEdit->setReadOnly(true);
    m_codeEdit->setFocusPolicy(Qt::NoFocus);
    m_codeEdit->setStyleSheet(QStringLiteral("QLineEdit { color: white; background-color: %1; }").arg(CodeBackground.name()));
    m_nameEdit = lineEdit("Edit2");
    GbkLimit::apply(m_nameEdit, 255);
    m_specEdit = lineEdit("Edit3");
    GbkLimit::apply(m_specEdit, 255);
    m_categoryList = codeNameList("lb1", QStringLiteral("“信息设置”—“资产类别”中设置可选项目。"));
    m_subcategoryList = codeNameList(
        "mxlb1", QStringLiteral("“信息设置”—“明细类别”中设置可选项目。根据所选择的明细类别，标识这类物品的详细指标会进行变化。"));
    m_unitList = codeNameList("jldw1");
    m_quantityEdit = lineEdit("Edit4", "1");
    m_purchaseAmountEdit = lineEdit("Edit5", "0");
    m_currentValueEdit = lineEdit("Edit6", "0");
    m_yearsEdit = lineEdit("Edit7", "1");
    // The four number inputs get the same filter, but their values stay text until check() reads
    // them.
    for (QLineEdit *e : {m_quantityEdit, m_purchaseAmountEdit, m_currentValueEdit, m_yearsEdit})
        NumericEntryFilter::apply(e, 2);
    m_purchaseDateEdit = DateEdit::create("DateTimePicker1", DateEdit::Format::Long);
    m_departmentList = codeNameList("bm1");
    m_personList = codeNameList("syr1");
    m_financeEdit = lineEdit("Edit8");
    GbkLimit::apply(m_financeEdit, 50);
    m_locationCombo = GbkLimit::freeTextCombo("ComboBox1", 100);
    m_purchasedFromCombo = GbkLimit::freeTextCombo("ComboBox2", 100);
    m_maintainedByCombo = GbkLimit::freeTextCombo("ComboBox3", 255);
    m_conditionList = codeNameList("dqzk1");
    // With Tab changing focus, the remark takes its place in the tab order instead of taking in a
    // tab character.
    m_remarkMemo = new QPlainTextEdit;
    m_remarkMemo->setObjectName("Memo2");
    m_remarkMemo->setTabChangesFocus(true);
    // The note shows the txsm of the grid's current row. It is read-only, cannot take focus, and
    // lockableInputs always skips it.
    m_noteMemo = new QPlainTextEdit;
    m_noteMemo->setObjectName("Memo1");
    m_noteMemo->setReadOnly(true);
    m_noteMemo->setFocusPolicy(Qt::NoFocus);
    m_noteMemo->setStyleSheet(QStringLiteral("QPlainTextEdit { color: red; }"));
    m_modeLabel = new QLabel;
    m_modeLabel->setObjectName("Label16");
    m_modeLabel->setStyleSheet(QStringLiteral("QLabel { color: blue; }"));
    m_categoryAdd = shortcutButton("SpeedButton1");
    m_subcategoryAdd = shortcutButton("SpeedButton2");
    m_unitAdd = shortcutButton("SpeedButton3");
    m_departmentAdd = shortcutButton("SpeedButton4");
    m_personAdd = shortcutButton("SpeedButton5");
}

// Each row holds up to two caption/input pairs: pair n puts its caption in grid column 2n and its
// input in 2n+1. For example, 小类 (n = 1) lands in columns 2 and 3. row is captured by reference,
// so each ++row moves the pairs after it down.
QWidget *EquipmentRegistrationWindow::buildBasicGroup()
{
    auto *box = new QGroupBox(QStringLiteral("基本信息"));
    box->setObjectName("GroupBox1");
    auto *g = new QGridLayout(box);
    int row = 0;
    const auto pair = [&](int column, const QString &caption, QWidget *input, QLayout *withAdd = nullptr) {
        g->addWidget(new QLabel(caption), row, column * 2, Qt::AlignRight);
        if (withAdd)
            g->addLayout(withAdd, row, column * 2 + 1);
        else
            g->addWidget(input, row, column * 2 + 1);
    };
    pair(0, QStringLiteral("系统编号："), m_codeEdit);
    // The mode label (新增 or 更新) sits in column 3, to the right of the code field.
    g->addWidget(m_modeLabel, row, 3);
    ++row;
    pair(0, QStringLiteral("名称："), m_nameEdit);
    pair(1, QStringLiteral("规格型号："), m_specEdit);
    ++row;
    pair(0, QStringLiteral("大类："), nullptr, withButton(m_categoryList, m_categoryAdd));
    pair(1, QStringLiteral("小类："), nullptr, withButton(m_subcategoryList, m_subcategoryAdd));
    ++row;
    pair(0, QStringLiteral("计量单位："), nullptr, withButton(m_unitList, m_unitAdd));
    pair(1, QStringLiteral("数量："), m_quantityEdit);
    ++row;
    pair(0, QStringLiteral("购置金额："), m_purchaseAmountEdit);
    pair(1, QStringLiteral("当前价值："), m_currentValueEdit);
    ++row;
    pair(0, QStringLiteral("购置日期："), m_purchaseDateEdit);
    pair(1, QStringLiteral("使用年限："), m_yearsEdit);
    ++row;
    pair(0, QStringLiteral("使用部门："), nullptr, withButton(m_departmentList, m_departmentAdd));
    pair(1, QStringLiteral("使用人："), nullptr, withButton(m_personList, m_personAdd));
    ++row;
    pair(0, QStringLiteral("财务编号："), m_financeEdit);
    pair(1, QStringLiteral("存放位置："), m_locationCombo);
    ++row;
    pair(0, QStringLiteral("购置单位："), m_purchasedFromCombo);
    pair(1, QStringLiteral("维修单位："), m_maintainedByCombo);
    // Only the input columns 1 and 3 stretch, so the captions keep their width.
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    return box;
}

QWidget *EquipmentRegistrationWindow::buildDetailGroup()
{
    auto *box = new QGroupBox(QStringLiteral("详细信息"));
    box->setObjectName("GroupBox2");
    m_grid = new DataGrid;
    m_grid->setObjectName("DBGridEh1");
    m_grid->setToolTip(QStringLiteral("可在“信息设置”—“明细类别项目”中灵活设定指标项目。"));
    // Two columns show the item name and its value. Only lbxmz can be edited. A value whose
    // trimmed text does not fit 255 by Gbk::fits is refused with failedMessage.
    m_grid->setColumns({{QStringLiteral("项目名称"), "lbxmmc", {}, Qt::AlignLeft | Qt::AlignVCenter, 110},
                        {QStringLiteral("项目值"), "lbxmz", {}, Qt::AlignLeft | Qt::AlignVCenter, 150}});
    m_grid->setEditable("lbxmz", [](int, const QString &value, QString &message) {
        if (Gbk::fits(value.trimmed(), 255))
            return true;
        message = EquipmentRegistration::failedMessage();
        return false;
    });
    // All detail text is blue. A row whose zdbz is "0" gets the locked background.
    m_grid->setRowColours([](const RowSet &rows, int r) {
        RowColours c;
        c.foreground = QColor(Qt::blue);
        if (rows.text(r, "zdbz") == QLatin1String("0"))
            c.background = LockedLook::Background;
        return c;
    });
    m_detailItemsButton = button("BitBtn7", QStringLiteral("自定义详细信息"));
    auto *noteBox = new QGroupBox(QStringLiteral("录入说明"));
    noteBox->setObjectName("GroupBox4");
    auto *noteLayout = new QVBoxLayout(noteBox);
    noteLayout->addWidget(m_noteMemo, 1);
    noteLayout->addWidget(m_detailItemsButton);
    auto *layout = new QHBoxLayout(box);
    layout->addWidget(m_grid, 1);
    // The fixed width of 170 leaves all remaining width to the grid.
    noteBox->setFixedWidth(170);
    layout->addWidget(noteBox);
    return box;
}

QWidget *EquipmentRegistrationWindow::buildConditionGroup()
{
    auto *box = new QGroupBox(QStringLiteral("设备状况"));
    box->setObjectName("GroupBox3");
    auto *g = new QGridLayout(box);
    g->addWidget(new QLabel(QStringLiteral("当前状况：")), 0, 0, Qt::AlignRight);
    g->addWidget(m_conditionList, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("说明：")), 1, 0, Qt::AlignRight | Qt::AlignTop);
    g->addWidget(m_remarkMemo, 1, 1);
    g->setRowStretch(1, 1);
    return box;
}

QWidget *EquipmentRegistrationWindow::buildButtons()
{
    m_saveButton = button("BitBtn1", QStringLiteral("保存"));
    m_newButton = button("BitBtn2", QStringLiteral("新建"));
    m_printButton = button("BitBtn3", QStringLiteral("打印"));
    m_picturesButton = button("BitBtn4", QStringLiteral("图片"));
    m_quitButton = button("BitBtn5", QStringLiteral("退出"));
    m_helpButton = button("BitBtn6", QStringLiteral("帮助"));
    auto *bar = new QWidget;
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_helpButton);
    row->addStretch();
    for (QPushButton *b : {m_saveButton, m_newButton, m_printButton, m_picturesButton, m_quitButton})
        row->addWidget(b);
    return bar;
}

// The subcategories are not filled here; categoryChanged does that for the chosen category. The
// person list starts with every valid person, and departmentChanged later narrows it to one
// department.
void EquipmentRegistrationWindow::fillLists()
{
    m_categoryList->fill(m_registration.categories(), "lbmc", "lbbh");
    m_unitList->fill(m_registration.units(), "jldwmc", "jldwbh");
    m_departmentList->fill(m_registration.departments(), "sybmmc", "sybmbh");
    m_personList->fill(m_registration.allPersons(), "syrmc", "syrbh");
    m_conditionList->fill(m_registration.conditions(), "zczkmc", "zczkbh");
}

// findChildren returns every descendant, so Qt's own unnamed children and those named "qt_…" are
// skipped. A line edit whose parent is a combo is left out, so an editable combo counts once,
// under its own name.
QList<QWidget *> EquipmentRegistrationWindow::lockableInputs() const
{
    // Text inputs, drop-down lists, the date picker and multi-line texts; never the code field,
    // which nobody types into.
    QList<QWidget *> inputs;
    for (QWidget *w : findChildren<QWidget *>()) {
        if (w == m_codeEdit || w == m_noteMemo || w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        if ((qobject_cast<QLineEdit *>(w) && !qobject_cast<QComboBox *>(w->parentWidget()))
            || qobject_cast<QComboBox *>(w) || qobject_cast<QDateEdit *>(w) || qobject_cast<QPlainTextEdit *>(w))
            inputs << w;
    }
    return inputs;
}

// Names are matched without regard to letter case. An empty list returns early and changes
// nothing. With disable set, locked inputs are also disabled, and saveChanges then leaves their
// fields unwritten because save() passes only enabled inputs.
void EquipmentRegistrationWindow::applyLocks(bool disable)
{
    const QStringList locked = m_registration.lockedInputs(session().pubczybh);
    if (locked.isEmpty())
        return;
    for (QWidget *w : lockableInputs()) {
        if (!locked.contains(w->objectName(), Qt::CaseInsensitive))
            continue;
        LockedLook::apply(w);
        if (disable)
            w->setEnabled(false);
    }
}

// Clearing the code field is what makes the next save go through saveNew. The lists, the date and
// the free-text combos keep the previous choice unless they had been disabled.
void EquipmentRegistrationWindow::newItem()
{
    m_modeLabel->setText(QStringLiteral("状态：新增"));
    m_codeEdit->clear();
    // A new item is never locked. An input the item shown before had locked still holds that
    // item's value, which the new item must not inherit unseen: it starts as in a new window.
    for (QWidget *w : lockableInputs()) {
        if (!w->isEnabled())
            startAfresh(w);
        w->setEnabled(true);
    }
    for (QLineEdit *e : {m_nameEdit, m_specEdit, m_financeEdit})
        e->clear();
    m_quantityEdit->setText("1");
    m_purchaseAmountEdit->setText("0");
    m_currentValueEdit->setText("0");
    m_yearsEdit->setText("1");
    m_remarkMemo->clear();
    // Also after a final or view-only item was shown here, a new item may be saved by an operator
    // who may register equipment (the window also opens from 设备查询 to look at an item).
    m_saveButton->setEnabled(session().mayRegisterEquipment());
    // The category is unchanged but is passed through categoryChanged again. With the code now
    // empty, detailValues returns the items with no stored values.
    categoryChanged();
    m_nameEdit->setFocus();
}

// CodeNameList is tested before QComboBox, since a CodeNameList is itself a combo box and would
// otherwise only have its edit text cleared. An empty list is left as it is.
void EquipmentRegistrationWindow::startAfresh(QWidget *input)
{
    if (auto *list = qobject_cast<CodeNameList *>(input)) {
        if (list->count() > 0)
            list->setCurrentIndex(0);
    } else if (auto *combo = qobject_cast<QComboBox *>(input)) {
        combo->clearEditText();
    } else if (auto *date = qobject_cast<QDateEdit *>(input)) {
        date->setDate(m_registration.now().date());
    } else if (auto *edit = qobject_cast<QLineEdit *>(input)) {
        edit->clear();
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(input)) {
        memo->clear();
    }
}

// subcategoryChanged is called directly after the refill, so the grid and the note follow the new
// first subcategory.
void EquipmentRegistrationWindow::categoryChanged()
{
    m_subcategoryList->fill(m_registration.subcategories(m_categoryList->currentCode()), "mxlbmc", "mxlbbh");
    subcategoryChanged();
}

void EquipmentRegistrationWindow::subcategoryChanged()
{
    // The trimmed code is passed on: for a new item it is empty, and the rows carry no values.
    m_grid->setRows(m_registration.detailValues(m_codeEdit->text().trimmed(), m_subcategoryList->currentCode()));
    showNote();
}

void EquipmentRegistrationWindow::departmentChanged()
{
    m_personList->fill(m_registration.persons(m_departmentList->currentCode()), "syrmc", "syrbh");
}

// With no current row (-1), the note is cleared.
void EquipmentRegistrationWindow::showNote()
{
    const int row = m_grid->currentRow();
    m_noteMemo->setPlainText(row >= 0 ? m_grid->rows().text(row, "txsm") : QString());
}

const RowSet &EquipmentRegistrationWindow::detailRows() const
{
    return m_grid->rows();
}

// An unknown code still counts as loaded, since loadItem only shows a message and returns. The
// window then keeps the new item it opened with.
void EquipmentRegistrationWindow::loadForEdit(const QString &code)
{
    // Half a load (a read failing after the code was shown) must not be saved without its locks:
    // such a window starts a new item instead.
    bool loaded = false;
    guarded(this, [&] {
        loadItem(code);
        loaded = true;
    });
    if (!loaded)
        newItem();
}

void EquipmentRegistrationWindow::loadItem(const QString &code)
{
    {
        const std::optional<EquipmentItem> item = m_registration.load(code);
        if (!item) {
            Messages::info(this, RecordGone::text());
            return;
        }
        // From here on, a failing read would leave the window partly filled; loadForEdit then
        // replaces it with a new item.
        m_codeEdit->setText(code);
        m_modeLabel->setText(QStringLiteral("状态：更新"));
        m_nameEdit->setText(item->name);
        m_specEdit->setText(item->spec);
        m_quantityEdit->setText(item->quantity);
        m_purchaseAmountEdit->setText(item->purchaseAmount);
        m_currentValueEdit->setText(item->currentValue);
        m_yearsEdit->setText(item->yearsOfUse);
        m_financeEdit->setText(item->financeNumber);
        m_locationCombo->setEditText(item->location);
        m_purchasedFromCombo->setEditText(item->purchasedFrom);
        m_maintainedByCombo->setEditText(item->maintainedBy);
        // An invalid stored date leaves the picker at its current date.
        if (item->purchaseDate.isValid())
            m_purchaseDateEdit->setDate(item->purchaseDate);
        {
            // The lists are set one by one here; the chain runs once, below, for what was chosen.
            const QSignalBlocker b1(m_categoryList), b2(m_subcategoryList), b3(m_departmentList);
            // With the signals blocked, selecting the category does not refill the subcategories.
            // They are filled by hand before the stored subcategory is selected.
            m_categoryList->selectCode(item->categoryCode);
            m_subcategoryList->fill(m_registration.subcategories(m_categoryList->currentCode()), "mxlbmc", "mxlbbh");
            m_subcategoryList->selectCode(item->subcategoryCode);
            m_unitList->selectCode(item->unitCode);
            // The persons of the item's own department, so a save never gives the item a person
            // from the department that happened to be chosen before.
            m_departmentList->selectCode(item->departmentCode);
            // The persons are filled from the stored department code, not from the list's current
            // code, so a department code missing from the list still gives that department's
            // persons.
            m_personList->fill(m_registration.persons(item->departmentCode), "syrmc", "syrbh");
            m_personList->selectCode(item->personCode);
            m_conditionList->selectCode(item->conditionCode);
        }
        m_remarkMemo->setPlainText(item->remark);
        // subcategoryChanged runs after the blockers have gone. Because the code field now holds
        // the code, the grid shows the item's stored detail values.
        subcategoryChanged();
        // Here the locked inputs are disabled, so saveChanges never writes them.
        applyLocks(true);
        // Changing a stored item is qx8's, whatever the right to register new ones.
        m_saveButton->setEnabled(!EquipmentRegistration::isFinalCondition(item->conditionCode)
                                 && session().mayChangeRegisteredEquipment());
    }
}

// Numbers are taken as typed text; check() turns empty amounts and an empty years of use into "0".
// The free-text combos are read by their current text, so typed values that are not in their lists
// count too.
EquipmentItem EquipmentRegistrationWindow::currentItem() const
{
    EquipmentItem item;
    item.name = m_nameEdit->text();
    item.spec = m_specEdit->text();
    item.categoryCode = m_categoryList->currentCode();
    item.subcategoryCode = m_subcategoryList->currentCode();
    item.unitCode = m_unitList->currentCode();
    item.quantity = m_quantityEdit->text();
    item.purchaseAmount = m_purchaseAmountEdit->text();
    item.currentValue = m_currentValueEdit->text();
    item.yearsOfUse = m_yearsEdit->text();
    item.purchaseDate = m_purchaseDateEdit->date();
    item.departmentCode = m_departmentList->currentCode();
    item.personCode = m_personList->currentCode();
    item.financeNumber = m_financeEdit->text();
    item.conditionCode = m_conditionList->currentCode();
    item.location = m_locationCombo->currentText();
    item.purchasedFrom = m_purchasedFromCombo->currentText();
    item.maintainedBy = m_maintainedByCombo->currentText();
    item.remark = m_remarkMemo->toPlainText();
    return item;
}

void EquipmentRegistrationWindow::save()
{
    EquipmentItem item = currentItem();
    // check() uses the shown texts of the lists to tell whether anything could be chosen at all.
    const EquipmentLists lists{m_categoryList->currentText(), m_subcategoryList->currentText(), m_unitList->currentText(),
                               m_departmentList->currentText(), m_personList->currentText()};
    const std::optional<EquipmentCheck> failed = EquipmentRegistration::check(item, lists);
    // Empty amounts and years of use read "0" from here on, as they are saved.
    m_purchaseAmountEdit->setText(item.purchaseAmount);
    m_currentValueEdit->setText(item.currentValue);
    m_yearsEdit->setText(item.yearsOfUse);
    if (failed) {
        Messages::info(this, failed->message);
        // The focus target is found by object name, so the names check() returns must match those
        // set in buildInputs.
        if (auto *w = findChild<QWidget *>(failed->input))
            w->setFocus();
        return;
    }
    // A final condition is saved only after OK. Cancel returns with nothing saved and the window
    // unchanged.
    if (EquipmentRegistration::isFinalCondition(item.conditionCode)
        && !Messages::askOkCancel(this, QStringLiteral("您确定要将设备状况更改为：[") + m_conditionList->currentText()
                                            + QStringLiteral("]吗？更改后将不能进行任何更改！")))
        return;
    // An empty code means a new item.
    const QString code = m_codeEdit->text().trimmed();
    if (code.isEmpty()) {
        EquipmentRegistration::Result r;
        try {
            r = m_registration.saveNew(item, m_grid->rows());
        } catch (const CommitUnknown &) {
            // The item may be registered already: saving it again from here could register it
            // twice. The operator checks in 设备查询; 新建 starts the next item.
            m_saveButton->setEnabled(false);
            throw;
        }
        // After a successful save the window resets for the next item, so the new code is not left
        // on screen.
        Messages::info(this, r.message);
        if (r.saved)
            newItem();
        return;
    }
    // Inputs disabled by applyLocks(true) are left out. The remark counts through its name
    // "Memo2".
    QSet<QString> enabled;
    for (QWidget *w : lockableInputs())
        if (w->isEnabled())
            enabled.insert(w->objectName());
    // After a successful change the window closes. On failure it stays open with the typed values.
    const EquipmentRegistration::Result r = m_registration.saveChanges(code, item, enabled, m_grid->rows());
    Messages::info(this, r.message);
    if (r.saved)
        close();
}

// Printing needs a code, so only a loaded item can be printed: a new item is cleared again as soon
// as it is saved. Without a print service the call does nothing.
void EquipmentRegistrationWindow::print()
{
    if (m_codeEdit->text().isEmpty()) {
        Messages::info(this, QStringLiteral("请先保存，才能打印！"));
        return;
    }
    PrintService *printer = PrintService::instance();
    if (!printer)
        return;
    // The keys are the template's field names. The purchase date goes in as a date, not text, and
    // the grid rows go along as the detail data.
    const QVariantMap variables{
        {QStringLiteral("名称"), m_nameEdit->text()},
        {QStringLiteral("规格型号"), m_specEdit->text()},
        {QStringLiteral("类别"), m_categoryList->currentText()},
        {QStringLiteral("明细类别"), m_subcategoryList->currentText()},
        {QStringLiteral("数量"), m_quantityEdit->text()},
        {QStringLiteral("计量单位"), m_unitList->currentText()},
        {QStringLiteral("原值"), m_purchaseAmountEdit->text()},
        {QStringLiteral("净值"), m_currentValueEdit->text()},
        {QStringLiteral("购建日期"), m_purchaseDateEdit->date()},
        {QStringLiteral("使用年限"), m_yearsEdit->text()},
        {QStringLiteral("使用部门"), m_departmentList->currentText()},
        {QStringLiteral("使用人"), m_personList->currentText()},
        {QStringLiteral("财务编号"), m_financeEdit->text()},
        {QStringLiteral("系统编号"), m_codeEdit->text()},
        {QStringLiteral("当前状况"), m_conditionList->currentText()},
        {QStringLiteral("说明"), m_remarkMemo->toPlainText()},
        {QStringLiteral("存放位置"), m_locationCombo->currentText()},
        {QStringLiteral("购置单位"), m_purchasedFromCombo->currentText()},
        {QStringLiteral("维修单位"), m_maintainedByCombo->currentText()},
        {QStringLiteral("单位名称"), session().pubtitle}};
    printer->print(this, QStringLiteral("设备档案表"), m_grid->rows(), variables);
}

// Like printing, pictures need a stored code. The last argument is set whenever Save is disabled,
// as for a final item or one the operator may not change.
void EquipmentRegistrationWindow::pictures()
{
    if (m_codeEdit->text().isEmpty()) {
        Messages::info(this, QStringLiteral("请先保存后，才能增加或查看图片！"));
        return;
    }
    if (PictureService *service = PictureService::instance())
        service->showPictures(this, m_codeEdit->text(), QStringLiteral("ZCZP"), QStringLiteral("设备：") + m_nameEdit->text(),
                              !m_saveButton->isEnabled());
}

bool EquipmentRegistrationWindow::eventFilter(QObject *watched, QEvent *event)
{
    // In the detail grid Enter goes on to the next value, as Tab does; going past the last row
    // (there are no rows to add) moves on to the condition. The key reaches the grid also while a
    // value is being typed (the cell's editor passes Enter and Down on); the grid's own delegate
    // then takes the value and closes the editor in a queued call, so moving on is queued after it:
    // moved at once, the focus would close the editor first and the delegate would hand the grid an
    // editor it no longer has.
    if (watched == m_grid->view() && event->type() == QEvent::KeyPress) {
        // Example with three rows: on row 2, last is true (2 + 1 ≥ 3), so Down also moves on,
        // while on row 0 Down is left to the grid. An empty grid counts as last.
        const int key = static_cast<QKeyEvent *>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        const int row = m_grid->currentRow();
        const bool last = row + 1 >= m_grid->rows().rowCount();
        if (enter || (key == Qt::Key_Down && last)) {
            QWidget *focus = QApplication::focusWidget();
            // Editing means the focus is inside the view but not the view itself, which is the
            // cell's editor.
            const bool editing = focus && focus != m_grid->view() && m_grid->view()->isAncestorOf(focus);
            if (editing)
                QMetaObject::invokeMethod(this, [this, row] { moveOnFromDetail(row); }, Qt::QueuedConnection);
            else
                moveOnFromDetail(row);
            // Consuming the key keeps the grid from moving its own current cell as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The row count is checked again because a queued call runs after the key event, once the editor
// has closed. Column 1 is the value column, so Enter keeps moving from value to value.
void EquipmentRegistrationWindow::moveOnFromDetail(int row)
{
    if (row + 1 >= m_grid->rows().rowCount()) {
        m_conditionList->setFocus(Qt::TabFocusReason);
        return;
    }
    m_grid->setCurrentRow(row + 1);
    m_grid->view()->setCurrentIndex(m_grid->view()->model()->index(row + 1, 1));
    m_grid->view()->setFocus(Qt::TabFocusReason);
}
