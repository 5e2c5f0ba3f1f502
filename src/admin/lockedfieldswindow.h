// Locked fields "不允许二次修改项": which registration inputs an operator may not change once saved.
#pragma once
#include <QWidget>
#include <memory>

class Database;
class LockedFields;
class QListWidget;
class QPushButton;
class QTreeWidget;

class LockedFieldsWindow : public QWidget {
    Q_OBJECT
public:
    explicit LockedFieldsWindow(Database &db, QWidget *parent = nullptr);
    ~LockedFieldsWindow() override;

private:
    QString selectedOperator() const;
    void showOperator();
    // Moves the selected entry of from (or every entry with all) to the end of to and stores it.
    void move(QListWidget *from, QListWidget *to, bool all);

    Database &m_db;
    std::unique_ptr<LockedFields> m_locks;
    QTreeWidget *m_operatorTree;
    QListWidget *m_changeableList;
    QListWidget *m_lockedList;
    QPushButton *m_lockButton, *m_lockAllButton, *m_unlockButton, *m_unlockAllButton, *m_quitButton;
};
