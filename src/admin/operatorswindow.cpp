/*
 * Lists the operators in a tree and edits the selected one, or a new one, in the form on the
 * right. Each tree item shows an operator's name and carries the operator's code under CodeRole;
 * picking an item loads that operator from Operators and fills the form. The code field's
 * read-only state is the form's only mode flag: read-only means an existing operator is being
 * changed, editable means 保存 adds a new one. 增加 makes the code editable again, and 保存 runs its
 * checks in a fixed order, stopping at the first refusal with the field concerned focused.
 */
#include "operatorswindow.h"
#include "admin/operators.h"
#include "core/passwords.h"
#include "core/session.h"
#include "widgets/commandhost.h"
#include "widgets/enternavigation.h"
#include "widgets/gbklimit.h"
#include "widgets/guarded.h"
#include "widgets/messages.h"
#include "widgets/moduleregistry.h"
#include "widgets/buttons.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Item data role holding the operator code, so the displayed text can be the name and be renamed
// without losing the key used for loading.
constexpr int CodeRole = Qt::UserRole;

QPushButton *button(const char *name, const QString &text)
{
    // Gives every button of the form the same minimum width of 80.
    QPushButton *b = Buttons::button(name, text);
    b->setMinimumWidth(80);
    return b;
}

QLineEdit *edit(const char *name, int maxBytes)
{
    auto *e = new QLineEdit;
    e->setObjectName(name);
    GbkLimit::apply(e, maxBytes);
    return e;
}

QLabel *label(const char *name, const QString &text)
{
    auto *l = new QLabel(text);
    l->setObjectName(name);
    return l;
}
}

OperatorsWindow::OperatorsWindow(Database &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    setObjectName("Frmczysz");
    setWindowTitle(QStringLiteral("操作员设置"));
    setProperty(ModuleRegistry::SystemMenuOnly, true);

    m_tree = new QTreeWidget;
    m_tree->setObjectName("TreeView1");
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setFixedWidth(170);
    // The selection stays visible while the form on the right has the focus.
    m_tree->setStyleSheet(QStringLiteral("QTreeWidget::item:selected:!active { background: palette(highlight); "
                                         "color: palette(highlighted-text); }"));
    auto *hint = label("Label6", QStringLiteral("选择操作员后，在右边设置权限、口令等信息。"));
    hint->setStyleSheet(QStringLiteral("color: red"));
    hint->setWordWrap(true);
    hint->setFixedWidth(170);

    m_codeEdit = edit("Edit1", Operators::codeBytes);
    m_nameEdit = edit("Edit2", Operators::nameBytes);
    m_passwordEdit = edit("Edit3", Passwords::maxBytes);
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    auto *fields = new QHBoxLayout;
    fields->addWidget(label("Label1", QStringLiteral("编号：")));
    fields->addWidget(m_codeEdit);
    fields->addSpacing(12);
    fields->addWidget(label("Label2", QStringLiteral("姓名：")));
    fields->addWidget(m_nameEdit);
    fields->addSpacing(12);
    fields->addWidget(label("Label3", QStringLiteral("口令：")));
    fields->addWidget(m_passwordEdit);

    auto *rightsBox = new QGroupBox(QStringLiteral("权限"));
    rightsBox->setObjectName("GroupBox1");
    auto *grid = new QGridLayout(rightsBox);
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(4);
    // One check box per right, numbered from 1, placed three to a row: right 4 gives row 1, column
    // 0. m_rights index i therefore holds right i + 1.
    for (int right = 1; right <= Operators::rightCount; ++right) {
        auto *box = new QCheckBox(Operators::rightCaption(right));
        box->setObjectName(QStringLiteral("CheckBox%1").arg(right));
        grid->addWidget(box, (right - 1) / 3, (right - 1) % 3, Qt::AlignTop);  // a row of captioned and bare boxes lines up
        m_rights << box;
    }

    m_stateCombo = new QComboBox;
    m_stateCombo->setObjectName("ComboBox1");
    m_stateCombo->addItems({QStringLiteral("启用"), QStringLiteral("停用")});
    m_saveButton = button("BitBtn1", QStringLiteral("保存"));
    m_addButton = button("BitBtn2", QStringLiteral("增加"));
    m_quitButton = button("BitBtn3", QStringLiteral("退出"));
    m_helpButton = button("BitBtn15", QStringLiteral("帮助"));
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(label("Label4", QStringLiteral("是否启用：")));
    bottom->addWidget(m_stateCombo);
    bottom->addStretch();
    bottom->addWidget(m_saveButton);
    bottom->addWidget(m_addButton);
    bottom->addWidget(m_quitButton);
    bottom->addWidget(m_helpButton);

    auto *left = new QVBoxLayout;
    left->addWidget(m_tree, 1);
    left->addWidget(hint);
    auto *right = new QVBoxLayout;
    right->addLayout(fields);
    right->addWidget(rightsBox, 1);
    right->addLayout(bottom);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(right, 1);

    // Tab order only among the three text fields; EnterNavigation then handles the Enter key for
    // the whole window.
    setTabOrder(m_codeEdit, m_nameEdit);
    setTabOrder(m_nameEdit, m_passwordEdit);
    EnterNavigation::install(this);

    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *item) { guarded(this, [&] { showOperator(item); }); });
    // Index 1 is 停用. The warning follows only a change that reaches this signal, which is why
    // showOperator blocks it while it fills the form.
    connect(m_stateCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index == 1)
            Messages::info(this, Operators::StopWarning);
    });
    connectGuarded(m_saveButton, &QPushButton::clicked, this, [this] { save(); });
    connect(m_addButton, &QPushButton::clicked, this, &OperatorsWindow::prepareNew);
    connect(m_quitButton, &QPushButton::clicked, this, &QWidget::close);
    connect(m_helpButton, &QPushButton::clicked, this, [this] {
        if (HelpService *h = HelpService::instance())
            h->showHelp(windowTitle());
    });

    // At this point the code field is still editable and nothing is selected, so the form starts
    // out ready for a new operator.
    guarded(this, [this] { fillTree(); });
    m_codeEdit->setFocus();
}

