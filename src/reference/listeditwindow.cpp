/*
 * Builds one generic list-and-form editor from a ReferenceSpec. It has a grid of existing entries,
 * and a form with the code, one widget per spec field, an optional parent list and an optional
 * status box. Below them sit the 保存, new, 修改, 删除 and 退出 buttons. Field widgets are kept in
 * spec.fields order, and that shared index is how fieldText, setFieldText and modifyEntry match
 * widgets to columns. Adding versus modifying is carried only by the code edit's enabled state.
 * ReferenceEditor lists, checks, saves and removes entries; the window moves values between grid,
 * form and those results.
 */
#include "listeditwindow.h"
#include "core/session.h"
#include "widgets/codenamelist.h"
#include "widgets/commandhost.h"
#include "widgets/datagrid.h"
#include "widgets/enternavigation.h"
#include "widgets/gbklimit.h"
#include "widgets/guarded.h"
#include "widgets/messages.h"
#include "widgets/moduleregistry.h"
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// The light blue of an active title bar's gradient marks values that cannot be changed again.
const QColor lockedBackground(185, 209, 234);

QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setMinimumWidth(72);
    return b;
}

QLabel *note(const QString &text, const char *colour, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
    return l;
}
}

ListEditWindow::ListEditWindow(const ReferenceSpec &spec, Database &db, QWidget *parent)
    : QWidget(parent), m_spec(spec), m_db(db), m_editor(db, spec), m_grid(new DataGrid(this))
{
    // The object name is the spec's class name without its first character.
    setObjectName(spec.className.mid(1));
    setWindowTitle(spec.caption);
    setProperty(ModuleRegistry::SystemMenuOnly, true);

    auto *layout = new QVBoxLayout(this);
    QWidget *firstInFocus = nullptr;

    // The detail items choose at the top whose items are listed.
    const bool topChoice = spec.parent && spec.parent->filtersList;
    // When the parent filters the list, it sits in a box at the top and triggers reloadList.
    // Otherwise it is a form field saved with the entry.
    if (spec.parent) {
        m_parentList = new CodeNameList(this);
        m_parentList->setObjectName("bm1");
        m_parentList->setMinimumWidth(200);
    }
    QPushButton *help = nullptr;
    if (spec.hasHelp) {
        help = button(this, "BitBtn15", QStringLiteral("帮助"));
        help->setFocusPolicy(Qt::NoFocus);
        connect(help, &QPushButton::clicked, this, [this] {
            if (HelpService *h = HelpService::instance())
                h->showHelp(windowTitle());
        });
    }
    if (topChoice) {
        auto *top = new QGroupBox(QStringLiteral("明细类别"), this);
        auto *row = new QHBoxLayout(top);
        row->addWidget(new QLabel(spec.parent->label, top));
        row->addWidget(m_parentList, 1);
        row->addStretch();
        // The help button joins the top row when there is one, and otherwise the button row below.
        if (help)
            row->addWidget(help);
        layout->addWidget(top);
        firstInFocus = m_parentList;
        connectGuarded(m_parentList, &QComboBox::currentIndexChanged, this, [this] { reloadList(); });
    }

    auto *listBox = new QGroupBox(spec.caption, this);
    auto *listLayout = new QVBoxLayout(listBox);
    m_grid->setObjectName("DBGridEh1");
    listLayout->addWidget(m_grid);
    layout->addWidget(listBox, 1);
    QList<GridColumnDef> columns;
    for (const GridColumn &c : spec.gridColumns) {
        // Only a column named zt is shown through statusText. Every other column shows its raw
        // value.
        GridColumnDef def{c.title, c.column, {}};
        if (c.column == QLatin1String("zt"))
            def.display = [](const QVariant &v) { return ReferenceEditor::statusText(v); };
        columns << def;
    }
    m_grid->setColumns(columns);
    // Red text marks retired rows only when the spec has a status. The blue background marks rows
    // whose zdbz is "0" only when the spec asks for it. Both can apply to the same row.
    m_grid->setRowColours([&spec](const RowSet &rows, int r) {
        RowColours c;
        if (spec.hasStatus && ReferenceEditor::isRetired(rows.value(r, "zt")))
            c.foreground = Qt::red;
        if (spec.lightBlueWhenZdbzZero && rows.text(r, "zdbz") == QLatin1String("0"))
            c.background = lockedBackground;
        return c;
    });
    // Activating a row loads it into the form, just as 修改 does.
    connectGuarded(m_grid, &DataGrid::rowActivated, this, [this] { modifyEntry(); });

    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_codeEdit = new QLineEdit(this);
    m_codeEdit->setObjectName("Edit1");
    QList<QWidget *> focusOrder;
    if (firstInFocus)
        focusOrder << firstInFocus;
    focusOrder << m_grid->view();
    // A code drawn from a counter has no visible edit and no tab stop. The edit still exists
    // because its enabled state marks adding versus modifying.
    if (spec.counter) {
        m_codeEdit->hide();  // drawn from the counter
    } else {
        GbkLimit::apply(m_codeEdit, spec.codeMaxBytes);
        form->addRow(spec.codeLabel, m_codeEdit);
        focusOrder << m_codeEdit;
    }
    for (const ReferenceField &f : spec.fields) {
        QWidget *w;
        // Fields with fixed choices become combo boxes starting at their default choice. All
        // others are line edits, limited only when maxBytes is above zero.
        if (!f.choices.isEmpty()) {
            auto *combo = new QComboBox(this);
            combo->addItems(f.choices);
            combo->setCurrentIndex(f.defaultChoice);
            w = combo;
        } else {
            auto *edit = new QLineEdit(this);
            if (f.maxBytes > 0)
                GbkLimit::apply(edit, f.maxBytes);
            w = edit;
        }
        w->setObjectName(f.objectName);
        w->setToolTip(f.hint);
        m_fieldWidgets << w;
        focusOrder << w;
        form->addRow(f.label, w);
    }
    if (spec.parent && !topChoice) {
        form->addRow(spec.parent->label, m_parentList);
        focusOrder << m_parentList;
    }
    if (spec.hasStatus) {
        m_statusBox = new QComboBox(this);
        m_statusBox->setObjectName("ComboBox1");
        m_statusBox->addItems({QStringLiteral("有效"), QStringLiteral("无效")});
        form->addRow(QStringLiteral("是否有效："), m_statusBox);
        focusOrder << m_statusBox;
    }
    auto *formRow = new QHBoxLayout;
    formRow->addLayout(form, 1);
    auto *notes = new QVBoxLayout;
    if (!spec.redNote.isEmpty())
        notes->addWidget(note(spec.redNote, "red", this));
    if (!spec.blueNote.isEmpty())
        notes->addWidget(note(spec.blueNote, "blue", this));
    notes->addStretch();
    formRow->addLayout(notes, 1);
    layout->addLayout(formRow);

    m_saveButton = button(this, "BitBtn1", QStringLiteral("保存"));
    auto *newButton = button(this, "BitBtn2", spec.newButtonText);
    auto *modify = button(this, "BitBtn3", QStringLiteral("修改"));
    m_deleteButton = button(this, "BitBtn5", QStringLiteral("删除"));
    auto *quit = button(this, "BitBtn4", QStringLiteral("退出"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {m_saveButton, newButton, modify, m_deleteButton, quit})
        buttons->addWidget(b);
    if (help && !topChoice)
        buttons->addWidget(help);
    layout->addLayout(buttons);
    // Tab visits 退出 before 删除, although 删除 is drawn first.
    focusOrder << m_saveButton << newButton << modify << quit << m_deleteButton;
    for (qsizetype i = 1; i < focusOrder.size(); ++i)
        setTabOrder(focusOrder[i - 1], focusOrder[i]);

    connectGuarded(m_saveButton, &QPushButton::clicked, this, [this] { saveEntry(); });
    connect(newButton, &QPushButton::clicked, this, [this] { newEntry(); });
    connectGuarded(modify, &QPushButton::clicked, this, [this] { modifyEntry(); });
    connectGuarded(m_deleteButton, &QPushButton::clicked, this, [this] { deleteEntry(); });
    connect(quit, &QPushButton::clicked, this, &QWidget::close);
    EnterNavigation::install(this);

    // Only save and delete depend on the right. New and modify still let any user load entries
    // into the form.
    const bool right = mayChange();
    m_saveButton->setEnabled(right);
    m_deleteButton->setEnabled(right);
    // The parent list is filled before reloadList, so the first list already uses its current
    // code.
    guarded(this, [this] {
        if (m_parentList)
            m_parentList->fill(m_editor.parents(), m_spec.parent->nameColumn, m_spec.parent->codeColumn);
        reloadList();
    });
    m_grid->setSortMark(spec.initialSortColumn, false);
    // The window opens in adding mode with an empty form.
    newEntry();
    // More than four grid columns widen the window from 600 to 860.
    resize(spec.gridColumns.size() > 4 ? 860 : 600, 520);
}

bool ListEditWindow::mayChange() const
{
    const Session &s = session();
    switch (m_spec.right) {
    case ChangeRight::Organisation: return s.mayChangeOrganisation();
    case ChangeRight::EquipmentClassification: return s.mayChangeEquipmentClassification();
    case ChangeRight::MaterialMaster: return s.mayChangeMaterialMaster();
    }
    // A right outside the three listed cases grants nothing.
    return false;
}

bool ListEditWindow::isAdding() const
{
    return m_codeEdit->isEnabled();
}

QString ListEditWindow::fieldText(int index) const
{
    // A combo reports its position as text, so the second choice gives "1". Stored values are
    // therefore positions, not labels.
    if (auto *combo = qobject_cast<QComboBox *>(m_fieldWidgets[index]))
        return QString::number(combo->currentIndex());
    return static_cast<QLineEdit *>(m_fieldWidgets[index])->text();
}

void ListEditWindow::setFieldText(int index, const QString &text)
{
    if (auto *combo = qobject_cast<QComboBox *>(m_fieldWidgets[index])) {
        // The text is read as a position. For example, "5" on a combo with three choices is out of
        // range and selects the field's default, while text that is not a number reads as 0 and
        // selects the first choice.
        const int position = text.toInt();
        combo->setCurrentIndex(position >= 0 && position < combo->count() ? position : m_spec.fields[index].defaultChoice);
    } else {
        static_cast<QLineEdit *>(m_fieldWidgets[index])->setText(text);
    }
}

void ListEditWindow::focusField(int index)
{
    // CodeField goes to the code edit only when the code is typed. Otherwise a valid index focuses
    // that field, and any other index falls back to the first field, or to nothing when there are
    // no fields.
    if (index == ReferenceEditor::CodeField && !m_spec.counter)
        m_codeEdit->setFocus();
    else if (index >= 0 && index < m_fieldWidgets.size())
        m_fieldWidgets[index]->setFocus();
    else if (!m_fieldWidgets.isEmpty())
        m_fieldWidgets[0]->setFocus();
}

void ListEditWindow::reloadList()
{
    // Without a parent list, the editor is given an empty parent code.
    m_grid->setRows(m_editor.list(m_parentList ? m_parentList->currentCode() : QString()));
}

void ListEditWindow::newEntry()
{
    m_codeEdit->clear();
    for (int i = 0; i < m_fieldWidgets.size(); ++i)
        if (m_spec.fields[i].choices.isEmpty())  // a fixed list keeps its position
            setFieldText(i, {});
    m_codeEdit->setEnabled(true);
    if (m_statusBox)
        m_statusBox->setCurrentIndex(0);
    // Focus starts at the code, or at the first field when the code comes from a counter.
    focusField(m_spec.counter ? 0 : ReferenceEditor::CodeField);
}

void ListEditWindow::modifyEntry()
{
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    const RowSet &rows = m_grid->rows();
    m_codeEdit->setText(rows.text(row, m_spec.codeColumn));
    for (int i = 0; i < m_fieldWidgets.size(); ++i)
        setFieldText(i, rows.text(row, m_spec.fields[i].column));
    // A filtering parent list already shows the row's parent, so only a parent that is a form
    // field is set from the row.
    if (m_parentList && !m_spec.parent->filtersList)
        m_parentList->selectCode(rows.text(row, m_spec.parent->column));  // a retired parent leaves the list as it was
    if (m_statusBox)
        m_statusBox->setCurrentIndex(ReferenceEditor::isRetired(rows.value(row, "zt")) ? 1 : 0);
    // Disabling the code edit switches to modifying, which currentEntry then reports as adding
    // false.
    m_codeEdit->setEnabled(false);
    if (m_spec.modifyMovesFocus)
        focusField(0);
}

ReferenceEditor::Entry ListEditWindow::currentEntry() const
{
    ReferenceEditor::Entry e;
    e.adding = isAdding();
    e.code = m_codeEdit->text();
    for (int i = 0; i < m_fieldWidgets.size(); ++i)
        e.values << fieldText(i);
    // retired stays false whenever the spec has no status box.
    e.retired = m_statusBox && m_statusBox->currentIndex() == 1;
    if (m_parentList)
        e.parentCode = m_parentList->currentCode();
    return e;
}

void ListEditWindow::saveEntry()
{
    const ReferenceEditor::Entry entry = currentEntry();
    // check runs first, so the question below is asked only for an entry that passed. save runs
    // only after that pass and any confirmation.
    ReferenceEditor::Result r = m_editor.check(entry);
    // Cancelling the question returns without a message and leaves the form as typed.
    if (r.kind == ReferenceEditor::Result::Saved && m_spec.confirmCodeStartingWith9
        && m_codeEdit->text().startsWith(QLatin1Char('9'))
        && !Messages::askOkCancel(this, QStringLiteral("您确定要增加一个设备状况编号以9开头的记录吗？")))
        return;
    if (r.kind == ReferenceEditor::Result::Saved)
        r = m_editor.save(entry);
    // Saved and Failed move no focus. Any other result points at the field to correct.
    if (r.kind != ReferenceEditor::Result::Saved && r.kind != ReferenceEditor::Result::Failed)
        focusField(r.focus);
    // On a collision, the code edit takes the code that the editor returned.
    if (r.kind == ReferenceEditor::Result::Collision)
        m_codeEdit->setText(r.code);
    Messages::info(this, r.message);
    if (r.reloadList)
        reloadList();
    // After a successful save the form resets for the next entry.
    if (r.kind == ReferenceEditor::Result::Saved)
        newEntry();
}

void ListEditWindow::deleteEntry()
{
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    // The code comes from the selected grid row, not from the form, so deleting does not depend on
    // what is loaded into the form.
    const QString code = m_grid->rows().text(row, m_spec.codeColumn);
    if (!Messages::askOkCancel(this, QStringLiteral("您确定要删除吗？")))
        return;
    const ReferenceEditor::Removal removal = m_editor.remove(code);
    // A refused removal shows the editor's message and reloads only if the result asks for it. A
    // successful one reloads without a message.
    if (!removal.removed) {
        Messages::info(this, removal.message);
        if (removal.reloadList)
            reloadList();
        return;
    }
    reloadList();
}
