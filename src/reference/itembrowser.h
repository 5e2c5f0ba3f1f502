// What the item list and the item picker share: the category tree beside a grid of items, the
// quick-find field, and the grid's columns.
#pragma once
#include "materialitems.h"
#include <QWidget>

class CategoryTree;
class DataGrid;
class QLineEdit;
class QSplitter;

class ItemBrowser : public QWidget {
    Q_OBJECT
public:
    // stockColumn: the picker shows 库存数量 instead of the limits and the status.
    ItemBrowser(bool stockColumn, QWidget *parent = nullptr);

    CategoryTree *tree() const { return m_tree; }
    DataGrid *grid() const { return m_grid; }
    QLineEdit *findField() const { return m_findEdit; }  // Edit1
    // The pictures of the current item ("物料：" / "办公用品：" + name as the heading).
    void showPictures(const QString &headingPrefix, bool viewOnly);
    // The width that shows the tree and every column of the grid.
    int fittedWidth() const;

signals:
    void categoryChanged();

private:
    CategoryTree *m_tree;
    DataGrid *m_grid;
    QSplitter *m_splitter;
    QLineEdit *m_findEdit;
};
