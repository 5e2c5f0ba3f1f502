#include "backuplist.h"
#include "autobackup.h"
#include "core/database.h"
#include "core/schema.h"
#include "core/startupchecks.h"
#include <QFileInfo>

namespace BackupList {

ListedBackup readOne(const QString &path, const QDateTime &made, std::chrono::milliseconds limit)
{
    ListedBackup b;
    b.path = path;
    b.made = made;
    b.size = QFileInfo(path).size();
    try {
        Database file;
        DatabaseConfig config;
        config.file = path;
        config.readOnly = true;
        config.foreign = true;
        file.open(config);
        file.setWorkLimit(QDeadlineTimer(limit));
        const StartupChecks::SystemRow row = StartupChecks::read(file);
        if (row.status == StartupChecks::SystemRow::NoRow || !row.hasSchemaVersion)
            throw DbError(QStringLiteral("no version"));
        b.version = row.dbver;
        if (row.status == StartupChecks::SystemRow::ProgramTooOld || row.status == StartupChecks::SystemRow::SchemaTooNew) {
            b.problem = QStringLiteral("版本高于本程序");
            return b;
        }
        for (const char *table : {"bgyprkzb", "bgypckzb", "ckthzb"})
            b.documents += file.scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toLongLong();
    } catch (const DbError &) {
        b.problem = QStringLiteral("已损坏");
        b.documents = 0;
    }
    return b;
}

QList<ListedBackup> read(const QString &folder, std::chrono::milliseconds perFile)
{
    QList<ListedBackup> listed;
    for (const FoundBackup &f : AutoBackup::backupsIn(folder))
        listed << readOne(f.path, f.made, perFile);
    return listed;
}
}
