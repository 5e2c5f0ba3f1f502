#include "backupcommands.h"
#include "backup.h"
#include "restore.h"
#include "core/appsettings.h"
#include "core/database.h"
#include "core/schema.h"
#include "core/startupchecks.h"
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace BackupCommands {
namespace {
Result failure(const QString &message)
{
    return {1, {}, message + '\n'};
}

enum class Use { Read, Write };

// Opens the data of the current home (its data file or its server database) for a backup (read
// only: the file and its journal mode stay as they are, so a store on a full or read-only disk can
// still be saved) or a restore; the reason when it cannot be used. Data of another version is left
// alone: upgrading is the login's work.
QString openDataFile(Database &db, Use use)
{
    DatabaseConfig config = AppSettings::current().databaseConfig();
    const QString where = AppSettings::describe(config);
    auto problem = [&](const QString &reason) { return QStringLiteral("数据库连接错误！\n%1：%2").arg(where, reason); };
    if (QString reason = AppSettings::current().settingsProblem(); !reason.isEmpty())
        return problem(reason);
    if (!config.isServer() && !QFileInfo(config.file).isFile())
        return problem(QStringLiteral("数据文件不存在"));
    // A data file its owner made read-only is kept as it is, as the program's windows keep it.
    if (!config.isServer() && use == Use::Write)
        if (QString reason = StartupChecks::writeProblem(config.file); !reason.isEmpty())
            return problem(reason);
    config.readOnly = use == Use::Read && !config.isServer();
    try {
        db.open(config);
        if (QString reason = StartupChecks::contentProblem(db); !reason.isEmpty())
            return problem(reason);
        const StartupChecks::SystemRow row = StartupChecks::read(db);
        if (row.status != StartupChecks::SystemRow::Ok || row.dbver != Schema::currentVersion)
            return problem(QStringLiteral("数据文件的数据库版本是 %1，本软件的是 %2；请先启动本软件升级数据文件")
                               .arg(row.dbver).arg(Schema::currentVersion));
        if (use == Use::Write)
            db.useWriteAheadLog();
    } catch (const DbError &e) {
        return problem(e.message());
    }
    return {};
}

QString absolute(const QString &file)
{
    return QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
}
}

Result backup(const QString &home, const QString &file)
{
    AppSettings::setCurrent(home);
    Database db;
    if (const QString problem = openDataFile(db, Use::Read); !problem.isEmpty())
        return failure(problem);
    try {
        Backup::write(db, file, false);
    } catch (const DbError &e) {
        return failure(QStringLiteral("文件备份失败！\n") + e.message());
    }
    QString done = QStringLiteral("数据库已备份至：") + absolute(file) + '\n';
    // The copy was read through a connection that only reads; a store that can be written gets
    // the backup's entry in its log. A data file on a full disk is left exactly as it was: opened
    // to write, it would get its companions beside it and still take no entry.
    db.close();
    const DatabaseConfig config = AppSettings::current().databaseConfig();
    const bool room = config.isServer() || QStorageInfo(QFileInfo(config.file).absolutePath()).bytesAvailable() >= 1024 * 1024;
    Database writer;
    const QString problem = room ? openDataFile(writer, Use::Write) : QStringLiteral("磁盘已满");
    try {
        if (!problem.isEmpty())
            throw DbError(problem);
        Backup::record(writer, file);
    } catch (const DbError &e) {
        done += QStringLiteral("这次备份未能记入操作日志：") + e.message() + '\n';
    }
    return {0, done, {}};
}

Result restore(const QString &home, const QString &file)
{
    AppSettings::setCurrent(home);
    Database db;
    if (const QString problem = openDataFile(db, Use::Write); !problem.isEmpty())
        return failure(problem);
    const RestoreOutcome outcome = Restore(db).run(file);
    if (outcome.kind != RestoreOutcome::Done)
        return failure(outcome.text());
    return {0, outcome.text() + '\n', {}};
}
}
