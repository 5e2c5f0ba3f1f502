// The comprehensive query "物料综合查询": opening, in, out and closing per item.
#pragma once
#include <QWidget>

class Database;

class TFrmbgypzhcx : public QWidget {
    Q_OBJECT
public:
    explicit TFrmbgypzhcx(Database &db, QWidget *parent = nullptr);

private:
    Database &m_db;
};
