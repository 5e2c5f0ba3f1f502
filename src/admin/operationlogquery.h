// Reading the operation log for the window "操作日志": the live log or the kept log of a restored
// backup, filtered by period, operator, command, action and key text. It only reads: no entry is
// ever changed or deleted here.
#pragma once
#include "core/operationlog.h"
#include "core/rowset.h"
#include <QDate>
#include <QStringList>
#include <optional>

class Database;

struct LogFilter {
    QString archive;     // the kept log of a restored backup (LogChain::archives); empty: the live log
    QDate from, to;      // both included; an invalid date leaves that end open
    QString operatorCode, command, action;  // exact; empty: all
    QString keyText;     // the key contains it, % and _ as typed; empty: all
};

class OperationLogQuery {
public:
    explicit OperationLogQuery(Database &db) : m_db(db) {}

    // The entries the filter takes, by sequence number: xh, sj (as "2024-03-15 14:05:09" on either
    // engine), czybh, gzz, ml, dz, gjz, zy. The hashes stay out of the list: entry() reads them.
    RowSet entries(const LogFilter &filter);
    // One whole entry, both hashes included; nothing when that log has no such number.
    std::optional<OperationLog::Stored> entry(const QString &archive, qint64 seq);

    // The values present in a log, for the filter lists (one pass over the log): operators (czybh,
    // and as name the code with the operator's name where the operator still exists), commands (ml)
    // and actions (dz), each in code or text order.
    struct Choices {
        RowSet operators;
        QStringList commands, actions;
    };
    Choices choices(const QString &archive);

    // The LIKE pattern (escape '!') that finds text inside a value, its % and _ as typed.
    static QString containsPattern(const QString &text);

private:
    Database &m_db;
};
