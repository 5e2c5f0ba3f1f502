// What the stock ledger window and the stock alert share: the category tree beside the stock list,
// the rows coloured by their stock situation, the quick-find field and the list's footer.
#pragma once
#include "core/rowset.h"
#include <QWidget>
#include <functional>

class CategoryTree;
class DataGrid;
class QLineEdit;
class QSplitter;

class LedgerView : public QWidget {
    Q_OBJECT
public:
    // The ledger shows bar code and mnemonic too; the alert only what the storekeeper must order.
    enum class Columns { Ledger, Alert };
    // Reads the list of a category (LedgerList::AllCategories for the root).
    using Loader = std::function<RowSet(const QString &category)>;

    LedgerView(Columns columns, Loader loader, QWidget *parent = nullptr);

    // Fills the tree with the root selected and loads the list of every category once.
    void start(const RowSet &categories);
    // Reads the list of the selected category again.
    void reload();

    // The name of the selected tree node, for the print heading.
    QString categoryName() const;
    // The pictures of the current item, to look at only; nothing when the list is empty.
    void showPictures();
    // The width that shows the tree and every column of the list.
    int fittedWidth() const;

    CategoryTree *tree() const { return m_tree; }
    DataGrid *grid() const { return m_grid; }
    QLineEdit *findField() const { return m_findEdit; }  // Edit1

private:
    Loader m_loader;
    CategoryTree *m_tree;  // TreeView1
    DataGrid *m_grid;      // DBGridEh1
    QSplitter *m_splitter;
    QLineEdit *m_findEdit;
};
