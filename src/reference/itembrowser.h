// What the item list and the item picker share: the category tree beside a grid of items, the
// quick-find field, and the grid's columns.
#pragma once
#include "materialitems.h"
#include <QWidget>

class CategoryTree;
class DataGrid;
class QLineEdit;

class ItemBrowser : public QWidget {
    Q_OBJECT
public:
    // stockColumn: the picker shows 库存数量 instead of the limits and the status.
    ItemBrowser(bool stockColumn, QWidget *parent = nullptr);

    CategoryTree *tree() const { return m_tree; }
    DataGrid *grid() const { return m_grid; }
    QLineEdit *findField() const { return m_find; }  // Edit1
    // The pictures of the current item ("物料：" / "办公用品：" + name as the heading).
    void showPictures(const QString &headingPrefix, bool viewOnly);

signals:
    void categoryChanged();

private:
    CategoryTree *m_tree;
    DataGrid *m_grid;
    QLineEdit *m_find;
};
