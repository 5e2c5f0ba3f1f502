// Equipment registration "设备登记": enters one item of equipment or changes an existing one.
#pragma once
#include "equipmentregistration.h"
#include <QWidget>

class CodeNameList;
class DataGrid;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class EquipmentRegistrationWindow : public QWidget {
    Q_OBJECT
public:
    explicit EquipmentRegistrationWindow(Database &db, QWidget *parent = nullptr);

    // "新建": empties the inputs for a new item.
    void newItem();
    // Loads the stored item with this equipment code for editing.
    void loadForEdit(const QString &code);
    // "保存": checks, asks about a final condition, saves a new item or the loaded one.
    void save();
    void print();     // "打印"
    void pictures();  // "图片"

    void categoryChanged();     // refills the subcategories, then the detail grid
    void subcategoryChanged();  // refills the detail grid
    void departmentChanged();   // refills the persons

    const RowSet &detailRows() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadItem(const QString &code);
    void buildInputs();
    QWidget *buildBasicGroup();
    QWidget *buildDetailGroup();
    QWidget *buildConditionGroup();
    QWidget *buildButtons();
    void fillLists();
    void showNote();
    // The inputs the operator may not change a second time: coloured for a new item, and
    // disabled too once a stored item is loaded.
    void applyLocks(bool disable);
    QList<QWidget *> lockableInputs() const;
    // Gives an input the value it has in a new window (the first entry of a list, today's date,
    // nothing typed).
    void startAfresh(QWidget *input);
    // Enter in the detail grid on this row: the next row's value, or the condition after the last.
    void moveOnFromDetail(int row);
    EquipmentItem currentItem() const;

    Database &m_db;
    EquipmentRegistration m_registration;

    QLineEdit *m_codeEdit, *m_nameEdit, *m_specEdit, *m_quantityEdit, *m_purchaseAmountEdit, *m_currentValueEdit,
        *m_yearsEdit, *m_financeEdit;
    CodeNameList *m_categoryList, *m_subcategoryList, *m_unitList, *m_departmentList, *m_personList, *m_conditionList;
    QComboBox *m_locationCombo, *m_purchasedFromCombo, *m_maintainedByCombo;
    QDateEdit *m_purchaseDateEdit;
    QPlainTextEdit *m_remarkMemo, *m_noteMemo;
    QLabel *m_modeLabel;
    DataGrid *m_grid;
    QPushButton *m_saveButton, *m_newButton, *m_printButton, *m_picturesButton, *m_quitButton, *m_helpButton;
    QPushButton *m_categoryAdd, *m_subcategoryAdd, *m_unitAdd, *m_departmentAdd, *m_personAdd, *m_detailItemsButton;
};
