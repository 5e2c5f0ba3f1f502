// The return query "物料出库退回查询": the lines of the returns by date, category and item.
#pragma once
#include "documentquerywindow.h"

class StockReturnQueryWindow : public DocumentQueryWindow {
    Q_OBJECT
public:
    explicit StockReturnQueryWindow(Database &db, QWidget *parent = nullptr) : DocumentQueryWindow(db, DocumentKind::Return, parent) {}
};
