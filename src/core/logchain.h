// Checking the operation log's chain: every entry numbered one after another, each holding the hash
// of the one before and a hash of its own that its fields give, and the head row naming the last.
// The chain shows an entry altered, removed or moved; a whole log rewritten with new hashes, or cut
// short with its head, shows only against an anchor kept outside the store (a backup's head).
#pragma once
#include "operationlog.h"
#include <QStringList>
#include <functional>
#include <optional>

class Database;

namespace LogChain {

struct Result {
    qint64 count = 0;
    OperationLog::Head last;  // the last entry read
    qint64 brokenAt = 0;      // the number of the first entry where the chain breaks; 0: whole
    QString problem;          // what is wrong there
    bool stopped = false;     // the progress callback stopped the check before the end
    bool whole() const { return brokenAt == 0; }
    // "日志完整：共 N 条，末条 <seq> <hash 前 16 位>。" or "日志在第 N 条处被改动。" with the problem.
    QString message() const;
};

// Told how many entries are checked of how many; returning false stops the check (the result then
// says how far it got).
using Progress = std::function<bool(qint64 done, qint64 total)>;

// The live log when archive is empty, else the kept log of a restored backup of that name. Either
// starts at 1; the live log's head row must name its last entry.
Result check(Database &db, const QString &archive = {}, const Progress &progress = {});
// The names of the kept logs of restored backups, oldest first.
QStringList archives(Database &db);

// How many entries a log holds and its entry of the highest number (whatever the chain says of it):
// what a restore records of the log it keeps.
struct Extent {
    qint64 count = 0;
    OperationLog::Head last;
};
Extent extentOf(Database &db, const QString &archive = {});
// The words of the restore's entry about the backup's log it kept, and how they are read back.
QString extentText(const Extent &extent);
// A kept log checked as its own chain and against what its restore's entry (in the live chain)
// recorded of it: altered when it no longer holds what was recorded, or its chain broke since.
struct ArchiveCheck {
    bool altered = false;
    QString text;
};
ArchiveCheck checkArchive(Database &db, const QString &archive);

// A point of the log known from outside the store: a backup's head row.
struct Anchor {
    QString source;  // the backup file
    OperationLog::Head head;
    QString store;  // the mark of the store it was made of
};
// The store's own mark, made with its log and carried by each of its backups (czrzt.bsm).
QString storeMark(Database &db);
// The anchor a backup file carries, read without changing the file; nothing when the file is no
// backup of this program's or holds no log.
std::optional<Anchor> anchorOf(const QString &backupFile);
// The backups (*.kvb) in the home and the folders in it, and the old data restores kept
// (karv_old*.db) there and in dataFolder, the data file's folder (none when empty).
QStringList backupsIn(const QString &home, const QString &dataFolder = {});

// How the live log stands against an anchor.
struct Comparison {
    enum Kind { Matches, Differs, OtherStore } kind = Matches;
    QString text;    // one line naming the backup
    qint64 at = 0;   // Differs: the first entry of the log that is not what the backup holds
};
Comparison compare(Database &db, const Anchor &anchor);
}
