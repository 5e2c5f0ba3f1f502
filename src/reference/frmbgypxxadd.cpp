/*
 * A single dialog adds or changes one material item. startAdding prepares the form with an
 * editable code, and loadItem fills it from a row and locks the code. save hands the fields to
 * MaterialItems and closes the dialog once the result is Saved. While adding, typing the code
 * proposes the bar code and typing the name proposes the mnemonic. Edit1's read-only flag is what
 * marks add versus change. Only one dialog exists at a time, held through a guarded pointer that
 * empties itself when the dialog deletes itself on close.
 */
#include "frmbgypxxadd.h"
#include "pinyin.h"
#include "core/session.h"
#include "widgets/codenamelist.h"
#include "widgets/commandhost.h"
#include "widgets/enternavigation.h"
#include "widgets/gbklimit.h"
#include "widgets/guarded.h"
#include "widgets/messages.h"
#include "widgets/numericentryfilter.h"
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// This becomes null once the dialog deletes itself on close, so the next instance() call builds a
// fresh dialog.
QPointer<TFrmbgypxxadd> theWindow;

QLineEdit *edit(const char *name, const QString &hint = {}, const char *style = nullptr)
{
    // An empty hint leaves the tool tip empty, and a null style leaves the stylesheet untouched.
    auto *e = new QLineEdit;
    e->setObjectName(name);
    e->setToolTip(hint);
    if (style)
        e->setStyleSheet(style);
    return e;
}

QWidget *withAddButton(QWidget *list, QPushButton *add)
{
    auto *w = new QWidget;
    auto *row = new QHBoxLayout(w);
    // Zero margins let the list line up with the plain fields of the form. The list takes all
    // extra width and the button keeps its own size.
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(list, 1);
    row->addWidget(add);
    return w;
}
}

TFrmbgypxxadd *TFrmbgypxxadd::instance(Database &db, QWidget *parent)
{
    // The dialog is created only when none exists. An existing dialog is returned as it stands,
    // keeping its first parent.
    if (!theWindow)
        theWindow = new TFrmbgypxxadd(db, parent);
    return theWindow;
}

TFrmbgypxxadd *TFrmbgypxxadd::existing()
{
    // This returns null when no dialog is open, so callers can tell a fresh dialog from one
    // already in use.
    return theWindow;
}

TFrmbgypxxadd::TFrmbgypxxadd(Database &db, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_db(db), m_items(db)
{
    setObjectName("Frmbgypxxadd");
    setWindowTitle(QStringLiteral("物料增加"));
    // Closing deletes the dialog, and that is what clears theWindow.
    setAttribute(Qt::WA_DeleteOnClose);

    const char *keyStyle = "QLineEdit { color: red; background: rgb(255, 250, 220); }";
    const char *proposalStyle = "QLineEdit { background: rgb(255, 250, 220); }";
    Edit1 = edit("Edit1", QStringLiteral("编号必须为唯一值，输入后不可再修改。"), keyStyle);
    GbkLimit::apply(Edit1, 15);
    Edit2 = edit("Edit2");
    GbkLimit::apply(Edit2, 50);
    Edit3 = edit("Edit3");
    GbkLimit::apply(Edit3, 50);
    Edit4 = edit("Edit4", QStringLiteral("条形码必须为唯一值。是为了查找方便。"), proposalStyle);
    GbkLimit::apply(Edit4, 15);
    Edit7 = edit("Edit7", QStringLiteral("为了查找方便，一般是名称的首字母。"), proposalStyle);
    GbkLimit::apply(Edit7, 15);  // typing only: the proposal may be longer
    Edit5 = edit("Edit5");
    Edit6 = edit("Edit6");
    // Both stock limits start at zero, and NumericEntryFilter then restricts what can be typed
    // into them.
    Edit5->setText("0");
    Edit6->setText("0");
    NumericEntryFilter::apply(Edit5, 2);
    NumericEntryFilter::apply(Edit6, 2);
    m_units = new CodeNameList;
    m_units->setObjectName("dw1");
    m_categories = new CodeNameList;
    m_categories->setObjectName("lb1");
    m_status = new QComboBox;
    m_status->setObjectName("ComboBox1");
    m_status->addItems({QStringLiteral("有效"), QStringLiteral("无效")});

    auto *addCategory = new QPushButton(QStringLiteral("增加"));
    addCategory->setObjectName("SpeedButton1");
    auto *addUnit = new QPushButton(QStringLiteral("增加"));
    addUnit->setObjectName("SpeedButton2");
    // Flat buttons without focus stay out of the tab chain, so they are reached only by mouse.
    for (QPushButton *b : {addCategory, addUnit}) {
        b->setFlat(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
    }

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("所属类别："), withAddButton(m_categories, addCategory));
    form->addRow(QStringLiteral("编号："), Edit1);
    form->addRow(QStringLiteral("名称："), Edit2);
    form->addRow(QStringLiteral("规格："), Edit3);
    form->addRow(QStringLiteral("条形码："), Edit4);
    form->addRow(QStringLiteral("助记码："), Edit7);
    form->addRow(QStringLiteral("计量单位："), withAddButton(m_units, addUnit));
    form->addRow(QStringLiteral("库存上限："), Edit5);
    form->addRow(QStringLiteral("库存下限："), Edit6);
    form->addRow(QStringLiteral("是否有效："), m_status);
    auto *note = new QLabel(QStringLiteral("注：设为无效，相当于删除，在其它地方将无法看到或使用。"));
    note->setStyleSheet("color: red;");
    note->setWordWrap(true);

    m_save = new QPushButton(QStringLiteral("保存"));
    m_save->setObjectName("BitBtn1");
    auto *cancel = new QPushButton(QStringLiteral("取消"));
    cancel->setObjectName("BitBtn2");
    for (QPushButton *b : {m_save, cancel})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addLayout(buttons);

    // Tab runs from the code down to 取消 and ends at the category list, although the list is drawn
    // first in the form.
    const QList<QWidget *> order = {Edit1, Edit2, Edit3, Edit4, Edit7, m_units, Edit5, Edit6, m_status, m_save, cancel, m_categories};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    EnterNavigation::install(this);

    connect(Edit1, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The proposal follows the code only while adding. In loadItem the stored bar code is set
        // after the code, overwriting whatever this wrote.
        if (isAdding())
            Edit4->setText(text);
    });
    connect(Edit2, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (isAdding())
            Edit7->setText(Pinyin::initials(text, {false, true, false, 255}));
    });
    connectGuarded(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(addCategory, &QPushButton::clicked, this, [this] { openCommand(QStringLiteral("物料类别")); });
    connect(addUnit, &QPushButton::clicked, this, [this] { openCommand(QStringLiteral("计量单位")); });

    // 保存 stays disabled unless the session's pubqx29 value is exactly "1". The rest of the form
    // still works.
    m_save->setEnabled(session().pubqx29 == QLatin1String("1"));
    guarded(this, [this] {
        m_units->fill(m_items.units(), "jldwmc", "jldwbh");
        m_categories->fill(m_items.categories(), "bgyplbmc", "bgyplbbh");
    });
    resize(420, 420);
}

