// The page "采购建议": the purchase list of the items that will run short within a number of days,
// grouped by the supplier each was last bought from, printable and exportable.
#pragma once
#include "purchasesuggestions.h"
#include <QWidget>

class DataGrid;
class QLabel;
class QPushButton;
class QSpinBox;

class PurchaseSuggestionsPage : public QWidget {
    Q_OBJECT
public:
    PurchaseSuggestionsPage(Database &db, QWidget *parent = nullptr);

public slots:
    // The category the next 查询 lists ('' for all), as the window's filter chooses it (统计分析
    // calls it by name on each of its added pages).
    void setCategory(const QString &categoryCode);

public:
    // 查询: the suggestions for the days in the field, as of the store's today.
    void query();
    // 打印: the last result with the days, date and category it was asked for.
    void print();

    DataGrid *grid() const { return m_grid; }

private:
    void buildGrid();

    Database &m_db;
    PurchaseSuggestions m_suggestions;
    QString m_category;
    QVariantMap m_printed;  // the variables of the last result's printout
    QSpinBox *m_daysEdit;
    QPushButton *m_queryButton, *m_printButton;
    QLabel *m_basis;  // what the last result was worked out from
    DataGrid *m_grid;
};
