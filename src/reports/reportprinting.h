// Printing for every module: a fresh print window per request, modal, reading the definitions
// from the store.
#pragma once
#include "widgets/printservice.h"

class Database;

class ReportPrinting : public PrintService {
public:
    explicit ReportPrinting(Database &db) : m_db(db) {}
    void print(QWidget *parent, const QString &reportName, const RowSet &rows, const QVariantMap &variables) override;
    void printWithFigure(QWidget *parent, const QString &reportName, const RowSet &rows, const QVariantMap &variables,
                         const PrintFigure &figure) override;

private:
    Database &m_db;
};
