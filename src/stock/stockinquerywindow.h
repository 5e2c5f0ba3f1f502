// The stock-in query "物料入库查询": stock-in lines by date, supplier, category and item, with deletion.
#pragma once
#include "documentquerywindow.h"

class StockInQueryWindow : public DocumentQueryWindow {
    Q_OBJECT
public:
    explicit StockInQueryWindow(Database &db, QWidget *parent = nullptr) : DocumentQueryWindow(db, DocumentKind::StockIn, parent) {}
};
