#include "restore.h"
#include "backup.h"
#include "tablecopy.h"
#include "core/appsettings.h"
#include "core/database.h"
#include "core/issuednumbers.h"
#include "core/schema.h"
#include "core/schemaupgrade.h"
#include "core/startupchecks.h"
#include "reports/reportcatalogue.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// Thrown inside prepare() with the message the operator gets.
struct Refusal {
    QString message;
};
}

Restore::Restore(Database &live) : m_live(live), m_work(QDir::tempPath() + QStringLiteral("/karvel-restore-XXXXXX")) {}

Restore::~Restore() = default;

QString Restore::prepare(const QString &backupFile)
{
    m_backup.reset();
    if (!m_work.isValid())
        return Failed + '\n' + m_work.errorString();
    const QString copy = m_work.filePath(QStringLiteral("backup.db"));
    QFile::remove(copy);
    if (!QFileInfo(backupFile).isFile())
        return NotData;
    // The data file in use is no backup: read without its log it would lack the latest work.
    if (Backup::isLiveFile(m_live, backupFile))
        return Failed + QStringLiteral("\n不能从正在使用的数据文件恢复。");
    if (QFile source(backupFile); !source.copy(copy))
        return Failed + '\n' + source.errorString();
    QFile(copy).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    try {
        auto backup = std::make_unique<Database>();
        DatabaseConfig config;
        config.file = copy;
        try {
            backup->open(config);
        } catch (const DbError &) {
            throw Refusal{NotData};
        }
        if (!StartupChecks::contentProblem(*backup).isEmpty())
            throw Refusal{WrongKind};
        const StartupChecks::SystemRow row = StartupChecks::read(*backup);
        switch (row.status) {
        case StartupChecks::SystemRow::Ok:
            break;
        case StartupChecks::SystemRow::ProgramTooOld:
        case StartupChecks::SystemRow::SchemaTooNew:
            throw Refusal{TooNew};
        case StartupChecks::SystemRow::NoRow:
        case StartupChecks::SystemRow::NoSchemaVersion:
            throw Refusal{WrongKind};
        }
        // A backup from before the store held the reports gets them as an upgraded store does.
        if (row.dbver < Schema::currentVersion)
            SchemaUpgrade(*backup).run(row.dbver, [&](int reached) {
                ReportCatalogue::onUpgradeStep(*backup, reached, AppSettings::current().reportCatalogue());
            });
        m_backup = std::move(backup);
        checkTables();
    } catch (const Refusal &r) {
        m_backup.reset();
        return r.message;
    } catch (const DbError &e) {
        m_backup.reset();
        return Failed + '\n' + e.message();
    }
    return {};
}

// Every table and column of the current data must be in the backup, or its rows could not all
// be brought back.
void Restore::checkTables()
{
    const QStringList backupTables = TableCopy::tables(*m_backup);
    for (const QString &table : TableCopy::tables(m_live)) {
        if (!backupTables.contains(table, Qt::CaseInsensitive))
            throw Refusal{WrongKind};
        const QStringList backupColumns = TableCopy::columns(*m_backup, table);
        for (const QString &column : TableCopy::columns(m_live, table))
            if (!backupColumns.contains(column, Qt::CaseInsensitive))
                throw Refusal{WrongKind};
    }
}

namespace {
// A path for the kept copy of the old data that no earlier restore has taken: karv_old<stamp> with
// the extension, or with _2, _3 … for a second restore within the same second.
QString keptPath(const QString &folder, const QDateTime &now, const QString &extension)
{
    const QString base = folder + QStringLiteral("/karv_old") + Backup::stamp(now);
    QString kept = base + extension;
    for (int n = 2; QFileInfo::exists(kept); ++n)
        kept = base + QStringLiteral("_%1").arg(n) + extension;
    return kept;
}
}

QString Restore::replace(const QDateTime &now)
{
    if (!m_backup)
        throw DbError(QStringLiteral("备份文件尚未检查。"));
    const QStringList tables = TableCopy::tables(m_live);
    const QString kind = m_live.kind();  // the engine stays the one the data lives in
    QString kept;
    Transaction tx(m_live);
    if (m_live.isServer()) {
        // Other workstations neither read half-restored data nor write between the kept copy and
        // the restore: they wait for the end. The locks are taken in one order, by name.
        QStringList names;
        for (const QString &table : tables)
            names << TableCopy::quoted(table);
        m_live.exec(QStringLiteral("lock table %1 in access exclusive mode").arg(names.join(',')));
        const QString folder = AppSettings::current().home() + QStringLiteral("/data");
        DataFile::makePrivateFolder(folder);
        kept = keptPath(folder, now, QStringLiteral(".kvb"));
        Backup::writeFromLockedServer(m_live, kept);
    } else {
        // The write lock first, then the copy of what is kept: nothing another instance saves can
        // fall between the two (it waits, and lands on the restored data). The copy is read through
        // a second connection, as an open transaction cannot run it.
        kept = keptPath(QFileInfo(m_live.config().file).absolutePath(), now, QStringLiteral(".db"));
        Database reader;
        reader.open(m_live.config());
        Backup::write(reader, kept, false);
    }
    // Numbers issued since the backup are never handed out again: the backup's record of them
    // (a private copy) is raised to the live one before it replaces it.
    IssuedNumbers::keepHigher(m_live, *m_backup);
    for (const QString &table : tables) {
        m_live.exec(QStringLiteral("delete from %1").arg(TableCopy::quoted(table)));
        TableCopy::copyRows(*m_backup, m_live, table, TableCopy::columns(m_live, table));
    }
    // New pictures and report definitions are numbered past the restored ones.
    for (const QString &table : tables)
        TableCopy::continueNumbering(m_live, table);
    m_live.exec(QStringLiteral("update sysset set db = :db"), {{"db", kind}});
    tx.commit();
    return kept;
}

QString Restore::run(const QString &backupFile)
{
    if (QString problem = prepare(backupFile); !problem.isEmpty())
        return problem;
    try {
        replace();
    } catch (const DbError &e) {
        return Failed + '\n' + e.message();
    }
    return {};
}
