// Backup "数据备份": a copy of the data file in a .kvb file.
#pragma once
#include <QWidget>

class Database;

class TFrmsjbf : public QWidget {
    Q_OBJECT
public:
    explicit TFrmsjbf(Database &db, QWidget *parent = nullptr);

private:
    Database &m_db;
};
