// The stock-out query "物料出库查询": stock-out lines by date, department, person, category and item, with deletion.
#pragma once
#include "documentquerywindow.h"

class StockOutQueryWindow : public DocumentQueryWindow {
    Q_OBJECT
public:
    explicit StockOutQueryWindow(Database &db, QWidget *parent = nullptr) : DocumentQueryWindow(db, DocumentKind::StockOut, parent) {}
};
