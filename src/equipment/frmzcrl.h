// Equipment registration "设备登记": enters one item of equipment or changes an existing one.
#pragma once
#include <QWidget>

class Database;

class TFrmzcrl : public QWidget {
    Q_OBJECT
public:
    explicit TFrmzcrl(Database &db, QWidget *parent = nullptr);

    // "新建": empties the inputs for a new item.
    void newItem();
    // Loads the stored item with this equipment code for editing.
    void loadForEdit(const QString &code);

private:
    Database &m_db;
};
