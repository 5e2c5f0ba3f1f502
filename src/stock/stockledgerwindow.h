// The stock ledger window "物料库存": the stock of every active item by category and stock
// situation, with the rebuild of the ledger from the documents.
#pragma once
#include <QWidget>

class Database;
class LedgerView;
class QComboBox;
class QPushButton;

class StockLedgerWindow : public QWidget {
    Q_OBJECT
public:
    explicit StockLedgerWindow(Database &db, QWidget *parent = nullptr);

    LedgerView *view() const { return m_view; }

    // 更新库存: after the storekeeper agreed, rebuilds bgypkcb from the documents and reads the list again.
    void rebuildLedger();
    // 打印: the list as shown, as "物料库存表".
    void printList();

private:
    Database &m_db;
    QComboBox *m_situationCombo;  // ComboBox1
    LedgerView *m_view;
    QPushButton *m_rebuildButton, *m_printButton, *m_picturesButton, *m_quitButton, *m_helpButton;  // BitBtn1, 5, 6, 4, 15
};
