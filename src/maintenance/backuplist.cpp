/*
 * Reads each automatic backup in a folder just far enough to offer it for a restore. readOne opens
 * one file read-only, as a foreign file, under a work limit, takes its version from the system row
 * and adds up the rows of three document tables. read walks the files AutoBackup::backupsIn finds
 * and gives each the smaller of its own limit and the time left overall.
 */
#include "backuplist.h"
#include "autobackup.h"
#include "core/database.h"
#include "core/schema.h"
#include "core/startupchecks.h"
#include <QFileInfo>
#include <algorithm>

namespace BackupList {

ListedBackup readOne(const QString &path, const QDateTime &made, std::chrono::milliseconds limit)
{
    ListedBackup b;
    b.path = path;
    b.made = made;
    b.size = QFileInfo(path).size();
    Database file;
    try {
        DatabaseConfig config;
        config.file = path;
        config.readOnly = true;
        config.foreign = true;
        file.setWorkLimit(QDeadlineTimer(limit));
        file.open(config);
        const StartupChecks::SystemRow row = StartupChecks::read(file);
        // A file with no system row or no schema version is thrown to the catch below and is
        // listed as damaged.
        if (row.status == StartupChecks::SystemRow::NoRow || !row.hasSchemaVersion)
            throw DbError(QStringLiteral("no version"));
        b.version = row.dbver;
        // A version above the program's keeps its number but skips the count, as nothing more of
        // it is offered.
        if (row.status == StartupChecks::SystemRow::ProgramTooOld || row.status == StartupChecks::SystemRow::SchemaTooNew) {
            b.problem = QStringLiteral("版本高于本程序");
            return b;
        }
        for (const char *table : {"bgyprkzb", "bgypckzb", "ckthzb"})
            b.documents += file.scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toLongLong();
    } catch (const DbError &) {
        // The work limit tells a read that ran out of time from a damaged file; the count is reset
        // so a partial sum is never shown.
        b.problem = file.workLimitReached() ? NotRead : QStringLiteral("已损坏");
        b.documents = 0;
    }
    return b;
}

QList<ListedBackup> read(const QString &folder, std::chrono::milliseconds perFile, std::chrono::milliseconds overall)
{
    QList<ListedBackup> listed;
    const QDeadlineTimer all(overall);
    for (const FoundBackup &f : AutoBackup::backupsIn(folder)) {
        const auto left = std::chrono::milliseconds(all.remainingTime());
        // Once the overall time is used up, each remaining file is listed as not read without
        // being opened, and the order of the list is kept.
        if (left.count() <= 0) {
            ListedBackup b;
            b.path = f.path;
            b.made = f.made;
            b.size = QFileInfo(f.path).size();
            b.problem = NotRead;
            listed << b;
            continue;
        }
        listed << readOne(f.path, f.made, std::min(perFile, left));
    }
    return listed;
}
}
