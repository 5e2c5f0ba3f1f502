// How a module prints: a report name, the rows of data set "查询1" and the report variables.
// The reports subsystem implements it; the print window opens modally.
#pragma once
#include "service.h"
#include "core/rowset.h"
#include <QVariantMap>

class QWidget;

class PrintService : public Service<PrintService> {
public:
    virtual ~PrintService() = default;
    virtual void print(QWidget *parent, const QString &reportName, const RowSet &rows, const QVariantMap &variables) = 0;
};
