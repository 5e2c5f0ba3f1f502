// Saving a stock-out document: header, lines and the stock lowered (below zero when the operator
// confirmed giving out more than the stock).
#pragma once
#include "documentsave.h"

struct StockOutDocument {
    QDate date;
    QString department;                       // sybmbh; empty when the list has none
    QString person;                           // syrbh; empty when the department has none
    QString reason, productionOrder, remark;  // as typed; the save trims them
    QList<DocumentLine> lines;
};

class StockOutSave {
public:
    explicit StockOutSave(Database &db) : m_db(db) {}
    // Writes the document in one transaction (number "C…", bgypckzb, bgypckmx, bgypkcb) or
    // nothing at all, and says what the window shows.
    SaveResult save(const StockOutDocument &document);

private:
    Database &m_db;
};
