/*
 * Builds a one-column tree with a single top node for all categories and one child per row of a
 * category RowSet. Each node keeps its code and name in two user roles, and the accessors read
 * them back. When no item is current, the accessors fall back to the all-categories values.
 */
#include "categorytree.h"
#include "materialitems.h"
#include <QStyle>

namespace {
enum Role { CodeRole = Qt::UserRole, NameRole };
}

CategoryTree::CategoryTree(QWidget *parent)
    : QTreeWidget(parent)
{
    setObjectName("TreeView1");
    setHeaderHidden(true);
    setColumnCount(1);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Only child nodes switch between closed and open folders. The top node has no parent, so it
    // keeps its home icon.
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current, QTreeWidgetItem *previous) {
        // A selected category shows an open folder.
        if (previous && previous->parent())
            previous->setIcon(0, style()->standardIcon(QStyle::SP_DirClosedIcon));
        if (current && current->parent())
            current->setIcon(0, style()->standardIcon(QStyle::SP_DirOpenIcon));
    });
}

void CategoryTree::fill(const RowSet &categories)
{
    // Blocking signals keeps both clear() and the final setCurrentItem from emitting
    // currentItemChanged, so listeners see no selection change during a refill.
    const QSignalBlocker block(this);
    clear();
    auto *root = new QTreeWidgetItem(this, {QStringLiteral("全部")});
    root->setData(0, CodeRole, MaterialItems::AllCategories);
    root->setData(0, NameRole, QStringLiteral("全部"));
    root->setIcon(0, style()->standardIcon(QStyle::SP_DirHomeIcon));
    const int nameColumn = categories.columnIndex("bgyplbmc"), codeColumn = categories.columnIndex("bgyplbbh");
    for (int r = 0; r < categories.rowCount(); ++r) {
        // The trimmed name is shown and also stored as NameRole, so selectedName returns exactly
        // the displayed text.
        const QString name = categories.value(r, nameColumn).toString().trimmed();
        auto *node = new QTreeWidgetItem(root, {name});
        node->setData(0, CodeRole, categories.value(r, codeColumn).toString());
        node->setData(0, NameRole, name);
        node->setIcon(0, style()->standardIcon(QStyle::SP_DirClosedIcon));
    }
    root->setExpanded(true);
    setCurrentItem(root);
}

QString CategoryTree::selectedCode() const
{
    return currentItem() ? currentItem()->data(0, CodeRole).toString() : MaterialItems::AllCategories;
}

QString CategoryTree::selectedName() const
{
    return currentItem() ? currentItem()->data(0, NameRole).toString() : QStringLiteral("全部");
}

bool CategoryTree::rootSelected() const
{
    // This is also true when no item is current, for example after clear().
    return !currentItem() || !currentItem()->parent();
}

void CategoryTree::selectRoot()
{
    // Signals are not blocked here, unlike in fill, so listeners on currentItemChanged react to
    // this change.
    setCurrentItem(topLevelItem(0));
}
