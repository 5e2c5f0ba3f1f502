// The return query "物料出库退回查询".
#pragma once
#include <QWidget>

class Database;

class TFrmckthcx : public QWidget {
    Q_OBJECT
public:
    // Keeps db by reference, so the database must outlive this window.
    explicit TFrmckthcx(Database &db, QWidget *parent = nullptr);

private:
    Database &m_db;
};
