// Serial-number counters of lshb: person, subcategory, detail item and equipment codes.
#pragma once
#include <QString>

class Database;

enum class Counter { zclsh, rylsh, mxlblsh, mxlbxmlsh };

class Counters {
public:
    explicit Counters(Database &db) : m_db(db) {}

    // Takes the counter's current number and raises the counter in one statement, inside the
    // caller's transaction, so two workstations never get the same number. A number of 10000 or
    // more is exhausted: the caller commits (the counter stays raised) and shows exhaustedMessage().
    int take(Counter counter);

    static bool isExhausted(int number) { return number >= 10000; }
    static QString format(int number) { return QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0')); }
    static QString exhaustedMessage(Counter counter);
    static QString column(Counter counter);

private:
    Database &m_db;
};
