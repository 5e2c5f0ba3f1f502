// The comprehensive query "物料综合查询": opening, in, out and closing per item over a period.
#pragma once
#include "movementstatement.h"
#include <QWidget>

class DataGrid;
class QDateEdit;
class QPushButton;

class MovementStatementWindow : public QWidget {
    Q_OBJECT
public:
    explicit MovementStatementWindow(Database &db, QWidget *parent = nullptr);

    // 查询: the statement of the chosen period; an end date before the start date is refused.
    void query();
    // 打印: the last result with the dates it was asked for.
    void print();

    DataGrid *grid() const { return m_grid; }

private:
    void buildGrid();

    MovementStatement m_statement;
    QString m_from, m_to;  // the dates of the last query, as printed
    QDateEdit *m_fromDate, *m_toDate;                        // DateTimePicker1, DateTimePicker2
    QPushButton *m_queryButton, *m_printButton, *m_quitButton;  // BitBtn1, BitBtn2, BitBtn3
    DataGrid *m_grid;                                        // DBGridEh1
};
