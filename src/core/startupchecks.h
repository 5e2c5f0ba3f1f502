// What login checks in sysset before the main window opens: program version and schema version.
#pragma once
#include <QString>

class Database;

namespace StartupChecks {
constexpr int programVersion = 1;

struct SystemRow {
    enum Status { Ok, ProgramTooOld, NoSchemaVersion } status = Ok;
    int dbver = 0;
    QString db;
};
SystemRow read(Database &db);
}
