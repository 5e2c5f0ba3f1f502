// Equipment query "设备查询": finds equipment by any of its attributes.
#pragma once
#include <QWidget>

class Database;

class TFrmzccx : public QWidget {
    Q_OBJECT
public:
    explicit TFrmzccx(Database &db, QWidget *parent = nullptr);

private:
    Database &m_db;
};
