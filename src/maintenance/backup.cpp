#include "backup.h"
#include "tablecopy.h"
#include "core/appsettings.h"
#include "core/database.h"
#include "core/logchain.h"
#include "core/operationlog.h"
#include "core/partialfile.h"
#include "core/schema.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <functional>
#include <fcntl.h>
#include <unistd.h>

namespace Backup {

QString stamp(const QDateTime &now)
{
    return now.toString(QStringLiteral("yyyy-MM-dd_HHmmss"));
}

QString proposedName(const QDateTime &now)
{
    return stamp(now) + QStringLiteral(".kvb");
}

namespace {
QString native(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// Forces a file (or a folder's entries) to the disk, so a rename that follows never points at
// data still in memory when the power fails.
void syncToDisk(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A backup is read on its own, perhaps from a medium that cannot be written: one file, no log
// beside it, and marked as an SQLite file whatever engine it came from.
void finish(const QString &path)
{
    Database copy;
    DatabaseConfig config;
    config.file = path;
    copy.open(config);
    copy.exec(QStringLiteral("pragma journal_mode = delete"));
    copy.exec(QStringLiteral("update sysset set db = :db where db is null or db <> :db2"),
              {{"db", QStringLiteral("sqlite")}, {"db2", QStringLiteral("sqlite")}});
}

// Fills the empty SQLite file at path with the server's data: the program's own schema at the
// current version, its first rows replaced by every row of the server, table by table in one
// transaction. The server's rows are read in whatever transaction the caller holds.
void fillFromServer(Database &server, const QString &path)
{
    Database copy;
    DatabaseConfig config;
    config.file = path;
    copy.open(config);
    // The first operator that the schema brings is replaced by the server's operators below.
    Schema::create(copy, QStringLiteral("-"));
    Transaction tx(copy);
    for (const QString &table : TableCopy::tables(copy)) {
        copy.exec(QStringLiteral("delete from %1").arg(TableCopy::quoted(table)));
        TableCopy::copyRows(server, copy, table, TableCopy::columns(copy, table));
    }
    tx.commit();
}

// Builds a backup under a temporary name beside target with fill, then puts it in place; a failure
// leaves no half-written file, and an existing target is replaced only when replaceExisting.
void build(const QString &target, bool replaceExisting, const std::function<void(const QString &temporary)> &fill)
{
    const QFileInfo info(target);
    if (info.exists() && !replaceExisting)
        throw DbError(QStringLiteral("文件已经存在，不能覆盖：") + native(target));
    if (info.exists() && !info.isFile())
        throw DbError(QStringLiteral("这不是一个文件：") + native(target));

    removeLeftovers();
    PartialFile::removeStale(info.absolutePath());
    // An empty private file reserves the temporary name; SQLite writes into an empty file.
    PartialFile building;
    building.create(info.absolutePath());
    fill(building.path());
    finish(building.path());
    syncToDisk(building.path());
    if (!building.moveTo(target, replaceExisting))
        throw DbError(QStringLiteral("无法写入文件：") + native(target));
    syncToDisk(info.absolutePath());
}
}

void removeLeftovers()
{
    // The home takes a restore's copy of its backup and the backups proposed there; data/ the old
    // data a restore keeps, beside the data file or (for the server) in the home.
    const AppSettings &settings = AppSettings::current();
    QStringList folders{settings.home(), settings.home() + QStringLiteral("/data")};
    if (!settings.databaseConfig().isServer())
        folders << QFileInfo(settings.dataFile()).absolutePath();
    folders.removeDuplicates();
    for (const QString &folder : folders)
        PartialFile::removeStale(folder);
}

bool isLiveFile(const Database &db, const QString &path)
{
    if (db.isServer())
        return false;
    const QString live = QFileInfo(db.config().file).absoluteFilePath();
    const QString chosen = QFileInfo(path).absoluteFilePath();
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal"), QStringLiteral("-writers")}) {
        const QString part = live + suffix;
        if (chosen == part || (QFileInfo::exists(part) && QFileInfo(part).canonicalFilePath() == QFileInfo(path).canonicalFilePath()))
            return true;
    }
    return false;
}

void write(Database &db, const QString &target, bool replaceExisting)
{
    if (isLiveFile(db, target))
        throw DbError(QStringLiteral("不能备份到正在使用的数据文件：") + native(target));
    build(target, replaceExisting, [&](const QString &temporary) {
        if (db.isServer()) {
            // Every table read from one snapshot: what other workstations save meanwhile is
            // either wholly in the copy or not at all, and nobody waits for the backup.
            Transaction tx(db);
            db.exec(QStringLiteral("set transaction isolation level repeatable read, read only"));
            fillFromServer(db, temporary);
            try {
                tx.commit();
            } catch (const CommitUnknown &) {
                // Every row was read; a read-only transaction has nothing to store, so a
                // connection that broke at its end spoils nothing of the copy.
            }
        } else {
            // Reads one snapshot of the data: writers in this or another instance neither block it
            // nor get half into it. A connection opened only to read refuses to write even the
            // new file, until told otherwise; the data file itself stays unwritable to it.
            if (db.config().readOnly) {
                db.exec(QStringLiteral("pragma query_only = 0"));
                const auto readOnlyAgain = qScopeGuard([&] { QSqlQuery(db.handle()).exec(QStringLiteral("pragma query_only = 1")); });
                db.exec(QStringLiteral("vacuum into :file"), {{"file", temporary}});
            } else {
                db.exec(QStringLiteral("vacuum into :file"), {{"file", temporary}});
            }
        }
    });
}

void record(Database &db, const QString &target, const QString &command)
{
    const std::optional<LogChain::Anchor> anchor = LogChain::anchorOf(target);
    OperationLog::appendAlone(db, {command, QStringLiteral("备份"), QFileInfo(target).fileName(),
                                   QStringLiteral("备份至 %1，含日志至第 %2 条 %3")
                                       .arg(native(target))
                                       .arg(anchor ? anchor->head.seq : 0)
                                       .arg(anchor ? anchor->head.hash.left(16) : QString())});
}

void writeFromLockedServer(Database &server, const QString &target)
{
    build(target, false, [&](const QString &temporary) { fillFromServer(server, temporary); });
}
}
