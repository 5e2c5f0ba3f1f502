/*
 * Shows the material item list. An ItemBrowser holds the category tree, the grid and the find
 * field, and the bottom row of buttons runs this window's actions on the grid's current or
 * selected rows. Changing the category, deleting, and a save in the item dialog all end in
 * reload(), which rereads MaterialItems::list for the code selected in the tree. Adding and
 * modifying share the one MaterialItemEditor instance, whose saved signal is tied to reload.
 * Closing this window also closes that dialog when this window is its parent.
 */
#include "materialitemswindow.h"
#include "categorytree.h"
#include "materialitemeditor.h"
#include "itembrowser.h"
#include "materialitems.h"
#include "core/session.h"
#include "widgets/buttons.h"
#include "widgets/commandhost.h"
#include "widgets/datagrid.h"
#include "widgets/guarded.h"
#include "widgets/labelprint.h"
#include "widgets/messages.h"
#include "widgets/printservice.h"
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

MaterialItemsWindow::MaterialItemsWindow(Database &db, QWidget *parent)
    : QWidget(parent), m_db(db), m_browser(new ItemBrowser(false))
{
    setObjectName("Frmbgypxx");
    setWindowTitle(QStringLiteral("物料信息"));
    auto *bottom = new QHBoxLayout;
    auto *help = new QPushButton(QStringLiteral("帮助"));
    help->setObjectName("BitBtn15");
    help->setFocusPolicy(Qt::NoFocus);
    bottom->addWidget(help);
    bottom->addWidget(new QLabel(QStringLiteral("查找：")));
    bottom->addWidget(m_browser->findField(), 1);
    // Each entry gives an object name, a caption and a member function; the loop calls the member
    // through its pointer. The names BitBtn2 and BitBtn3 are looked up again below to disable
    // those buttons, so they must match.
    const QList<std::tuple<const char *, QString, void (MaterialItemsWindow::*)()>> actions = {
        {"BitBtn6", QStringLiteral("图片"), &MaterialItemsWindow::showPictures}, {"BitBtn2", QStringLiteral("修改"), &MaterialItemsWindow::modifyItem},
        {"BitBtn1", QStringLiteral("增加"), &MaterialItemsWindow::addItem}, {"BitBtn5", QStringLiteral("打印"), &MaterialItemsWindow::printList},
        {"PrintLabels", QStringLiteral("打印标签"), &MaterialItemsWindow::printLabels}, {"BitBtn3", QStringLiteral("删除"), &MaterialItemsWindow::deleteItem}};
    for (const auto &[name, text, slot] : actions) {
        QPushButton *b = Buttons::button(name, text);
        connectGuarded(b, &QPushButton::clicked, this, [this, slot] { (this->*slot)(); });
        bottom->addWidget(b);
    }
    auto *quit = new QPushButton(QStringLiteral("退出"));
    quit->setObjectName("BitBtn4");
    connect(quit, &QPushButton::clicked, this, &QWidget::close);
    bottom->addWidget(quit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_browser, 1);
    layout->addLayout(bottom);

    connect(help, &QPushButton::clicked, this, [this] {
        if (HelpService *h = HelpService::instance())
            h->showHelp(windowTitle());
    });
    connectGuarded(m_browser, &ItemBrowser::categoryChanged, this, [this] { reload(); });
    connectGuarded(m_browser->grid(), &DataGrid::rowActivated, this, [this] { modifyItem(); });
    // Several rows can be selected for labels, while modify and delete act on the current row
    // only.
    m_browser->grid()->setSeveralRowsSelectable(true);  // labels for a choice of items

    // Without the right, 增加 and a double-click still open the item window, whose 保存 is off.
    const bool right = session().mayChangeMaterialMaster();
    findChild<QPushButton *>("BitBtn2")->setEnabled(right);
    findChild<QPushButton *>("BitBtn3")->setEnabled(right);
    guarded(this, [this] {
        m_browser->tree()->fill(MaterialItems(m_db).categories());
        reload();
    });
    m_browser->tree()->setFocus();
    // Wide enough for every column of the list, within the screen.
    const int margins = layout->contentsMargins().left() + layout->contentsMargins().right();
    // The window is at least 900 wide, then capped to the screen. For example, a fitted width of
    // 1200 plus 18 of margins gives 1218, and a screen 1024 wide caps it at 984.
    int width = std::max(900, m_browser->fittedWidth() + margins);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        width = std::min(width, screen->availableGeometry().width() - 40);
    resize(width, 560);
}

void MaterialItemsWindow::reload()
{
    // Also runs from the item window's "saved" signal, outside any handler's guard.
    guarded(this, [this] { m_browser->grid()->setRows(MaterialItems(m_db).list(m_browser->tree()->selectedCode())); });
}

void MaterialItemsWindow::addItem()
{
    MaterialItemEditor *w = MaterialItemEditor::instance(m_db, this);
    // The dialog is reused across 增加 and 修改, so UniqueConnection keeps a single connection;
    // without it each opening would add one and a save would reload several times.
    connect(w, &MaterialItemEditor::saved, this, &MaterialItemsWindow::reload, Qt::UniqueConnection);
    // At the tree root the selected code is AllCategories, and startAdding then picks the first
    // category.
    w->startAdding(m_browser->tree()->selectedCode());
    w->show();
    w->raise();
}

void MaterialItemsWindow::modifyItem()
{
    const int row = m_browser->grid()->currentRow();
    if (row < 0)
        return;
    MaterialItemEditor *w = MaterialItemEditor::instance(m_db, this);
    connect(w, &MaterialItemEditor::saved, this, &MaterialItemsWindow::reload, Qt::UniqueConnection);
    w->loadItem(m_browser->grid()->rows(), row);
    w->show();
    w->raise();
}

void MaterialItemsWindow::deleteItem()
{
    const int row = m_browser->grid()->currentRow();
    if (row < 0 || !Messages::askOkCancel(this, QStringLiteral("您确定要删除吗？")))
        return;
    // remove() returns empty text when the item was deleted, otherwise the message explaining why
    // it was refused.
    const QString refused = MaterialItems(m_db).remove(m_browser->grid()->rows().text(row, "bgypbh"));
    if (!refused.isEmpty()) {
        Messages::info(this, refused);
        return;
    }
    reload();
}

void MaterialItemsWindow::printList()
{
    if (PrintService *p = PrintService::instance())
        p->print(this, QStringLiteral("物料信息表"), m_browser->grid()->rows(),
                 {{QStringLiteral("查询条件"), QStringLiteral("物料类别：") + m_browser->tree()->selectedName()}});
}

void MaterialItemsWindow::printLabels()
{
    LabelPrint::print(this, *m_browser->grid(),
                      {QStringLiteral("物料"), QStringLiteral("物料标签"), MaterialItems::labelFields(), &MaterialItems::label},
                      {{QStringLiteral("单位名称"), session().pubtitle}});
}

void MaterialItemsWindow::showPictures()
{
    m_browser->showPictures(QStringLiteral("物料："), false);
}

void MaterialItemsWindow::closeEvent(QCloseEvent *event)
{
    // An editor parented to another window is left open.
    if (MaterialItemEditor *w = MaterialItemEditor::existing(); w && w->parentWidget() == this)
        w->close();
    QWidget::closeEvent(event);
}
