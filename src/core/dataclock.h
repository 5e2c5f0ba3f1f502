// The time the stored data goes by: the server's clock on a server (every workstation then writes
// one calendar), the workstation's own for a data file.
#pragma once
#include <QDateTime>

class Database;

namespace DataClock {
QDateTime now(Database &db);
// This workstation's name, as entries that say where they were made record it.
QString workstation();
}
