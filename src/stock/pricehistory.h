// The lowest and highest price an item was ever stocked in at.
#pragma once
#include <QString>
#include <optional>

class Database;

class PriceHistory {
public:
    explicit PriceHistory(Database &db) : m_db(db) {}
    // Over all stock-in lines of the item; nothing when it was never stocked in. Each is one
    // look-up through the index on the item code, however many lines the file holds.
    std::optional<double> lowest(const QString &item);
    std::optional<double> highest(const QString &item);
    // What the window shows: name + "，历史最低价：" + price (empty when never stocked in).
    static QString lowestMessage(const QString &name, std::optional<double> price);
    static QString highestMessage(const QString &name, std::optional<double> price);

private:
    std::optional<double> extreme(const QString &function, const QString &item);
    Database &m_db;
};
