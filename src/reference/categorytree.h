// The "物料类别" tree of the item list and the picker: 全部 with every valid category below it.
#pragma once
#include <QTreeWidget>

class RowSet;

class CategoryTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit CategoryTree(QWidget *parent = nullptr);
    // Fills the tree and leaves 全部 selected without announcing it: the window loads its list
    // once, itself, rather than once for the selection and again after.
    void fill(const RowSet &categories);
    // The selected node's category code (MaterialItems::AllCategories for 全部) and name.
    QString selectedCode() const;
    QString selectedName() const;
    bool rootSelected() const;
    void selectRoot();
};
