// Saving a stock-in document: header, lines, the stock raised and each item's reference price.
#pragma once
#include "documentsave.h"

struct StockInDocument {
    QDate date;
    QString supplier;         // gysbh of the chosen supplier; empty when the list has none
    QString invoice, remark;  // as typed; the save trims them
    QList<DocumentLine> lines;
};

class StockInSave {
public:
    explicit StockInSave(Database &db) : m_db(db) {}
    // Writes the document in one transaction (number "I…", bgyprkzb, bgyprkmx, bgypkcb, bgypb.dj)
    // or nothing at all, and says what the window shows.
    SaveResult save(const StockInDocument &document);

private:
    Database &m_db;
};
