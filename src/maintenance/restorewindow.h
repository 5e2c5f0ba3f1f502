// Restore "数据恢复": the data brought back from a .kvb backup, chosen as a file or from the list of
// automatic backups.
#pragma once
#include <QWidget>

class Database;
class QPushButton;
class QTreeWidget;

class RestoreWindow : public QWidget {
    Q_OBJECT
public:
    explicit RestoreWindow(Database &db, QWidget *parent = nullptr);

private:
    void restore();
    void restoreListed();
    void restoreFrom(const QString &path);
    QWidget *listedBackups();
    void closeOtherModuleWindows();

    Database &m_db;
    QPushButton *m_restoreButton;
    QPushButton *m_quitButton;
    QTreeWidget *m_list = nullptr;
    QPushButton *m_listedButton = nullptr;
};
