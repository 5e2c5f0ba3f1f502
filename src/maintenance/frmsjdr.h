// Reference data import "数据导入": departments, persons and equipment classes from a spreadsheet.
#pragma once
#include <QWidget>

class Database;

class TFrmsjdr : public QWidget {
    Q_OBJECT
public:
    explicit TFrmsjdr(Database &db, QWidget *parent = nullptr);

private:
    Database &m_db;
};
