// "新建盘点": the date, the categories to count (or all), a remark and whether the sheet is blind.
#pragma once
#include "stocktake.h"
#include <QDialog>

class DateEdit;
class QCheckBox;
class QLineEdit;
class QListWidget;

class NewStockTakeDialog : public QDialog {
    Q_OBJECT
public:
    // categories: bgyplbbh and bgyplbmc of every category offered.
    NewStockTakeDialog(const QList<std::pair<QString, QString>> &categories, QWidget *parent = nullptr);
    // What the user chose; categories empty when every one is to be counted.
    NewStockTake choice() const;

private:
    void accept() override;
    DateEdit *m_date;
    QCheckBox *m_all;
    QListWidget *m_categories;
    QLineEdit *m_remark;
    QCheckBox *m_blind;
};
