// Numbers of the stock documents: letter, date, code prefix and a three-digit daily sequence.
#pragma once
#include <QDate>
#include <QString>

class Database;

enum class DocumentKind { StockIn, StockOut, Return };

// Where a kind of document keeps its header: fixed names, never typed text.
struct DocumentTable {
    QChar letter;          // I, C or O
    QString table;         // header table
    QString numberColumn;  // the document number, the table's key
    QString dateColumn;    // the document date
};

class DocumentNumbers {
public:
    explicit DocumentNumbers(Database &db) : m_db(db) {}

    static const DocumentTable &table(DocumentKind kind);

    // The next number of kind on date: the largest sequence of that date plus one, 000 for the
    // first. Runs inside the save's transaction, so the number and the document are written
    // together: on SQLite the save already holds the writer lock; on a server the kind's own lock
    // is taken first and held to the transaction's end, so two workstations saving the same kind
    // take turns and the second reads the first one's number. The key on the number stays the last
    // guard. Gives an empty text when the date's 1,000 numbers are all used.
    QString next(DocumentKind kind, const QDate &date, const QString &prefix);

    static constexpr int Largest = 999;
    static QString format(DocumentKind kind, const QDate &date, const QString &prefix, int sequence);
    // The sequence of a stored number (its last three characters), -1 when they are not digits.
    static int sequenceOf(const QString &number);
    static QString fullMessage() { return QStringLiteral("当日单据编号已满（999），请更改日期后再保存。"); }

private:
    // The server's advisory lock of a kind is this plus the kind's letter.
    static constexpr qint64 SerialisingLock = 0x4B4152560000;  // "KARV"
    Database &m_db;
};
