// What a backup must be before it may replace the live data, checked on its private copy (opened as
// a foreign file): nothing stored in it runs, it is whole, and every table, column, value and
// relation in it is one this program writes. The program's own schema at the current version
// (OwnSchema) says which tables and columns there are and what their values may be.
#pragma once
#include "stock/stockledger.h"
#include <QString>

class Database;

// Thrown by the checks.
struct BackupRefusal {
    enum Kind { Damaged, WrongKind, TooNew } kind = Damaged;
    QString reason;  // Damaged: what is wrong, naming the table, the row's key and the column
};

class BackupCheck {
public:
    explicit BackupCheck(Database &copy) : m_db(copy) {}

    // First of all: drops the triggers, views and indexes that are not the program's (none of them
    // can run, as the copy is opened with them switched off, and nothing of them is restored), and
    // refuses a table of ours that is not a plain table or computes values of its own.
    void disarm();
    // SQLite's own check of the file's structure.
    void checkIntegrity();
    // The one row of sysset, with whole numbers for bbh and dbver; a version below 0 is refused and
    // one above ours is TooNew. Returns the version.
    int checkVersion();
    // How many operator passwords an upgrade will hash (files that still keep plain ones).
    int plainPasswords();

    // After the upgrade, each of these on the copy as it is then:
    // every table and column ours (a missing one is WrongKind, one of another program Damaged);
    void checkTables();
    // every value of its column's kind and width, keys present and unique;
    void checkValues();
    // every document line with its document and item, every return with its stock-out;
    void checkRelations();
    // one row of counters, each a whole number;
    void checkCounters();
    // no plain passwords, and someone who can log in and manage the operators;
    void checkOperators();
    // Sets the stored stock of every item whose documents add up to something else to what they add
    // up to (the documents are the record, the stock a balance kept from them), and returns those items.
    QList<LedgerDifference> alignLedger();

private:
    // "czybh=0001", "rkbh=I20240101000、bgypbh=A" or "rowid 5" when the row has no complete key.
    QString rowName(const QString &table, qint64 rowid);
    [[noreturn]] void refuseValue(const QString &table, qint64 rowid, const QString &column, const QString &problem);
    Database &m_db;
};