bool TFrmbgypxxadd::isAdding() const
{
    // Edit1 becomes editable in startAdding and read-only in loadItem, so this flag decides add
    // versus change.
    return !Edit1->isReadOnly();
}

void TFrmbgypxxadd::startAdding(const QString &category)
{
    // The all-categories code, or a code the list does not contain, falls back to the first
    // category. If the list is empty, nothing is selected.
    if (category == MaterialItems::AllCategories || !m_categories->selectCode(category))
        m_categories->setCurrentIndex(m_categories->count() > 0 ? 0 : -1);
    m_status->setCurrentIndex(0);
    Edit1->setReadOnly(false);
    Edit1->clear();  // empties the bar code through its proposal
    Edit1->setFocus();
}

void TFrmbgypxxadd::loadItem(const RowSet &rows, int row)
{
    m_categories->selectCode(rows.text(row, "bgyplbbh"));  // a retired category leaves the list as it was
    m_units->selectCode(rows.text(row, "jldwbh"));
    Edit1->setText(rows.text(row, "bgypbh"));
    Edit2->setText(rows.text(row, "bgypmc"));
    Edit3->setText(rows.text(row, "bgypgg"));
    Edit5->setText(rows.text(row, "kcsx"));
    Edit6->setText(rows.text(row, "kcxx"));
    // Bar code and mnemonic are set after code and name because edits to those two fields write
    // proposals into them. This order lets the stored values win.
    Edit4->setText(rows.text(row, "txm"));
    Edit7->setText(rows.text(row, "zjm"));
    Edit1->setReadOnly(true);
    // A stored status of "9" shows 无效, and any other value shows 有效.
    m_status->setCurrentIndex(rows.text(row, "zt") == QLatin1String("9") ? 1 : 0);
    Edit2->setFocus();
}

void TFrmbgypxxadd::save()
{
    MaterialItems::Entry e;
    e.adding = isAdding();
    e.code = Edit1->text();
    e.name = Edit2->text();
    e.spec = Edit3->text();
    e.barcode = Edit4->text();
    e.mnemonic = Edit7->text();
    e.unit = m_units->currentCode();
    e.category = m_categories->currentCode();
    e.upper = Edit5->text();
    e.lower = Edit6->text();
    e.retired = m_status->currentIndex() == 1;
    // m_items.save decides whether the entry is valid and stored. The dialog only reacts to the
    // result it returns.
    const MaterialItems::Result r = m_items.save(e);
    // The result names a widget by object name, for example "Edit2", and that field takes focus
    // before the message appears.
    if (!r.focus.isEmpty())
        if (auto *w = findChild<QWidget *>(r.focus))
            w->setFocus();
    // The message is shown in every case, including success.
    Messages::info(this, r.message);
    if (r.kind == MaterialItems::Result::Saved) {
        // saved is emitted before close, while the dialog still exists. close then deletes it.
        emit saved();
        close();
    }
}

void TFrmbgypxxadd::openCommand(const QString &command)
{
    CommandHost *host = CommandHost::instance();
    // Without a host, or without the right to the command, the dialog stays open after the
    // message.
    if (!host || !host->isCommandEnabled(command)) {
        Messages::info(this, QStringLiteral("您无此权限！"));
        return;
    }
    // The dialog closes first, so the command's window opens with this dialog already gone.
    close();
    host->invokeCommand(command);
}
