// Equipment query "设备查询": finds equipment by any of its attributes, opens an item for
// viewing or changing, shows its pictures, prints the list or labels for the selected items and
// deletes an item.
#pragma once
#include "equipmentquery.h"
#include <QWidget>

class CodeNameList;
class DataGrid;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

class EquipmentQueryWindow : public QWidget {
    Q_OBJECT
public:
    explicit EquipmentQueryWindow(Database &db, QWidget *parent = nullptr);

    // 查询: the conditions as they stand now.
    void runQuery();
    // 详细信息查看/修改 and a double click: the current item in the registration window.
    void editCurrent();
    // 删除: asks, deletes the current item with all that belongs to it and queries again.
    void deleteCurrent();
    void print();
    void printLabels();  // 打印标签
    void showPictures();

    EquipmentFilter currentFilter() const;
    DataGrid *grid() const { return m_grid; }

private:
    void buildControls();
    void buildGrid();
    void fillLists();
    void fillDetailItems();
    void showRows();
    void enableRowCommands(bool enabled);

    Database &m_db;
    EquipmentQuery m_query;

    CodeNameList *m_departmentList;   // bm1
    CodeNameList *m_personList;       // syr1
    CodeNameList *m_categoryList;     // lb1
    CodeNameList *m_subcategoryList;  // mxlb1
    CodeNameList *m_conditionList;    // dqzk1
    QLineEdit *m_financeEdit;         // Edit1
    QLineEdit *m_codeEdit;            // Edit3
    QCheckBox *m_byDateCheck;         // CheckBox1
    QDateEdit *m_fromDate, *m_toDate; // DateTimePicker1, DateTimePicker2
    CodeNameList *m_detailItemList;   // lbxm1
    QComboBox *m_comparisonCombo;     // js
    QLineEdit *m_detailValueEdit;     // Edit2
    QPushButton *m_queryButton, *m_deleteButton, *m_detailButton, *m_picturesButton, *m_printButton, *m_labelButton,
        *m_quitButton, *m_helpButton;
    DataGrid *m_grid;                 // DBGridEh1

    // What the last query ran with: a deletion shows its rows again, and printing heads the rows
    // with the lists as they were then, whatever they show now.
    EquipmentFilter m_lastFilter;
    QString m_printedDepartment, m_printedPerson;
};
