/*
 * Builds the single material item dialog and turns its fields into a MaterialItems::Entry for
 * saving. instance() creates the dialog on first request. The dialog deletes itself on close, and
 * the file-level QPointer then resets to null, so existing() returns null until instance() builds
 * a new one. A caller chooses the mode with startAdding() or loadItem(). The code field's
 * read-only flag is the only record of that mode: isAdding() reads it, and the two proposal
 * handlers check it. save() hands the Entry to MaterialItems::save, focuses the field the result
 * names, shows its message, and on Saved or Gone emits saved() and closes.
 */
#include "materialitemeditor.h"
#include "core/commands.h"
#include "pinyin.h"
#include "core/session.h"
#include "widgets/buttons.h"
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
// QPointer resets itself when WA_DeleteOnClose deletes the dialog, which is how instance() knows
// to build a new one.
QPointer<MaterialItemEditor> theWindow;

QLineEdit *edit(const char *name, const QString &hint = {}, const char *style = nullptr)
{
    auto *e = new QLineEdit;
    e->setObjectName(name);
    e->setToolTip(hint);
    if (style)
        e->setStyleSheet(style);
    return e;
}
}

// The parent is used only when the dialog is created; a later call from another window returns the
// existing dialog, which keeps its first parent.
MaterialItemEditor *MaterialItemEditor::instance(Database &db, QWidget *parent)
{
    if (!theWindow)
        theWindow = new MaterialItemEditor(db, parent);
    return theWindow;
}

MaterialItemEditor *MaterialItemEditor::existing()
{
    return theWindow;
}

