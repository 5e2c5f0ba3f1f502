// What start-up checks before and after the login: the home folder, that the data file can be
// written and is one of ours, and the program and schema versions in sysset.
#pragma once
#include <QString>

class Database;

namespace StartupChecks {
constexpr int programVersion = 1;

struct SystemRow {
    enum Status { Ok, NoRow, ProgramTooOld, NoSchemaVersion, SchemaTooNew } status = Ok;
    int bbh = 0;
    bool hasSchemaVersion = false;
    int dbver = 0;
    QString db;
    // Old files keep operator passwords as plain text until the upgrade hashes them.
    bool keepsPlainPasswords() const;
};
// Reads the one row of sysset. Throws DbError when the table cannot be read.
SystemRow read(Database &db);

// Why the program cannot keep its files in home (made, private, when missing); empty when it can.
QString homeProblem(const QString &home);
// Why the SQLite file at path (which may not exist yet) could not be written; empty when it can.
QString writeProblem(const QString &path);
// Why the open database is not a usable data file of this program (no tables, a table of ours
// missing, no sysset row); empty when it is.
QString contentProblem(Database &db);
// The reason given for a sysset table without its row.
QString noSystemRowReason();
}
