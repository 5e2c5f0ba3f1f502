// Serial-number counters of lshb: person, subcategory, detail item and equipment codes.
#pragma once
#include <QString>
#include <functional>

class Database;

enum class Counter { zclsh, rylsh, mxlblsh, mxlbxmlsh };

class Counters {
public:
    explicit Counters(Database &db) : m_db(db) {}

    // Takes the counter's current number and raises the counter in one statement, inside the
    // caller's transaction, so two workstations never get the same number. Codes have four digits:
    // once the counter has passed 9999 it starts again at 1 and from then on every take skips the
    // numbers isTaken reports (whose codes exist already), so a long-lived store never runs out
    // while codes are free. Below 9999 a taken code is the caller's to catch, as it always was.
    // Only when all of 1..9999 are taken is the number exhausted: the caller commits (the counter
    // stays raised) and shows exhaustedMessage().
    int take(Counter counter, const std::function<bool(int)> &isTaken);

    // Makes the counter's next number come after `number`, a code that came into being without
    // being drawn (an import), so the next one added by hand does not collide with it. Never
    // lowers the counter; inside the caller's transaction.
    void raisePast(Counter counter, int number);

    static constexpr int Largest = 9999;
    static bool isExhausted(int number) { return number < 1 || number > Largest; }
    static QString format(int number) { return QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0')); }
    static QString exhaustedMessage(Counter counter);
    static QString column(Counter counter);

private:
    Database &m_db;
};
