// Backup "数据备份": a copy of the data (a data file or the server's database) in a .kvb file.
#pragma once
#include <QWidget>

class Database;
class QPushButton;

class BackupWindow : public QWidget {
    Q_OBJECT
public:
    explicit BackupWindow(Database &db, QWidget *parent = nullptr);

private:
    void backUp();

    Database &m_db;
    QPushButton *m_backupButton;
    QPushButton *m_quitButton;
};
