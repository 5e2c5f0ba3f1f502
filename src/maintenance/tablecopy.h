// Moving the rows of the program's tables from one connection to another, SQLite or server on
// either side, a value at a time: the path by which a backup of the server carries the data (a
// restore uses each engine's bulk path, BulkCopy).
#pragma once
#include <QStringList>

class Database;

namespace TableCopy {
// The tables of db's schema, by name: the fixed order in which they are locked and copied.
QStringList tables(Database &db);
// The columns of one table as db's schema has them.
QStringList columns(Database &db, const QString &table);
// A table or column name as a statement takes it. The names come from the program's own schema,
// never from a backup; quoted all the same so that no name can change the statement.
QString quoted(const QString &name);
// Inserts every row of table in `from` into the same table in `to`, the given columns only, with
// one prepared insert; the caller removed `to`'s rows and holds the transaction. Dates and times
// read from the server arrive in the text forms SQLite keeps ("YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS"),
// so a copy of the server cannot be told from a copy of a data file. Throws DbError.
void copyRows(Database &from, Database &to, const QString &table, const QStringList &columns);
// On the server, sets the sequence of each column of table that numbers itself past the largest
// value stored, so that rows copied in with their numbers are not numbered again; on SQLite the
// next number always follows the largest stored and nothing is needed.
void continueNumbering(Database &db, const QString &table);
}
