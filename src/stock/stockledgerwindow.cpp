/*
 * Builds the stock ledger window: a situation filter above a LedgerView, and a button row for
 * rebuilding, printing, pictures, quitting and help. The view loads a category through a lambda
 * that reads the current situation each time. Changing the situation reloads the view. Rebuilding
 * the ledger and printing act on what the view currently shows.
 */
#include "stockledgerwindow.h"
#include "ledgerlist.h"
#include "ledgerview.h"
#include "stockledger.h"
#include "core/session.h"
#include "reference/categorytree.h"
#include "reference/materialitems.h"
#include "widgets/commandhost.h"
#include "widgets/datagrid.h"
#include "widgets/enternavigation.h"
#include "widgets/guarded.h"
#include "widgets/messages.h"
#include "widgets/printservice.h"
#include "widgets/buttons.h"
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
using Buttons::button;

}

StockLedgerWindow::StockLedgerWindow(Database &db, QWidget *parent)
    : QWidget(parent), m_db(db)
{
    setObjectName("Frmbgypkc");
    setWindowTitle(QStringLiteral("物料库存"));

    m_situationCombo = new QComboBox;
    m_situationCombo->setObjectName("ComboBox1");
    // In the order of LedgerList::Situation.
    m_situationCombo->addItems({QStringLiteral("全  部"), QStringLiteral("库存合理"), QStringLiteral("库存不足"), QStringLiteral("库存超限")});
    auto *situationLabel = new QLabel(QStringLiteral("库存情况："));
    situationLabel->setBuddy(m_situationCombo);
    auto *legend = new QLabel(QStringLiteral("红色表示库存不足，蓝色表示库存太多"));
    legend->setObjectName("Label2");
    auto *top = new QHBoxLayout;
    top->addWidget(situationLabel);
    top->addWidget(m_situationCombo);
    top->addSpacing(20);
    top->addWidget(legend);
    top->addStretch();

    // The loader reads the combo on every reload rather than capturing the situation once, so a
    // reload always uses the current filter.
    m_view = new LedgerView(LedgerView::Columns::Ledger, [this](const QString &category) {
        return LedgerList::stock(m_db, category, LedgerList::Situation(m_situationCombo->currentIndex()));
    });

    m_rebuildButton = button("BitBtn1", QStringLiteral("更新库存"));
    m_printButton = button("BitBtn5", QStringLiteral("打印"));
    m_picturesButton = button("BitBtn6", QStringLiteral("图片"));
    m_quitButton = button("BitBtn4", QStringLiteral("退出"));
    m_helpButton = button("BitBtn15", QStringLiteral("帮助"));
    auto *findLabel = new QLabel(QStringLiteral("查找："));
    // The find field lives in the view; the label only points at it as its buddy.
    findLabel->setBuddy(m_view->findField());
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_helpButton);
    bottom->addWidget(findLabel);
    bottom->addWidget(m_view->findField(), 1);
    for (QPushButton *b : {m_rebuildButton, m_printButton, m_picturesButton, m_quitButton})
        bottom->addWidget(b);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_view, 1);
    layout->addLayout(bottom);

    connectGuarded(m_situationCombo, &QComboBox::currentIndexChanged, this, [this] { m_view->reload(); });
    connectGuarded(m_rebuildButton, &QPushButton::clicked, this, [this] { rebuildLedger(); });
    connectGuarded(m_printButton, &QPushButton::clicked, this, [this] { printList(); });
    connectGuarded(m_picturesButton, &QPushButton::clicked, this, [this] { m_view->showPictures(); });
    connect(m_quitButton, &QPushButton::clicked, this, &QWidget::close);
    connectGuarded(m_helpButton, &QPushButton::clicked, this, [this] {
        if (HelpService *h = HelpService::instance())
            h->showHelp(windowTitle());
    });
    EnterNavigation::install(this);

    // The window opens on the root, so every item shows at once.
    guarded(this, [this] { m_view->start(MaterialItems(m_db).categories()); });
    // Focus starts on the category tree, so keyboard navigation begins there.
    m_view->tree()->setFocus();

    // Wide enough for every column of the list, within the screen.
    const int margins = layout->contentsMargins().left() + layout->contentsMargins().right();
    // Example: a fitted width of 1100 with margins of 11 on each side gives 1122, above the 900
    // minimum. On a screen whose available width is 1024, the window is cut to 984.
    int width = std::max(900, m_view->fittedWidth() + margins);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        width = std::min(width, screen->availableGeometry().width() - 40);
    resize(width, 560);
}

void StockLedgerWindow::rebuildLedger()
{
    // Cancel leaves the ledger and the list untouched.
    if (!Messages::askOkCancel(this, QStringLiteral("您确定要根据入库和出库更新库存吗？")))
        return;
    // If the rebuild throws, the success message and the reload below never run, and the list
    // keeps what it showed before.
    StockLedger(m_db).rebuild();
    Messages::info(this, QStringLiteral("成功更新。"));
    m_view->reload();
}

void StockLedgerWindow::printList()
{
    // With no print service instance, nothing is printed. The rows go out as the grid holds them,
    // under its current filter and category.
    if (PrintService *p = PrintService::instance())
        p->print(this, QStringLiteral("物料库存表"), m_view->grid()->rows(),
                 {{QStringLiteral("单位名称"), session().pubtitle},
                  {QStringLiteral("查询条件"), QStringLiteral("类别：") + m_view->categoryName()}});
}
