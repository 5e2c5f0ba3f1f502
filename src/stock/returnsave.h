// Returns against a stock-out document: loading the document to return against, the limits of a
// return quantity, and the save (return document, the stock-out lines lowered, the stock raised).
#pragma once
#include "core/rowset.h"
#include "documentsave.h"
#include <QHash>

// A stock-out document as the return window shows it.
struct StockOutForReturn {
    QString number;  // ckbh as stored: the document whose lines are shown, and the only one a return touches
    QDate date;
    QString department, person, reason, productionOrder, remark;  // names and texts of the header
    // bgypbh, bgypmc, bgypgg, jldwmc, sl, dj, je, lysl, thsl by item code; thsl starts at 0 and
    // holds the quantity returned now (the total returned so far is never shown).
    RowSet lines;
};

struct ReturnDocument {
    QString stockOut;  // number of the loaded document (StockOutForReturn::number), not the text typed since
    QDate date;
    QString reason, remark;          // as typed; the save trims them
    QHash<QString, double> returned; // item code → quantity returned now; missing items return 0
};

class ReturnSave {
public:
    explicit ReturnSave(Database &db) : m_db(db) {}

    // The document with that number (trimmed, in any letter case: the one typed exactly when two
    // numbers differ only in case), or nothing when there is none: the window then
    // shows notFoundMessage() and keeps what it showed before.
    std::optional<StockOutForReturn> load(const QString &number);

    // What the window shows when a return quantity is typed for a line whose current quantity is
    // `current`: empty when it is allowed. Above the current quantity the window sets it to 0.
    static QString quantityMessage(double quantity, double current);

    // Writes the return in one transaction or nothing. The limits are checked again against the
    // stock-out lines as they stand inside the transaction, so a return made meanwhile by another
    // workstation is counted.
    SaveResult save(const ReturnDocument &document);

    static QString notFoundMessage() { return QStringLiteral("该出库单编号不存在，请确认后重新输入！"); }
    static QString belowZeroMessage() { return QStringLiteral("退回数量不能小于0！"); }
    static QString aboveCurrentMessage() { return QStringLiteral("退回数量不能大于当前数量！"); }
    static QString missingNumberMessage() { return QStringLiteral("请输入出库单编号！"); }
    static QString nothingToSaveMessage() { return QStringLiteral("无数据可保存！"); }

private:
    Database &m_db;
};
