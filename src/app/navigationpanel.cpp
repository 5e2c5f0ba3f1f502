/*
 * Builds the navigation start page: a fixed-width left column of five checkable group buttons
 * chooses which page of a QStackedWidget is shown, and each page lays out rows of picture buttons
 * taken from the pages() table. Group button i, its QButtonGroup id and stack page i all share the
 * index i, so showPage() can check the button and switch the page together. Each picture button
 * keeps its command name and calls run(), which asks the CommandHost whether the command is
 * enabled before invoking it and otherwise shows a refusal message.
 */
#include "navigationpanel.h"
#include "core/commands.h"
#include "help/artwork.h"
#include "widgets/commandhost.h"
#include "widgets/messages.h"
#include "widgets/moduleregistry.h"
#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// One picture button: a UTF-8 caption literal, turned into a QString only when the button is made
// and also handed to Artwork::moduleIcon to pick the icon, and the command name that run()
// receives on a click.
struct PictureButton {
    const char *caption;  // as shown, trailing blanks included
    QString command;
};
using Row = QList<PictureButton>;

// Built on first use: the command names are constants of another file.
const QList<QList<Row>> &pages()
{
    // Outer list: the pages, in the same order as groupCaptions, so page i belongs to group button
    // i; each page is a list of rows separated by lines, and each row is a list of buttons laid
    // out left to right.
    static const QList<QList<Row>> p = {
    {{{"物料出库", Commands::StockOut}, {"物料入库 ", Commands::StockIn}, {"物料退回", Commands::StockReturn}, {"库存盘点", Commands::StockTake}},
     {{"出库查询", Commands::StockOutQuery}, {"入库查询 ", Commands::StockInQuery}, {"当前库存", Commands::StockLedger}, {"综合查询 ", Commands::ComprehensiveQuery}, {"统计分析", Commands::Statistics}}},
    {{{"设备登记", Commands::EquipmentRegister}, {"设备查询 ", Commands::EquipmentQuery}}},
    {{{"单位信息", Commands::Units}, {"部门信息", Commands::Departments}, {"人员信息", Commands::Persons}},
     {{"物料信息", Commands::MaterialItems}, {"物料类别", Commands::MaterialCategories}, {"物料计量单位", Commands::MaterialMeasureUnits}, {"物料供货商", Commands::Suppliers}},
     {{"设备大类", Commands::EquipmentCategories}, {"设备小类", Commands::EquipmentSubcategories}, {"小类项目", Commands::DetailItems},
      {"设备计量单位", Commands::EquipmentMeasureUnits}, {"设备状况", Commands::EquipmentConditions}}},
    {{{"修改口令", Commands::ChangePassword}, {"操作员设置", Commands::Operators}, {"资产禁止二次修改项目", Commands::LockedFields}}},
    {{{"数据备份", Commands::Backup}, {"数据恢复", Commands::Restore}, {"读入财务净值", Commands::NetValues}}},
    };
    return p;
}
// Index i is both the QButtonGroup id and the stack page index; the constructor makes exactly five
// group buttons, so this array and pages() must each hold five entries in matching order.
const char *const groupCaptions[] = {"物料管理", "设备管理", "信息设置", "系统设置", "数据管理"};
}

