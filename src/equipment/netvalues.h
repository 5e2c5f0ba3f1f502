// Net values from the finance office: a spreadsheet of finance numbers and values written into
// zcb.jz, a value shared among the items of one finance number by their quantities.
#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>

class Database;
class Worksheet;

// A row that cannot be taken; the message names the row, and nothing has been written.
class NetValueError : public std::runtime_error {
public:
    explicit NetValueError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

struct NetValueRow {
    int row = 0;             // as the spreadsheet numbers it
    QString financeNumber;   // column 1 as read, blanks kept: it is matched as stored
    double value = 0;        // column 2, to four decimals
};

class NetValues {
public:
    explicit NetValues(Database &db) : m_db(db) {}

    // (done, total) while the rows are checked and written, for a long file.
    using Progress = std::function<void(int done, int total)>;

    // Column 1 and 2 of the rows from the first down to the one before the first whose column 1,
    // trimmed, is empty. A value that is not a number, or a finance number holding a control
    // character, throws NetValueError naming its row.
    static QList<NetValueRow> rowsOf(const Worksheet &sheet);
    // What columns 1 and 2 hold, for the preview of a file.
    static QStringList columnTitles();

    // The values of items sharing `value` by their quantities (each rounded to a whole number): a
    // unit value cut to whole cents, each item its quantity of units, the last the remainder, so
    // the values add up to `value`. A single item takes the whole value whatever its quantity.
    // Nothing when several quantities add up to 0 and the value cannot be shared.
    static std::optional<QList<double>> split(double value, const QList<double> &quantities);

    // Checks every row against the items first (a finance number whose several items have
    // quantities adding up to 0 throws NetValueError naming its row), then writes all values in
    // one transaction. A finance number without items changes nothing. The reading is recorded in
    // the operation log as one entry with its counts, under source (the file's name).
    void write(const QList<NetValueRow> &rows, const Progress &progress = {}, const QString &source = {});

    // The reading's log: for each row "row-finance number-value", then the next row number alone.
    static QStringList logOf(const QList<NetValueRow> &rows);

private:
    Database &m_db;
};
