/*
 * Start-up checks on the home folder, the data file's path and contents, and the sysset row.
 * read() turns the first sysset row into a SystemRow whose status names the first problem found.
 * homeProblem() and writeProblem() test the file system before the database is opened, and
 * contentProblem() tests a database that is already open. Each problem check returns a message for
 * the user, empty when nothing is wrong.
 */
#include "startupchecks.h"
#include "database.h"
#include "schema.h"
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <unistd.h>

namespace {
// Writable for this process, and not marked read-only by its owner: the superuser may write
// anything, yet a file or folder someone made read-only is meant to stay unchanged.
bool writable(const QFileInfo &info)
{
    if (!info.isWritable())
        return false;
    // The owner's write bit is consulted only when this process runs as the file's owner. For the
    // superuser isWritable() is true even on a file whose owner cleared that bit, and this makes
    // such a file count as read-only.
    return info.ownerId() != ::geteuid() || info.permission(QFileDevice::WriteOwner);
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}
}

namespace StartupChecks {

bool SystemRow::keepsPlainPasswords() const
{
    // A row without a dbver column counts as keeping plain passwords; a missing row never does.
    return status != NoRow && (!hasSchemaVersion || dbver <= Schema::lastPlainPasswordVersion);
}

SystemRow read(Database &db)
{
    SystemRow row;
    QSqlQuery q = db.exec(QStringLiteral("select * from sysset"));
    if (!q.next()) {
        row.status = SystemRow::NoRow;
        return row;
    }
    row.bbh = q.value("bbh").toInt();
    const int dbverColumn = q.record().indexOf("dbver");
    row.hasSchemaVersion = dbverColumn >= 0;
    if (row.hasSchemaVersion)
        row.dbver = q.value(dbverColumn).toInt();
    row.db = q.value("db").toString();
    // Only the first row is read, and the first matching problem wins: bbh 2 against
    // programVersion 1 gives ProgramTooOld even when dbver is missing too.
    if (row.bbh > programVersion)
        row.status = SystemRow::ProgramTooOld;
    else if (!row.hasSchemaVersion)
        row.status = SystemRow::NoSchemaVersion;
    else if (row.dbver > Schema::currentVersion)
        row.status = SystemRow::SchemaTooNew;
    return row;
}

QString homeProblem(const QString &home)
{
    const QFileInfo info(home);
    if (info.exists() && !info.isDir())
        return QStringLiteral("这是一个文件，不是目录");
    if (!info.exists()) {
        try {
            DataFile::makePrivateFolder(home);
        } catch (const DbError &e) {
            return e.message();
        }
    }
    // A fresh QFileInfo is needed, since info was filled before the folder was made.
    if (!QFileInfo(home).isReadable())
        return QStringLiteral("没有读取这个目录的权限");
    return {};
}

QString writeProblem(const QString &path)
{
    const QFileInfo file(path);
    if (file.exists()) {
        if (!file.isFile())
            return QStringLiteral("这不是一个文件");
        if (!writable(file))
            return QStringLiteral("数据文件是只读的，无法保存修改");
    }
    // SQLite keeps its journal beside the file, so the folder must take new files too. A folder
    // that does not exist yet is made with the file.
    QFileInfo folder(file.absolutePath());
    // Climbs to the nearest existing ancestor and stops at the root, whose path equals its own
    // folder: for /a/b/x.db with only /a present, /a is the folder checked.
    while (!folder.exists() && folder.absoluteFilePath() != folder.absolutePath())
        folder = QFileInfo(folder.absolutePath());
    if (!writable(folder))
        return QStringLiteral("数据文件所在的目录 %1 是只读的，无法保存修改").arg(native(folder.absoluteFilePath()));
    return {};
}

QString contentProblem(Database &db)
{
    if (!db.isServer() && !db.hasRow(QStringLiteral("select 1 from sqlite_master")))
        return QStringLiteral("数据文件是空的，其中没有任何表");
    if (db.isServer() && db.handle().tables().isEmpty())
        return QStringLiteral("服务器上的数据库是空的，其中没有任何表；请先用 karvel --init 在其中建立数据表");
    for (const char *table : {"sysset", "czyb"})
        if (!db.hasTable(QLatin1String(table)))
            return QStringLiteral("不是本程序的数据文件（缺少表 %1）").arg(QLatin1String(table));
    if (!db.hasRow(QStringLiteral("select 1 from sysset")))
        return noSystemRowReason();
    return {};
}

QString noSystemRowReason()
{
    return QStringLiteral("数据文件已损坏：系统设置表 sysset 中没有记录");
}
}
