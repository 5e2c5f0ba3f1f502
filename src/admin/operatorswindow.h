// Operators "操作员设置": who may log in and what each operator may do.
#pragma once
#include <QList>
#include <QWidget>

class Database;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
struct OperatorSettings;

class OperatorsWindow : public QWidget {
    Q_OBJECT
public:
    explicit OperatorsWindow(Database &db, QWidget *parent = nullptr);

    // 增加: an empty form for a new operator, the code editable.
    void prepareNew();
    // 保存: the checks in order, then the new or changed operator is written.
    void save();

private:
    void fillTree();
    void showOperator(QTreeWidgetItem *item);
    OperatorSettings typedSettings() const;
    bool saveChange(const OperatorSettings &settings);
    bool saveNew(const OperatorSettings &settings);
    void refuse(QWidget *field, const QString &message);

    Database &m_db;
    QTreeWidget *m_tree;                   // TreeView1
    QLineEdit *m_codeEdit;                 // Edit1
    QLineEdit *m_nameEdit;                 // Edit2
    QLineEdit *m_passwordEdit;             // Edit3
    QList<QCheckBox *> m_rights;           // CheckBox1 … CheckBox36
    QComboBox *m_stateCombo;               // ComboBox1: 启用, 停用
    QPushButton *m_saveButton;             // BitBtn1
    QPushButton *m_addButton;              // BitBtn2
    QPushButton *m_quitButton;             // BitBtn3
    QPushButton *m_helpButton;             // BitBtn15
};
