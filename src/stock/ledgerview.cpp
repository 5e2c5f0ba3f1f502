/*
 * Builds a widget that puts a category tree beside a data grid in a splitter, and adds a
 * quick-find line edit that is not placed in this widget's layout but handed out through
 * findField(). The grid's columns, footers and row colours are set once in the constructor.
 * Choosing a tree node reloads the grid through the loader passed in, keyed by the tree's selected
 * code. start() fills the tree and does the first load; showPictures() and fittedWidth() read the
 * grid's current row and sizes.
 */
#include "ledgerview.h"
#include "ledgerlist.h"
#include "core/decimals.h"
#include "reference/categorytree.h"
#include "widgets/datagrid.h"
#include "widgets/guarded.h"
#include "widgets/pictureservice.h"
#include <QGroupBox>
#include <QLineEdit>
#include <QSplitter>
#include <QVBoxLayout>

namespace {
// Starting width of the tree pane; fittedWidth() adds this constant rather than the pane's current
// width.
const int TreeWidth = 170;

// Quantities and amounts as the storekeeper wrote them: the binary noise of kcsl × dj is not shown.
constexpr int StoredDecimals = 6;
// Null or empty cells stay blank. A value that converts to double is rounded to the stored
// precision and then formatted by Decimals::general; any other text, such as "n/a", is returned
// unchanged.
QString number(const QVariant &v)
{
    if (v.isNull() || v.toString().isEmpty())
        return {};
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? Decimals::general(Decimals::stored(d)) : v.toString();
}

// Both kinds share the first seven columns; only Ledger appends txm and zjm, giving nine.
QList<GridColumnDef> columnsOf(LedgerView::Columns kind)
{
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter, right = Qt::AlignRight | Qt::AlignVCenter;
    // Fixed widths: a list that is read again (another category, another situation) keeps its layout.
    QList<GridColumnDef> columns = {{QStringLiteral("编号"), "bgypbh", {}, left, 90},
                                    {QStringLiteral("名称"), "bgypmc", {}, left, 150},
                                    {QStringLiteral("规格"), "bgypgg", {}, left, 110},
                                    {QStringLiteral("计量单位"), "jldwmc", {}, Qt::AlignCenter, 70},
                                    {QStringLiteral("库存数量"), "kcsl", number, right, 80, StoredDecimals},
                                    {QStringLiteral("单价"), "dj", number, right, 80, StoredDecimals},
                                    {QStringLiteral("金额"), "je", number, right, 90, StoredDecimals}};
    if (kind == LedgerView::Columns::Ledger)
        columns << GridColumnDef{QStringLiteral("条形码"), "txm", {}, left, 100}
                << GridColumnDef{QStringLiteral("助记码"), "zjm", {}, left, 90};
    return columns;
}

// The box owns its layout and, once added, the content. fittedWidth() relies on the grid's parent
// being such a box with such a layout.
QGroupBox *groupAround(const QString &title, QWidget *content)
{
    auto *box = new QGroupBox(title);
    auto *layout = new QVBoxLayout(box);
    layout->addWidget(content);
    return box;
}
}

LedgerView::LedgerView(Columns columns, Loader loader, QWidget *parent)
    : QWidget(parent), m_loader(std::move(loader)), m_tree(new CategoryTree), m_grid(new DataGrid),
      m_splitter(new QSplitter), m_findEdit(new QLineEdit)
{
    m_grid->setObjectName("DBGridEh1");
    m_grid->setColumns(columnsOf(columns));
    m_grid->setSortMark("bgypbh", false);
    // Footers: a label under bgypbh, the row count under bgypmc, and sums of kcsl and je; dj gets
    // none.
    m_grid->setFooter("bgypbh", DataGrid::Footer::Text, QStringLiteral("合计："));
    m_grid->setFooter("bgypmc", DataGrid::Footer::Count);
    m_grid->setFooter("kcsl", DataGrid::Footer::Sum);
    m_grid->setFooter("je", DataGrid::Footer::Sum);
    // LedgerList::level decides each row's colour: Short rows are red and Excess rows blue. Normal
    // leaves RowColours at its defaults.
    m_grid->setRowColours([](const RowSet &rows, int row) {
        RowColours c;
        switch (LedgerList::level(rows, row)) {
        case LedgerList::Level::Short:
            c.foreground = Qt::red;
            break;
        case LedgerList::Level::Excess:
            c.foreground = Qt::blue;
            break;
        case LedgerList::Level::Normal:
            break;
        }
        return c;
    });

    m_splitter->addWidget(groupAround(QStringLiteral("物料类别"), m_tree));
    m_splitter->addWidget(groupAround(QStringLiteral("物料信息"), m_grid));
    // Extra window width goes to the grid pane. Because the panes are not collapsible, dragging
    // the handle never hides either one.
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({TreeWidth, 600});
    m_splitter->setChildrenCollapsible(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);

    m_findEdit->setObjectName("Edit1");
    m_findEdit->setToolTip(QStringLiteral("输入办公用品编号、条形码、助记码或名称，可快速查找。"));
    // Each edit moves the current row to the row that quickFind returns. A negative result means
    // no match, and the current row stays where it was.
    connect(m_findEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
        const int row = LedgerList::quickFind(m_grid->rows(), text);
        if (row >= 0)
            m_grid->setCurrentRow(row);
    });
    // Every change of the tree's current node reloads the grid, wrapped in guarded() with the
    // top-level window.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { guarded(window(), [this] { reload(); }); });
}

void LedgerView::start(const RowSet &categories)
{
    // Because fill raises no currentItemChanged, the first list is loaded only by the explicit
    // reload that follows.
    m_tree->fill(categories);  // the root selected, silently
    reload();
}

void LedgerView::reload()
{
    // The loader's result replaces all of the grid's rows; the quick-find then searches this new
    // set.
    m_grid->setRows(m_loader(m_tree->selectedCode()));
}

QString LedgerView::categoryName() const
{
    // With no current tree item this returns an empty name and does not call selectedName.
    return m_tree->currentItem() ? m_tree->selectedName() : QString();
}

void LedgerView::showPictures()
{
    // A negative current row means the list is empty or has no selection, so nothing is shown.
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    const RowSet &rows = m_grid->rows();
    // If PictureService::instance() returns null, nothing happens. Otherwise the item's bgypbh is
    // the key, and its bgypmc is added to the heading.
    if (PictureService *p = PictureService::instance())
        p->showPictures(window(), rows.text(row, "bgypbh"), QStringLiteral("BGYPZP"),
                        QStringLiteral("物料：") + rows.text(row, "bgypmc"), true);
}

int LedgerView::fittedWidth() const
{
    // Each group box adds its frame and margins around its contents.
    const auto *gridBox = m_grid->parentWidget();
    const QMargins margins = gridBox->contentsMargins() + gridBox->layout()->contentsMargins();
    // Total is tree width + splitter handle + the grid's own fitted width + the grid box's left
    // and right frame and layout margins.
    return TreeWidth + m_splitter->handleWidth() + m_grid->fittedWidth() + margins.left() + margins.right();
}
