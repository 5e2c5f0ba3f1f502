/*
 * Places a CategoryTree and a grid of items side by side in a splitter, plus a find field that the
 * owner puts into its own layout. The constructor chooses the grid columns by whether stock is
 * shown. Tree selection changes are forwarded as categoryChanged so the owner can reload the grid.
 * The browser itself never loads data.
 */
#include "itembrowser.h"
#include "categorytree.h"
#include "referenceeditor.h"
#include "widgets/datagrid.h"
#include "widgets/pictureservice.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSplitter>
#include <QVBoxLayout>

namespace {
const int TreeWidth = 180;
}

ItemBrowser::ItemBrowser(bool stockColumn, QWidget *parent)
    : QWidget(parent), m_tree(new CategoryTree), m_grid(new DataGrid), m_splitter(new QSplitter), m_findEdit(new QLineEdit)
{
    auto *treeBox = new QGroupBox(QStringLiteral("物料类别"));
    auto *treeLayout = new QVBoxLayout(treeBox);
    treeLayout->addWidget(m_tree);
    auto *gridBox = new QGroupBox(QStringLiteral("物料信息"));
    auto *gridLayout = new QVBoxLayout(gridBox);
    m_grid->setObjectName("DBGridEh1");
    gridLayout->addWidget(m_grid);
    m_splitter->addWidget(treeBox);
    m_splitter->addWidget(gridBox);
    // Extra width goes to the grid. The tree starts at TreeWidth, a value fittedWidth also counts
    // on.
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({TreeWidth, 600});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);

    const Qt::Alignment centred = Qt::AlignHCenter | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    QList<GridColumnDef> columns = {{QStringLiteral("编号"), "bgypbh", {}}, {QStringLiteral("名称"), "bgypmc", {}},
                                    {QStringLiteral("规格"), "bgypgg", {}}, {QStringLiteral("计量单位"), "jldwmc", {}, centred}};
    if (stockColumn) {
        columns << GridColumnDef{QStringLiteral("库存数量"), "kcsl", {}, right};
    } else {
        columns << GridColumnDef{QStringLiteral("库存上限"), "kcsx", {}, right}
                << GridColumnDef{QStringLiteral("库存下限"), "kcxx", {}, right};
    }
    columns << GridColumnDef{QStringLiteral("条形码"), "txm", {}} << GridColumnDef{QStringLiteral("助记码"), "zjm", {}};
    // Only the layout without stock gets the status column and red text for retired rows.
    if (!stockColumn) {
        columns << GridColumnDef{QStringLiteral("状态"), "zt", [](const QVariant &v) { return ReferenceEditor::statusText(v); }};
        m_grid->setRowColours([](const RowSet &rows, int r) {
            RowColours c;
            if (ReferenceEditor::isRetired(rows.value(r, "zt")))
                c.foreground = Qt::red;
            return c;
        });
    }
    m_grid->setColumns(columns);
    m_grid->setSortMark("bgypbh", false);

    m_findEdit->setObjectName("Edit1");
    // Each change of the text moves to the row quickFind returns. A result below zero leaves the
    // current row where it is.
    connect(m_findEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
        const int row = MaterialItems::quickFind(m_grid->rows(), text);
        if (row >= 0)
            m_grid->setCurrentRow(row);
    });
    // This forwards one signal to another. Because fill blocks the tree's signals, refilling the
    // tree never emits categoryChanged.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &ItemBrowser::categoryChanged);
}

int ItemBrowser::fittedWidth() const
{
    // Each group box adds its frame and margins around its contents.
    const auto *gridBox = m_grid->parentWidget();
    // For example, with box margins of 1 and layout margins of 9 on each side, the sum is 10 left
    // and 10 right. A 500-pixel grid and a 5-pixel handle then give 180 + 5 + 500 + 10 + 10 = 705.
    const QMargins margins = gridBox->contentsMargins() + gridBox->layout()->contentsMargins();
    return TreeWidth + m_splitter->handleWidth() + m_grid->fittedWidth() + margins.left() + margins.right();
}

void ItemBrowser::showPictures(const QString &headingPrefix, bool viewOnly)
{
    const int row = m_grid->currentRow();
    // Without a current row there is no item, so nothing is shown. A missing picture service also
    // does nothing.
    if (row < 0)
        return;
    const RowSet &rows = m_grid->rows();
    if (PictureService *p = PictureService::instance())
        p->showPictures(window(), rows.text(row, "bgypbh"), QStringLiteral("BGYPZP"), headingPrefix + rows.text(row, "bgypmc"),
                        viewOnly);
}