void OperatorsWindow::fillTree()
{
    // Blocks currentItemChanged, so clearing and refilling the tree does not call showOperator for
    // the items going and coming.
    const QSignalBlocker quiet(m_tree);
    m_tree->clear();
    for (const OperatorEntry &e : Operators(m_db).list()) {
        auto *item = new QTreeWidgetItem(m_tree, {e.name});
        item->setData(0, CodeRole, e.code);
    }
    // Leaves nothing selected; the form keeps whatever it showed.
    m_tree->setCurrentItem(nullptr);
}

void OperatorsWindow::showOperator(QTreeWidgetItem *item)
{
    // No item (the selection cleared) or an operator that can no longer be loaded leaves the form
    // unchanged.
    if (!item)
        return;
    const auto op = Operators(m_db).load(item->data(0, CodeRole).toString());
    if (!op)
        return;
    m_codeEdit->setText(op->code);
    m_nameEdit->setText(op->name);
    // The stored password is never shown; the field starts empty, and saveChange checks a password
    // only when one is typed.
    m_passwordEdit->clear();
    // Read-only marks the form as showing an existing operator, which save uses to choose
    // saveChange over saveNew.
    m_codeEdit->setReadOnly(true);
    // QList::value gives false past the list's end, so an operator with fewer stored rights than
    // boxes has the remaining boxes unchecked.
    for (int i = 0; i < m_rights.size(); ++i)
        m_rights[i]->setChecked(op->rights.value(i));
    // Showing a stopped operator is no choice of "停用": no warning.
    const QSignalBlocker quiet(m_stateCombo);
    m_stateCombo->setCurrentIndex(op->stopped ? 1 : 0);
}

void OperatorsWindow::prepareNew()
{
    // Back to the new-operator mode. The 启用/停用 choice is left as it is.
    m_codeEdit->setReadOnly(false);
    m_codeEdit->clear();
    m_nameEdit->clear();
    m_passwordEdit->clear();
    for (QCheckBox *box : m_rights)
        box->setChecked(false);
    m_codeEdit->setFocus();
}

OperatorSettings OperatorsWindow::typedSettings() const
{
    OperatorSettings s;
    s.code = m_codeEdit->text();
    s.name = m_nameEdit->text();
    s.password = m_passwordEdit->text();
    // Rights in box order, so index i of the list is right i + 1.
    for (QCheckBox *box : m_rights)
        s.rights << box->isChecked();
    s.stopped = m_stateCombo->currentIndex() == 1;
    return s;
}

void OperatorsWindow::refuse(QWidget *field, const QString &message)
{
    // A null field shows only the message; selectAll applies only to line edits.
    if (field) {
        field->setFocus();
        if (auto *e = qobject_cast<QLineEdit *>(field))
            e->selectAll();
    }
    Messages::info(this, message);
}

void OperatorsWindow::save()
{
    const OperatorSettings s = typedSettings();
    // The name is checked before the code, so with both empty the name field gets the focus.
    if (s.name.trimmed().isEmpty())
        return refuse(m_nameEdit, Operators::NameMissing);
    if (s.code.trimmed().isEmpty())
        return refuse(m_codeEdit, Operators::CodeMissing);
    // Read-only code means the form shows an operator picked from the tree.
    const bool existing = m_codeEdit->isReadOnly();
    if (!(existing ? saveChange(s) : saveNew(s)))
        return;
    Messages::info(this, Operators::Saved);
    // Rights are read at login only: the running session keeps its menu.
    if (existing && s.code == session().pubczybh)
        Messages::info(this, Operators::ReloginHint);
}

// Checks for a changed operator, in order: the refusal from guardRefusal (no field focused), the
// password form only when one was typed, then the write itself, whose non-empty result is a
// refusal text.
bool OperatorsWindow::saveChange(const OperatorSettings &s)
{
    Operators operators(m_db);
    const QString refusal = operators.guardRefusal(s);
    if (!refusal.isEmpty()) {
        refuse(nullptr, refusal);
        return false;
    }
    if (Operators::hasPassword(s.password) && !Operators::passwordRefusal(s.password).isEmpty()) {
        refuse(m_passwordEdit, Operators::passwordRefusal(s.password));
        return false;
    }
    if (const QString late = operators.change(s); !late.isEmpty()) {
        refuse(nullptr, late);  // another workstation changed the operators meanwhile
        return false;
    }
    if (QTreeWidgetItem *item = m_tree->currentItem())
        item->setText(0, s.name);
    return true;
}

// A new operator must have a password in an accepted form; a code already present, or an add that
// fails, is reported as the code being taken.
bool OperatorsWindow::saveNew(const OperatorSettings &s)
{
    Operators operators(m_db);
    if (!Operators::hasPassword(s.password)) {
        refuse(m_passwordEdit, Operators::PasswordMissing);
        return false;
    }
    if (!Operators::passwordRefusal(s.password).isEmpty()) {
        refuse(m_passwordEdit, Operators::passwordRefusal(s.password));
        return false;
    }
    if (operators.exists(s.code) || !operators.add(s)) {
        refuse(m_codeEdit, Operators::CodeTaken);
        return false;
    }
    // The new operator joins the tree unselected; the form stays on the new entry.
    auto *item = new QTreeWidgetItem(m_tree, {s.name.trimmed()});
    item->setData(0, CodeRole, s.code);
    return true;
}
