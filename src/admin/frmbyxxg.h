// Locked fields "不允许二次修改项": which registration inputs an operator may not change once saved.
#pragma once
#include <QWidget>

class Database;

class TFrmbyxxg : public QWidget {
    Q_OBJECT
public:
    explicit TFrmbyxxg(Database &db, QWidget *parent = nullptr);

private:
    Database &m_db;
};
