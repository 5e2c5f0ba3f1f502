// The stock-out query "物料出库查询".
#pragma once
#include <QWidget>

class Database;

class TFrmckcx : public QWidget {
    Q_OBJECT
public:
    // Keeps db by reference, so the database must outlive this window.
    explicit TFrmckcx(Database &db, QWidget *parent = nullptr);

private:
    Database &m_db;
};
