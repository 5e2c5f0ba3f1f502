// Backup files (.kvb): a consistent copy of the data as one SQLite data file, made while the
// program and other instances or workstations keep working on it. A copy of the server's data is
// the same kind of file as a copy of a workstation's, so either can be restored into either.
#pragma once
#include <QDateTime>
#include <QString>

class Database;

namespace Backup {
// The name proposed for a backup made at `now`: "YYYY-MM-DD_HHMMSS.kvb".
QString proposedName(const QDateTime &now);
// The time stamp of backups and of the old copy a restore keeps: "YYYY-MM-DD_HHMMSS".
QString stamp(const QDateTime &now);

// Writes the data of db to target as a complete SQLite file marked "sqlite" in sysset. The copy
// is built under a temporary name beside target and renamed into place only when complete, so a
// failure leaves no half-written backup and an existing file is never damaged. An existing target
// is replaced only when replaceExisting; otherwise it is refused. The file is private (mode 0600).
// On the server every table is read in one read-only snapshot of its own. Throws DbError.
void write(Database &db, const QString &target, bool replaceExisting);
// After a backup to target: its entry in the operation log, in a transaction of its own, naming the
// file and the last log entry it holds (the anchor --check-log compares). A store opened only to
// read gets none. command: where it was made (数据备份, or the automatic backups). Throws DbError.
void record(Database &db, const QString &target, const QString &command = QStringLiteral("数据备份"));
// The same from the server inside the caller's transaction, which must hold every table locked so
// that its rows cannot change while they are read. An existing target is refused.
void writeFromLockedServer(Database &server, const QString &target);
// Whether path is the data file db works on, or one of its companions (-wal, -shm, -journal):
// a backup must never be written over them, nor a restore read from them.
bool isLiveFile(const Database &db, const QString &path);
// Removes what killed backups and restores left in the current home (its folder and the data
// file's): partial files that no running backup or restore holds.
void removeLeftovers();
}
