// The "物料类别" tree of the item list and the picker: 全部 with every valid category below it.
#pragma once
#include <QTreeWidget>

class RowSet;

class CategoryTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit CategoryTree(QWidget *parent = nullptr);
    void fill(const RowSet &categories);
    // The selected node's category code (MaterialItems::AllCategories for 全部) and name.
    QString selectedCode() const;
    QString selectedName() const;
    bool rootSelected() const;
    void selectRoot();
};