MaterialItemEditor::MaterialItemEditor(Database &db, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_db(db), m_items(db)
{
    setObjectName("Frmbgypxxadd");
    setWindowTitle(QStringLiteral("物料增加"));
    setAttribute(Qt::WA_DeleteOnClose);

    const char *keyStyle = "QLineEdit { color: red; background: rgb(255, 250, 220); }";
    const char *proposalStyle = "QLineEdit { background: rgb(255, 250, 220); }";
    // The object names "Edit1", "Edit2", "dw1" and "lb1" are what MaterialItems::save returns as
    // Result::focus, and save() looks the widget up by that name, so these names must stay in step
    // with it.
    m_codeEdit = edit("Edit1", QStringLiteral("编号必须为唯一值，输入后不可再修改。"), keyStyle);
    GbkLimit::apply(m_codeEdit, 15);
    m_nameEdit = edit("Edit2");
    GbkLimit::apply(m_nameEdit, 50);
    m_specEdit = edit("Edit3");
    GbkLimit::apply(m_specEdit, 50);
    m_barcodeEdit = edit("Edit4", QStringLiteral("条形码必须为唯一值。是为了查找方便。"), proposalStyle);
    GbkLimit::apply(m_barcodeEdit, 15);
    m_mnemonicEdit = edit("Edit7", QStringLiteral("为了查找方便，一般是名称的首字母。"), proposalStyle);
    GbkLimit::apply(m_mnemonicEdit, 15);  // typing only: the proposal may be longer
    m_upperEdit = edit("Edit5");
    m_lowerEdit = edit("Edit6");
    // Both limits start at 0; MaterialItems also saves an emptied limit as 0, while text that is
    // not a number fails the save.
    m_upperEdit->setText("0");
    m_lowerEdit->setText("0");
    NumericEntryFilter::apply(m_upperEdit, 2);
    NumericEntryFilter::apply(m_lowerEdit, 2);
    m_unitList = new CodeNameList;
    m_unitList->setObjectName("dw1");
    m_categoryList = new CodeNameList;
    m_categoryList->setObjectName("lb1");
    m_statusCombo = new QComboBox;
    m_statusCombo->setObjectName("ComboBox1");
    m_statusCombo->addItems({QStringLiteral("有效"), QStringLiteral("无效")});

    auto *addCategory = new QPushButton(QStringLiteral("增加"));
    addCategory->setObjectName("SpeedButton1");
    auto *addUnit = new QPushButton(QStringLiteral("增加"));
    addUnit->setObjectName("SpeedButton2");
    for (QPushButton *b : {addCategory, addUnit}) {
        b->setFlat(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
    }

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("所属类别："), Buttons::withAddButton(m_categoryList, addCategory));
    form->addRow(QStringLiteral("编号："), m_codeEdit);
    form->addRow(QStringLiteral("名称："), m_nameEdit);
    form->addRow(QStringLiteral("规格："), m_specEdit);
    form->addRow(QStringLiteral("条形码："), m_barcodeEdit);
    form->addRow(QStringLiteral("助记码："), m_mnemonicEdit);
    form->addRow(QStringLiteral("计量单位："), Buttons::withAddButton(m_unitList, addUnit));
    form->addRow(QStringLiteral("库存上限："), m_upperEdit);
    form->addRow(QStringLiteral("库存下限："), m_lowerEdit);
    form->addRow(QStringLiteral("是否有效："), m_statusCombo);
    auto *note = new QLabel(QStringLiteral("注：设为无效，相当于删除，在其它地方将无法看到或使用。"));
    note->setStyleSheet("color: red;");
    note->setWordWrap(true);

    m_saveButton = new QPushButton(QStringLiteral("保存"));
    m_saveButton->setObjectName("BitBtn1");
    auto *cancel = new QPushButton(QStringLiteral("取消"));
    cancel->setObjectName("BitBtn2");
    for (QPushButton *b : {m_saveButton, cancel})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_saveButton);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addLayout(buttons);

    // The loop links each widget to the next: 12 widgets give 11 setTabOrder calls. The category
    // list comes last, after 取消, although it is the first row of the form.
    const QList<QWidget *> order = {m_codeEdit,  m_nameEdit,  m_specEdit,    m_barcodeEdit, m_mnemonicEdit, m_unitList,
                                    m_upperEdit, m_lowerEdit, m_statusCombo, m_saveButton,  cancel,         m_categoryList};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    EnterNavigation::install(this);

    // While adding, every change to the code replaces the bar code, so the bar code follows the
    // code until it is edited by hand after the code.
    connect(m_codeEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (isAdding())
            m_barcodeEdit->setText(text);
    });
    connect(m_nameEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (isAdding())
            m_mnemonicEdit->setText(Pinyin::initials(text, {false, true, false, 255}));
    });
    connectGuarded(m_saveButton, &QPushButton::clicked, this, [this] { save(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(addCategory, &QPushButton::clicked, this, [this] { openCommand(Commands::MaterialCategories); });
    connect(addUnit, &QPushButton::clicked, this, [this] { openCommand(Commands::MaterialMeasureUnits); });

    // Without the right the dialog still opens and shows the item, but it cannot be saved.
    m_saveButton->setEnabled(session().mayChangeMaterialMaster());
    // The lists are read once, here; MaterialItems::save checks again at save time that the chosen
    // category and unit still exist.
    guarded(this, [this] {
        m_unitList->fill(m_items.units(), "jldwmc", "jldwbh");
        m_categoryList->fill(m_items.categories(), "bgyplbmc", "bgyplbbh");
    });
    resize(420, 420);
}

bool MaterialItemEditor::isAdding() const
{
    return !m_codeEdit->isReadOnly();
}

void MaterialItemEditor::startAdding(const QString &category)
{
    // The tree root and a category not in the list (selectCode returns false) both fall back to
    // the first category, or to none when the list is empty, which save then reports at "lb1".
    if (category == MaterialItems::AllCategories || !m_categoryList->selectCode(category))
        m_categoryList->setCurrentIndex(m_categoryList->count() > 0 ? 0 : -1);
    m_statusCombo->setCurrentIndex(0);
    // Read-only must be cleared before clear(), because the bar code handler copies the code only
    // while adding.
    m_codeEdit->setReadOnly(false);
    m_codeEdit->clear();  // empties the bar code through its proposal
    m_codeEdit->setFocus();
}

void MaterialItemEditor::loadItem(const RowSet &rows, int row)
{
    m_categoryList->selectCode(rows.text(row, "bgyplbbh"));  // a retired category leaves the list as it was
    m_unitList->selectCode(rows.text(row, "jldwbh"));
    // The code and name are set before the bar code and mnemonic. If the dialog is still in adding
    // mode, their handlers overwrite the proposals, and the stored values set below then replace
    // them.
    m_codeEdit->setText(rows.text(row, "bgypbh"));
    m_nameEdit->setText(rows.text(row, "bgypmc"));
    m_specEdit->setText(rows.text(row, "bgypgg"));
    m_upperEdit->setText(rows.text(row, "kcsx"));
    m_lowerEdit->setText(rows.text(row, "kcxx"));
    m_barcodeEdit->setText(rows.text(row, "txm"));
    m_mnemonicEdit->setText(rows.text(row, "zjm"));
    m_codeEdit->setReadOnly(true);
    // Status "9" marks a retired item and maps to 无效 at index 1; any other value, empty included,
    // shows 有效.
    m_statusCombo->setCurrentIndex(rows.text(row, "zt") == QLatin1String("9") ? 1 : 0);
    m_nameEdit->setFocus();
}

void MaterialItemEditor::save()
{
    MaterialItems::Entry e;
    e.adding = isAdding();
    e.code = m_codeEdit->text();
    e.name = m_nameEdit->text();
    e.spec = m_specEdit->text();
    e.barcode = m_barcodeEdit->text();
    e.mnemonic = m_mnemonicEdit->text();
    e.unit = m_unitList->currentCode();
    e.category = m_categoryList->currentCode();
    e.upper = m_upperEdit->text();
    e.lower = m_lowerEdit->text();
    e.retired = m_statusCombo->currentIndex() == 1;
    const MaterialItems::Result r = m_items.save(e);
    // The widget is found among the dialog's children by the object name the result carries.
    if (!r.focus.isEmpty())
        if (auto *w = findChild<QWidget *>(r.focus))
            w->setFocus();
    Messages::info(this, r.message);
    // Gone also closes the dialog because the item no longer exists. Missing, Duplicate and Failed
    // keep the dialog open with what was typed.
    if (r.kind == MaterialItems::Result::Saved || r.kind == MaterialItems::Result::Gone) {
        emit saved();
        close();
    }
}

void MaterialItemEditor::openCommand(const QString &command)
{
    CommandHost::runInstead(this, command);
}
