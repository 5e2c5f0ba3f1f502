// Net values "读取净值": reads the finance office's net values from a spreadsheet.
#pragma once
#include <QWidget>

class Database;

class TFrmdqjz : public QWidget {
    Q_OBJECT
public:
    explicit TFrmdqjz(Database &db, QWidget *parent = nullptr);

private:
    Database &m_db;
};
