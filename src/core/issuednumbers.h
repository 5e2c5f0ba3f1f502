// The highest document number issued per kind of document and date (djbhb). A number printed on a
// voucher stays taken whatever happens to its document afterwards: deleting it (or its returns)
// never frees its number, and neither does a restore.
#pragma once
#include "rowset.h"
#include <QDate>
#include <QString>

class Database;

// A kind of numbered document: the letter its numbers start with and where its headers are kept
// (fixed names, never typed text).
struct DocumentTable {
    QChar letter;
    QString table;         // header table
    QString numberColumn;  // the document number, the table's key
    QString dateColumn;    // the document date
};

class IssuedNumbers {
public:
    explicit IssuedNumbers(Database &db) : m_db(db) {}

    // The sequences of a date run from 000 to this.
    static constexpr int Largest = 999;

    // Issues the next sequence of kind on date, inside the caller's transaction, and records it:
    // one more than both the highest ever issued and the largest among the stored documents of
    // that date (documents that came in another way than a save still count). Gives -1, and
    // records nothing the caller should keep, when the date's sequences are all used.
    // The kind's row of that date is taken first: on a server it stays locked until the caller's
    // transaction ends, so two workstations saving on one date take turns and the second reads
    // the first one's number; on SQLite the save holds the writer lock already.
    int issue(const DocumentTable &kind, const QDate &date);

    // The highest sequence issued for kind on date; -1 when none.
    int highest(QChar kind, const QDate &date);

    // Records for every date of kind's stored documents their largest sequence as issued, unless a
    // higher one is recorded already: for a store that kept no record before.
    void seedFromDocuments(const DocumentTable &kind);

    // Every number db records, as keepHigher() takes them.
    static RowSet recorded(Database &db);
    // Raises every number recorded in `into` to the one `recorded` holds for the same kind and date
    // where that is higher, and adds what only `recorded` holds: nothing is ever lowered. A restore
    // reads the live record before the backup's rows replace it and brings it to them afterwards,
    // so numbers issued since the backup are not handed out again.
    static void keepHigher(const RowSet &recorded, Database &into);

    // The sequence of a stored number (its last three characters), -1 when they are not digits
    // (a number typed in by hand long ago is passed over rather than failing a save).
    static int sequenceOf(const QString &number);

private:
    void raise(const QString &kind, const QDate &date, int sequence);
    Database &m_db;
};