// Builds the banner, the left group column and the stacked pages, then puts the banner above a row
// of column and pages; the closing showPage(0) checks the first group and shows its page, so the
// panel never opens with no group checked.
NavigationPanel::NavigationPanel(CommandHost &host, QWidget *parent)
    : QWidget(parent), m_host(host), m_pages(new QStackedWidget(this))
{
    setObjectName("Frmxtdh");
    setWindowTitle(QStringLiteral("系统导航"));
    resize(736, 505);
    setProperty(ModuleRegistry::SystemMenuOnly, true);

    auto *banner = new QLabel(this);
    banner->setObjectName("Image1");
    banner->setFixedHeight(81);
    banner->setScaledContents(true);
    // The pixmap is drawn at the panel's starting width and the banner's fixed height;
    // setScaledContents stretches it as the panel resizes, and the Ignored horizontal policy keeps
    // its width from forcing a minimum width on the window.
    banner->setPixmap(Artwork::banner(QSize(736, 81)));
    banner->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

    auto *left = new QWidget(this);
    left->setObjectName("Panel1");
    left->setFixedWidth(153);
    left->setAutoFillBackground(true);
    // The QPushButton rules cascade to every group button inside the column, and the :checked rule
    // marks the group whose page is showing.
    left->setStyleSheet(
        "#Panel1 { background: rgb(239, 244, 255); }"
        "QPushButton { background: rgb(239, 244, 255); border: 1px solid rgb(70, 125, 255); padding: 6px; }"
        "QPushButton:checked { background: rgb(235, 234, 225); font-weight: bold; }");
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(10, 14, 10, 14);
    leftLayout->setSpacing(10);
    // A QButtonGroup is exclusive by default, so checking one group button unchecks the one
    // before.
    auto *groupButtons = new QButtonGroup(this);
    for (int i = 0; i < 5; ++i) {
        auto *b = new QPushButton(QString::fromUtf8(groupCaptions[i]), left);
        b->setObjectName(QStringLiteral("GroupButton%1").arg(i + 1));
        b->setCheckable(true);
        b->setMinimumHeight(36);
        // The id i makes idClicked emit the page index directly.
        groupButtons->addButton(b, i);
        leftLayout->addWidget(b);
        m_groups << b;
    }
    leftLayout->addStretch();
    // idClicked passes that id to showPage(); the click has already checked the button, so
    // showPage() only switches the page.
    connect(groupButtons, &QButtonGroup::idClicked, this, &NavigationPanel::showPage);

    m_pages->setObjectName("PageControl1");
    m_pages->setAutoFillBackground(true);
    m_pages->setStyleSheet("QStackedWidget { background: white; } QToolButton { border: none; }");
    // One stack page per pages() entry, added in table order so that the stack index matches the
    // group id.
    for (const QList<Row> &rows : pages()) {
        auto *page = new QWidget;
        auto *pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(24, 20, 24, 20);
        pageLayout->setSpacing(14);
        for (qsizetype r = 0; r < rows.size(); ++r) {
            // A sunken separator goes between rows, never before the first row.
            if (r > 0) {
                auto *line = new QFrame(page);
                line->setFrameShape(QFrame::HLine);
                line->setFrameShadow(QFrame::Sunken);
                pageLayout->addWidget(line);
            }
            auto *rowLayout = new QHBoxLayout;
            rowLayout->setSpacing(12);
            for (const PictureButton &pb : rows[r]) {
                const QString caption = QString::fromUtf8(pb.caption);
                const QString command = pb.command;
                auto *b = new QToolButton(page);
                // The object name is derived from the command, so each command in the table gives
                // a distinct name as long as it appears once.
                b->setObjectName(QStringLiteral("FlatButton_") + command);
                b->setText(caption);
                b->setIcon(QIcon(Artwork::moduleIcon(caption, 48)));
                b->setIconSize(QSize(48, 48));
                b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
                b->setAutoRaise(true);
                b->setMinimumWidth(82);
                b->setCursor(Qt::PointingHandCursor);
                // The command is captured by value so each lambda keeps its own copy after the
                // loop ends; with this as context the connection ends with the panel.
                connect(b, &QToolButton::clicked, this, [this, command] { run(command); });
                rowLayout->addWidget(b);
            }
            // The trailing stretch keeps a row's buttons packed to the left instead of spreading
            // over the width.
            rowLayout->addStretch();
            pageLayout->addLayout(rowLayout);
        }
        // Pushes all rows to the top of the page.
        pageLayout->addStretch();
        m_pages->addWidget(page);
    }

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(left);
    // Stretch factor 1 gives the pages all the extra width, since the left column is fixed at 153
    // pixels.
    body->addWidget(m_pages, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(banner);
    // The body takes all height beyond the banner's fixed 81 pixels.
    layout->addLayout(body, 1);
    showPage(0);
}

// index must lie in 0 to 4, matching one group button and one stack page.
void NavigationPanel::showPage(int index)
{
    m_groups[index]->setChecked(true);
    m_pages->setCurrentIndex(index);
}

// Equals the id of the checked group button, since showPage() keeps the two together.
int NavigationPanel::currentPage() const
{
    return m_pages->currentIndex();
}

// The host decides both whether the operator may use the command and how it runs; a disabled
// command only brings the message and nothing is invoked.
void NavigationPanel::run(const QString &command)
{
    if (m_host.isCommandEnabled(command))
        m_host.invokeCommand(command);
    else
        Messages::info(this, QStringLiteral("您无此权限！"));
}
