#include "restore.h"
#include "backup.h"
#include "core/database.h"
#include "core/schema.h"
#include "core/schemaupgrade.h"
#include "core/startupchecks.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlRecord>

namespace {
// Thrown inside prepare() with the message the operator gets.
struct Refusal {
    QString message;
};

// Table and column names come from this program's own data file, never from the backup; quoted
// all the same so that no name can change the statement.
QString quoted(const QString &name)
{
    return '"' + QString(name).replace('"', QStringLiteral("\"\"")) + '"';
}

QStringList tablesOf(Database &db)
{
    QStringList tables;
    for (const QString &t : db.handle().tables(QSql::Tables))
        if (!t.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
            tables << t;
    tables.sort();
    return tables;
}

QStringList columnsOf(Database &db, const QString &table)
{
    const QSqlRecord record = db.handle().record(table);
    QStringList columns;
    for (int i = 0; i < record.count(); ++i)
        columns << record.fieldName(i);
    return columns;
}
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
        if (row.dbver < Schema::currentVersion)
            SchemaUpgrade(*backup).run(row.dbver);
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
    const QStringList backupTables = tablesOf(*m_backup);
    for (const QString &table : tablesOf(m_live)) {
        if (!backupTables.contains(table, Qt::CaseInsensitive))
            throw Refusal{WrongKind};
        const QStringList backupColumns = columnsOf(*m_backup, table);
        for (const QString &column : columnsOf(m_live, table))
            if (!backupColumns.contains(column, Qt::CaseInsensitive))
                throw Refusal{WrongKind};
    }
}

QString Restore::replace(const QDateTime &now)
{
    if (!m_backup)
        throw DbError(QStringLiteral("备份文件尚未检查。"));
    const QString base = QFileInfo(m_live.config().file).absolutePath() + QStringLiteral("/karv_old") + Backup::stamp(now);
    QString kept = base + QStringLiteral(".db");
    for (int n = 2; QFileInfo::exists(kept); ++n)  // a second restore within the same second
        kept = base + QStringLiteral("_%1.db").arg(n);

    // The write lock first, then the copy of what is kept: nothing another instance saves can fall
    // between the two (it waits, and lands on the restored data). The copy is read through a second
    // connection, as an open transaction cannot run it.
    const QString kind = m_live.kind();  // the engine stays the one the data lives in
    Transaction tx(m_live);
    {
        Database reader;
        reader.open(m_live.config());
        Backup::write(reader, kept, false);
    }
    for (const QString &table : tablesOf(m_live)) {
        const QStringList columns = columnsOf(m_live, table);
        QStringList names, placeholders;
        for (int i = 0; i < columns.size(); ++i) {
            names << quoted(columns[i]);
            placeholders << QStringLiteral(":v%1").arg(i);
        }
        m_live.exec(QStringLiteral("delete from %1").arg(quoted(table)));
        PreparedStatement insert(m_live, QStringLiteral("insert into %1 (%2) values (%3)")
                                             .arg(quoted(table), names.join(','), placeholders.join(',')));
        QSqlQuery rows = m_backup->exec(QStringLiteral("select %1 from %2").arg(names.join(','), quoted(table)));
        QVariantMap values;
        while (rows.next()) {
            for (int i = 0; i < columns.size(); ++i)
                values.insert(QStringLiteral("v%1").arg(i), rows.value(i));
            insert.exec(values);
        }
    }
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
