// Restore "数据恢复": the data brought back from a .kvb backup.
#pragma once
#include <QWidget>

class Database;
class QPushButton;

class RestoreWindow : public QWidget {
    Q_OBJECT
public:
    explicit RestoreWindow(Database &db, QWidget *parent = nullptr);

private:
    void restore();
    void closeOtherModuleWindows();

    Database &m_db;
    QPushButton *m_restoreButton;
    QPushButton *m_quitButton;
};
