// The item window "物料增加": adds or modifies one material item, proposing its bar code from
// the code and its mnemonic from the name while adding.
#pragma once
#include "materialitems.h"
#include <QDialog>

class CodeNameList;
class Database;
class QComboBox;
class QLineEdit;
class QPushButton;

class MaterialItemEditor : public QDialog {
    Q_OBJECT
public:
    MaterialItemEditor(Database &db, QWidget *parent = nullptr);

    // The one item window, created on demand (parent: the window asking for it).
    static MaterialItemEditor *instance(Database &db, QWidget *parent);
    static MaterialItemEditor *existing();

    bool isAdding() const;
    void startAdding(const QString &category);   // 增加: adding mode, category, 有效, empty code
    void loadItem(const RowSet &rows, int row);  // 修改
    void save();                                 // 保存

signals:
    void saved();

private:
    void openCommand(const QString &command);

    Database &m_db;
    MaterialItems m_items;
    QLineEdit *m_codeEdit, *m_nameEdit, *m_specEdit, *m_barcodeEdit, *m_upperEdit, *m_lowerEdit, *m_mnemonicEdit;
    CodeNameList *m_unitList;
    CodeNameList *m_categoryList;
    QComboBox *m_statusCombo;
    QPushButton *m_saveButton;
};
