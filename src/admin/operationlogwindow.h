// The operation log "操作日志": who changed what and when, filtered, checked and printed. It only
// reads the log; no entry is changed or deleted from here.
#pragma once
#include "operationlogquery.h"
#include "core/logchain.h"
#include <QVariantMap>
#include <QWidget>
#include <optional>

class CodeNameList;
class DataGrid;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

class OperationLogWindow : public QWidget {
    Q_OBJECT
public:
    explicit OperationLogWindow(Database &db, QWidget *parent = nullptr);

    // 查询: the entries of the chosen log that the filters take; an end date before the start date is refused.
    void query();
    // Double-click: the whole entry of a row, both hashes included.
    void showEntry(int row);
    // 校验: the chain of the shown log checked with a progress bar; the result in a box.
    void checkChain();
    // 打印: the shown entries on "操作日志表", with the period, the head of the log and the result of
    // a check run now. Nothing is printed when the check is stopped.
    void print();
    // The report variables a print of the shown entries carries, given the check's result.
    QVariantMap reportVariables(const LogChain::Result &check) const;

    DataGrid *grid() const { return m_grid; }

private:
    void buildGrid();
    // The choice of logs and the filter lists, from the values the chosen log holds.
    void fillLogs();
    void fillLists();
    void showHead();
    // The check of the chosen log behind a progress bar that can stop it; nothing when stopped.
    std::optional<LogChain::Result> runCheck();

    Database &m_db;
    OperationLogQuery m_query;
    // What the rows shown were asked with: printed with them, checked by 校验.
    LogFilter m_shown;
    QString m_shownConditions;

    CodeNameList *m_logList;                     // ComboBox1
    QDateEdit *m_fromDate, *m_toDate;            // DateTimePicker1, DateTimePicker2
    CodeNameList *m_operatorList, *m_commandList, *m_actionList;  // ComboBox2, ComboBox3, ComboBox4
    QLineEdit *m_keyEdit;                        // Edit1
    QPushButton *m_queryButton, *m_checkButton, *m_printButton, *m_quitButton, *m_helpButton;
    DataGrid *m_grid;                            // DBGridEh1
    QLabel *m_headLabel;                         // Label1
};
