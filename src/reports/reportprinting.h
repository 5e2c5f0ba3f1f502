// Printing for every module: a fresh print window per request, modal.
#pragma once
#include "widgets/printservice.h"

class ReportPrinting : public PrintService {
public:
    void print(QWidget *parent, const QString &reportName, const RowSet &rows, const QVariantMap &variables) override;
};
