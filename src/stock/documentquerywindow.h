// The query window over stored stock documents: filters, summary types, the result grid, printing
// and deletion; the stock-in, stock-out and return queries are this window with their description.
#pragma once
#include "documentqueries.h"
#include <QWidget>
#include <functional>

class CodeNameList;
class DataGrid;
class QComboBox;
class QDateEdit;
class QMenu;
class QPushButton;

class DocumentQueryWindow : public QWidget {
    Q_OBJECT
public:
    DocumentQueryWindow(Database &db, DocumentKind kind, QWidget *parent = nullptr);

    // 查询: checks the dates, remembers the headings for printing and shows the rows.
    void runQuery();
    // 删除: the menu of the two deletions at the mouse, or the reason there is nothing to delete.
    void showDeleteMenu();
    // The two commands of that menu: ask, delete, query again and say so.
    void deleteDocument();
    void deleteLine();
    // 打印: the rows shown, with the headings of the query that produced them.
    void print();

    DataGrid *grid() const { return m_grid; }
    QMenu *deleteMenu() const { return m_deleteMenu; }
    const QueryDescription &description() const { return m_description; }

private:
    void buildControls();
    void buildGrid();
    void fillLists();
    QueryFilter currentFilter() const;
    // Shows rows of the last query run; the columns are those of its summary type.
    void showRows(RowSet rows);
    void requery();
    // Runs a deletion and what follows it: the rows again, then the message. A row deleted
    // meanwhile elsewhere is said so, and the rows are shown as they are now.
    bool mayDelete() const;
    void afterDeletion(const std::function<void()> &deletion, const QString &doneMessage);

    Database &m_db;
    DocumentQueries m_queries;
    const QueryDescription &m_description;

    QDateEdit *m_fromDate, *m_toDate;   // DateTimePicker1, DateTimePicker2
    CodeNameList *m_partyList = nullptr;   // bm1 (department) or ghs1 (supplier)
    CodeNameList *m_personList = nullptr;  // ry1
    CodeNameList *m_categoryList;          // lb1
    CodeNameList *m_itemList;              // mc1
    QComboBox *m_summaryCombo = nullptr;   // hzlx
    QPushButton *m_queryButton, *m_deleteButton, *m_printButton, *m_quitButton, *m_helpButton;
    DataGrid *m_grid;                      // DBGridEh1
    QMenu *m_deleteMenu;

    // What the last query ran with: its filter (a deletion shows its rows again) and the headings
    // printed with its rows, whatever the lists show now.
    QueryFilter m_lastFilter;
    struct Headings {
        QString from, to, party, category;
        int summary = 0;
    } m_headings;
};
