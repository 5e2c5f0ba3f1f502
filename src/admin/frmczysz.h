// Operators "操作员设置": who may log in and what each operator may do.
#pragma once
#include <QWidget>

class Database;

class TFrmczysz : public QWidget {
    Q_OBJECT
public:
    explicit TFrmczysz(Database &db, QWidget *parent = nullptr);

private:
    Database &m_db;
};
