// The stock ledger window "物料库存": the stock of every active item by category.
#pragma once
#include <QWidget>

class Database;

class TFrmbgypkc : public QWidget {
    Q_OBJECT
public:
    explicit TFrmbgypkc(Database &db, QWidget *parent = nullptr);

private:
    Database &m_db;
};
