// The stock-in query "物料入库查询".
#pragma once
#include <QWidget>

class Database;

class TFrmrkcx : public QWidget {
    Q_OBJECT
public:
    // Keeps db by reference, so the database must outlive this window.
    explicit TFrmrkcx(Database &db, QWidget *parent = nullptr);

private:
    Database &m_db;
};
