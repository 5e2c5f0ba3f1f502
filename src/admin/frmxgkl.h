// Password change "修改口令": the logged-in operator changes the own password.
#pragma once
#include <QWidget>

class Database;

class TFrmxgkl : public QWidget {
    Q_OBJECT
public:
    explicit TFrmxgkl(Database &db, QWidget *parent = nullptr);

private:
    Database &m_db;
};
