// Restore "数据恢复": the data brought back from a .kvb backup.
#pragma once
#include <QWidget>

class Database;

class TFrmsjhf : public QWidget {
    Q_OBJECT
public:
    explicit TFrmsjhf(Database &db, QWidget *parent = nullptr);

private:
    Database &m_db;
};
