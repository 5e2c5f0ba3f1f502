// Finding an item the way a storekeeper types it (code, bar code or mnemonic) and what the stock
// windows show beside it: the price of its latest stock-in, its stock and its last issue.
#pragma once
#include <QDate>
#include <QString>
#include <optional>

class Database;

struct FoundItem {
    QString code;  // bgypbh: what the code field shows once the item is found
    QString name, spec, unit;
    double referencePrice = 0;  // bgypb.dj
};

// The last stock-out of an item to one department.
struct LastIssue {
    QDate date;
    double quantity = 0;
    double price = 0;
};

class ItemLookup {
public:
    explicit ItemLookup(Database &db) : m_db(db) {}

    // The valid item whose code is text, else the first (by code) whose bar code is text; else
    // the same two ignoring ASCII letter case (a code typed exactly first); else the first whose
    // mnemonic is text in capitals. Retired items are never found.
    std::optional<FoundItem> find(const QString &text);
    // The price of the item in its latest stock-in (the greatest document number).
    std::optional<double> lastStockInPrice(const QString &item);
    // bgypkcb.kcsl; nothing when the item has no stock row.
    std::optional<double> stock(const QString &item);
    // The item's line in the stock-out document with the greatest number for that department.
    std::optional<LastIssue> lastIssue(const QString &item, const QString &department);

    // "上次情况": department, date, item and quantity on four lines.
    static QString lastIssueMessage(const QString &departmentName, const LastIssue &issue, const QString &itemName);
    static QString noLastIssueMessage() { return QStringLiteral("未找到选择商品上次领用情况，请重新选择或输入！"); }

private:
    std::optional<FoundItem> byCode(const QString &code);
    Database &m_db;
};
