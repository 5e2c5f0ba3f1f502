// The time the stored data goes by: the server's clock on a server (every workstation then writes
// one calendar), the workstation's own for a data file.
#pragma once
#include <QDateTime>

class Database;

namespace DataClock {
QDateTime now(Database &db);
// A time as every stored time stamp is written (2024-03-15 14:05:09): what SQLite's own date
// functions read and what the backup checks hold every stamp to.
QString stamp(const QDateTime &time);
// This workstation's name, as entries that say where they were made record it.
QString workstation();
}
