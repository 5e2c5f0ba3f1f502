// The command-line forms for scheduled backups and unattended restores:
//   karvel --home DIR --backup FILE     karvel --home DIR --restore FILE
// Both ask nothing; the exit status says whether they worked.
#pragma once
#include <QString>

namespace BackupCommands {
struct Result {
    int status = 0;  // 0 done; 1 refused or failed (2 stays the usage error)
    QString out;     // standard output
    QString err;     // standard error
};
// Writes a backup of home's data (its data file or its server database) to file; an existing file
// is never overwritten.
Result backup(const QString &home, const QString &file);
// Restores home's data from the backup file, with the same checks and safety as the window.
Result restore(const QString &home, const QString &file);
}
