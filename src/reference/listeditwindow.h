// The list-and-edit window of reference data: a grid of rows, the fields of one row, and the
// 保存 / 新建 / 修改 / 删除 / 退出 / 帮助 steps. Each reference list is one configuration of it.
#pragma once
#include "referenceeditor.h"
#include <QWidget>

class CodeNameList;
class DataGrid;
class Database;
class QComboBox;
class QLineEdit;
class QPushButton;

class ListEditWindow : public QWidget {
    Q_OBJECT
public:
    ListEditWindow(const ReferenceSpec &spec, Database &db, QWidget *parent = nullptr);

    const ReferenceSpec &spec() const { return m_spec; }
    bool isAdding() const;
    DataGrid *grid() const { return m_grid; }

    void newEntry();     // 新建 / 新增
    void modifyEntry();  // 修改, or a double-click on a row
    void saveEntry();    // 保存
    void deleteEntry();  // 删除
    void reloadList();

private:
    QWidget *fieldWidget(int index) const { return m_fieldWidgets[index]; }
    QString fieldText(int index) const;
    void setFieldText(int index, const QString &text);
    void focusField(int index);
    ReferenceEditor::Entry currentEntry() const;
    bool mayChange() const;

    const ReferenceSpec &m_spec;
    Database &m_db;
    ReferenceEditor m_editor;
    DataGrid *m_grid;
    QLineEdit *m_codeEdit;
    QList<QWidget *> m_fieldWidgets;
    CodeNameList *m_parentList = nullptr;
    QComboBox *m_statusBox = nullptr;
    QPushButton *m_saveButton;
    QPushButton *m_deleteButton;
};
