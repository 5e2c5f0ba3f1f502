/*
 * Lets a stock window pick an item. ItemPickerWindows creates or reuses one picker through the
 * module registry and records which caller and ly opened it. choose then writes the chosen code
 * into that caller's fields and closes the picker. The list comes from MaterialItems for the
 * selected category, optionally without items whose stock is zero, and reloads whenever either
 * filter changes. The picker can also hand over to the item editor or show pictures of the current
 * item.
 */
#include "itempickerwindow.h"
#include "core/commands.h"
#include "categorytree.h"
#include "materialitemeditor.h"
#include "itembrowser.h"
#include "widgets/commandhost.h"
#include "widgets/datagrid.h"
#include "widgets/guarded.h"
#include "widgets/messages.h"
#include "widgets/moduleregistry.h"
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ItemPickerWindow::ItemPickerWindow(Database &db, QWidget *parent, bool hideZeroStock)
    : QWidget(parent), m_db(db), m_browser(new ItemBrowser(true))
{
    setObjectName("Frmbgypxxsele");
    setWindowTitle(QStringLiteral("物料信息选择"));
    auto *add = new QPushButton(QStringLiteral("增加物料"));
    add->setObjectName("SpeedButton1");
    add->setToolTip(QStringLiteral("增加办公用品"));
    add->setFlat(true);
    m_browser->findField()->setToolTip(QStringLiteral("输入办公用品编号或名称快速查找。"));
    m_hideZeroCheck = new QCheckBox(QStringLiteral("隐藏库存数量为0"));
    m_hideZeroCheck->setObjectName("CheckBox1");
    // The box is set before the toggled connection below, so this causes no reload. The single
    // load happens in the guarded block.
    m_hideZeroCheck->setChecked(hideZeroStock);
    auto *choose = new QPushButton(QStringLiteral("选择"));
    choose->setObjectName("BitBtn1");
    auto *pictures = new QPushButton(QStringLiteral("图片"));
    pictures->setObjectName("BitBtn3");
    auto *quit = new QPushButton(QStringLiteral("退出"));
    quit->setObjectName("BitBtn2");
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(add);
    bottom->addWidget(new QLabel(QStringLiteral("查找：")));
    bottom->addWidget(m_browser->findField(), 1);
    bottom->addWidget(m_hideZeroCheck);
    for (QPushButton *b : {choose, pictures, quit}) {
        b->setAutoDefault(false);
        bottom->addWidget(b);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_browser, 1);
    layout->addLayout(bottom);

    connectGuarded(add, &QPushButton::clicked, this, [this] { addItem(); });
    connect(choose, &QPushButton::clicked, this, &ItemPickerWindow::choose);
    connectGuarded(pictures, &QPushButton::clicked, this, [this] { showPictures(); });
    connect(quit, &QPushButton::clicked, this, &QWidget::close);
    connectGuarded(m_hideZeroCheck, &QCheckBox::toggled, this, [this] { reload(); });
    connectGuarded(m_browser, &ItemBrowser::categoryChanged, this, [this] { reload(); });
    connect(m_browser->grid(), &DataGrid::rowActivated, this, &ItemPickerWindow::choose);
    // The tree fills with its signals blocked, so this explicit reload is the only query at
    // start-up.
    guarded(this, [this] {
        m_browser->tree()->fill(MaterialItems(m_db).categories());
        reload();
    });
    m_browser->tree()->setFocus();
    resize(860, 520);
}

void ItemPickerWindow::setCaller(const QString &ly, ItemPickerCaller *caller)
{
    m_ly = ly;
    m_caller = caller;
}

void ItemPickerWindow::setHideZeroStock(bool hide)
{
    m_hideZeroCheck->setChecked(hide);
}

void ItemPickerWindow::reload()
{
    m_browser->grid()->setRows(MaterialItems(m_db).pickerList(m_browser->tree()->selectedCode(), m_hideZeroCheck->isChecked()));
}

void ItemPickerWindow::choose()
{
    // With no current row an empty code is sent, which empties the caller's code field.
    const QString code = m_browser->grid()->currentRow() < 0 ? QString() : m_browser->grid()->currentValue("bgypbh").toString();
    if (m_caller) {
        // Through the code field to the quantity, so the caller's lookup on leaving the code runs.
        m_caller->itemCodeField()->setText(code);
        m_caller->itemCodeField()->setFocus();
        m_caller->quantityField()->setFocus();
    }
    // The picker closes whether or not a caller was set.
    close();
}

void ItemPickerWindow::addItem()
{
    if (!CommandHost::mayRun(this, Commands::MaterialItems))
        return;
    QWidget *mainWindow = window();
    // This is checked before instance(), which would create the editor. Only a fresh editor is
    // reset to adding, so an editor already open keeps its contents.
    const bool isNew = !MaterialItemEditor::existing();
    // A top-level picker is its own window, and in that case the editor gets no parent.
    MaterialItemEditor *w = MaterialItemEditor::instance(m_db, mainWindow == this ? nullptr : mainWindow);
    if (isNew)
        w->startAdding(MaterialItems::AllCategories);
    close();
    w->show();
    w->raise();
}

void ItemPickerWindow::showPictures()
{
    m_browser->showPictures(QStringLiteral("办公用品："), true);
}

void ItemPickerWindow::keyPressEvent(QKeyEvent *event)
{
    // Enter on a focused button is left to that button. Anywhere else it chooses the current row.
    const bool buttonFocused = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !buttonFocused) {
        choose();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

ItemPickerWindows::ItemPickerWindows(ModuleRegistry &modules, Database &db)
    : m_modules(modules)
{
    // The factory reads m_hideZeroStock at the moment the registry creates the window, which is
    // why openPicker stores it before calling open.
    m_modules.add(Module, [this, &db] { return new ItemPickerWindow(db, nullptr, m_hideZeroStock); });
}

void ItemPickerWindows::openPicker(const QString &ly, ItemPickerCaller *caller, bool hideZeroStock)
{
    m_hideZeroStock = hideZeroStock;
    // If the registry gives no picker, nothing more happens and no caller is set.
    auto *picker = qobject_cast<ItemPickerWindow *>(m_modules.open(Module));
    if (!picker)
        return;
    picker->setCaller(ly, caller);
    // Only true is passed on, so a request without hiding never unchecks a box an open picker
    // already has checked.
    if (hideZeroStock)
        picker->setHideZeroStock(true);  // an open picker keeps its list unless this changes it
}

void ItemPickerWindows::closePicker(const QString &ly)
{
    // Only a picker opened for this ly closes. A picker serving another caller stays open.
    if (auto *picker = qobject_cast<ItemPickerWindow *>(m_modules.window(Module)); picker && picker->ly() == ly)
        picker->close();
}
