// Moving a checked backup's rows into the live store with each engine's own bulk path: on a data
// file the copy is attached and each table filled by one insert … select, on the server the rows
// are streamed with COPY. Per value this costs a fraction of a prepared insert through Qt.
#pragma once
#include <QString>
#include <QStringList>
#include <functional>

class Database;

namespace BulkCopy {

// A checked private copy of a backup attached read-only to the live SQLite connection for the
// life of the object, under the name Schema. SQLite attaches and detaches only outside a
// transaction: make it before the transaction and let it end after. Throws DbError.
class AttachedCopy {
public:
    static inline const QString Schema = QStringLiteral("restored");
    AttachedCopy(Database &live, const QString &file);
    ~AttachedCopy();
    AttachedCopy(const AttachedCopy &) = delete;
    AttachedCopy &operator=(const AttachedCopy &) = delete;

private:
    Database &m_live;
};

// SQLite: fills table in the live store from the attached copy, the given columns only (the
// program's own names), inside the caller's transaction. Throws DbError.
void fromAttached(Database &live, const QString &table, const QStringList &columns);

// Server: streams every row of table in the SQLite file `from` into the same table of the server
// store `to` with COPY, the given columns only, inside the caller's transaction; values reach the
// server in the text forms a prepared insert would send them in. rowsSent is told now and then
// (every 50,000 rows). Throws DbError; the server transaction is then aborted.
void toServer(Database &from, Database &to, const QString &table, const QStringList &columns,
              const std::function<void(qint64 rowsSent)> &rowsSent = {});
// The same for the rows of a query over `from` (its "?1", "?2" … bound to texts, in order), sent
// into the given columns of table on the server.
void queryToServer(Database &from, const QString &select, const QStringList &texts, Database &to, const QString &table,
                   const QStringList &columns, const std::function<void(qint64 rowsSent)> &rowsSent = {});
}
