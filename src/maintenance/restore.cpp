#include "restore.h"
#include "backup.h"
#include "backupcheck.h"
#include "bulkcopy.h"
#include "logarchive.h"
#include "ownschema.h"
#include "tablecopy.h"
#include "core/appsettings.h"
#include "core/database.h"
#include "core/issuednumbers.h"
#include "core/operationlog.h"
#include "core/decimals.h"
#include "core/schema.h"
#include "core/schemaupgrade.h"
#include "core/startupchecks.h"
#include "reports/reportcatalogue.h"
#include "stock/monthlytotals.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <optional>

namespace {
// Thrown inside prepare() with what the operator is told.
struct Refusal {
    RestoreOutcome outcome;
};

const QString notABackup = QStringLiteral("这不是本软件的备份文件，或文件已损坏");

Refusal damaged(const QString &reason)
{
    return {{RestoreOutcome::Refused, Restore::NotData, reason}};
}

Refusal refused(const QString &message)
{
    return {{RestoreOutcome::Refused, message, {}}};
}

Refusal failed(const QString &reason)
{
    return {{RestoreOutcome::Failed, Restore::Failed, reason}};
}

// Copies the backup into the private file, which is open and locked already.
void copyInto(const QString &backupFile, const QString &copy)
{
    QFile source(backupFile), target(copy);
    if (!source.open(QIODevice::ReadOnly))
        throw damaged(QStringLiteral("文件无法读取：") + source.errorString());
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw failed(target.errorString());
    QByteArray block;
    while (!(block = source.read(1 << 20)).isEmpty())
        if (target.write(block) != block.size())
            throw failed(target.errorString());
    if (source.error() != QFileDevice::NoError)
        throw failed(source.errorString());
    if (!target.flush())
        throw failed(target.errorString());
}

QString ledgerNote(const QList<LedgerDifference> &differences)
{
    if (differences.isEmpty())
        return {};
    QStringList items;
    for (const LedgerDifference &d : differences.mid(0, 5))
        items << QStringLiteral("%1（%2 → %3）").arg(d.item, Decimals::general(d.stored), Decimals::general(d.recomputed));
    return QStringLiteral("备份中有 %1 个物料的库存数量与单据不符，已按单据重新计算：%2%3")
        .arg(differences.size())
        .arg(items.join(QStringLiteral("、")), differences.size() > items.size() ? QStringLiteral(" 等") : QString());
}
}

Restore::Restore(Database &live) : m_live(live) {}

Restore::~Restore()
{
    m_backup.reset();  // closed before its file is removed
}

std::chrono::milliseconds Restore::allowedTime(qint64 fileSize, int passwordsToHash)
{
    // Ten seconds and one more for every 5 MB: checking a sound backup takes a tenth of that (a 45 MB
    // store: 1.8 s of 19). Then the hashing of old plain passwords, up to a minute of it.
    using namespace std::chrono;
    const milliseconds hashing = std::min(milliseconds(200) * passwordsToHash, milliseconds(minutes(1)));
    return seconds(10) + milliseconds(fileSize / (5 * 1024 * 1024) * 1000) + hashing;
}

RestoreOutcome Restore::prepare(const QString &backupFile)
{
    m_backup.reset();
    m_note.clear();
    m_backupFile = backupFile;
    m_backupLog = {};
    m_keepLiveReports = false;
    try {
        check(backupFile);
    } catch (const Refusal &r) {
        m_backup.reset();
        m_copy.remove();
        return r.outcome;
    }
    return {};
}

void Restore::check(const QString &backupFile)
{
    if (!QFileInfo(backupFile).isFile())
        throw damaged(QStringLiteral("文件不存在：") + QDir::toNativeSeparators(backupFile));
    // The data file in use is no backup: read without its log it would lack the latest work.
    if (Backup::isLiveFile(m_live, backupFile))
        throw failed(QStringLiteral("不能从正在使用的数据文件恢复。"));
    // The copy lies in the home, where the next start or restore finds it should this one be killed.
    try {
        Backup::removeLeftovers();
        m_copy.create(AppSettings::current().home());
    } catch (const DbError &e) {
        throw failed(e.message());
    }
    copyInto(backupFile, m_copy.path());
    const qint64 size = QFileInfo(m_copy.path()).size();

    auto backup = std::make_unique<Database>();
    DatabaseConfig config;
    config.file = m_copy.path();
    config.foreign = true;
    try {
        backup->open(config);
    } catch (const DbError &) {
        throw damaged(notABackup);
    }
    int version = 0;
    try {
        backup->setWorkLimit(QDeadlineTimer(m_timeLimit.count() >= 0 ? m_timeLimit : allowedTime(size, 0)));
        BackupCheck checks(*backup);
        checks.disarm();
        checks.checkIntegrity();
        if (!StartupChecks::contentProblem(*backup).isEmpty())
            throw refused(WrongKind);
        version = checks.checkVersion();
        if (version < Schema::currentVersion) {
            if (m_timeLimit.count() < 0)
                backup->setWorkLimit(QDeadlineTimer(allowedTime(size, checks.plainPasswords())));
            try {
                SchemaUpgrade(*backup).run(version);
            } catch (const DbError &e) {
                if (backup->workLimitReached())
                    throw;
                throw damaged(QStringLiteral("备份文件（数据库版本 %1）不能升级到本版本：%2").arg(version).arg(e.message()));
            }
            if (StartupChecks::read(*backup).dbver != Schema::currentVersion)
                throw damaged(QStringLiteral("备份文件升级后的数据库版本不是 %1").arg(Schema::currentVersion));
        }
        checks.checkTables();
        checks.checkValues();
        checks.checkRelations();
        checks.checkCounters();
        checks.checkOperators();
        QStringList notes{ledgerNote(checks.alignLedger())};
        // A log a disk fault damaged must not strand the store: the backup is restored all the
        // same, with its log kept as it is, and the restore's entry says what was found.
        m_backupLog = LogChain::check(*backup);
        if (!m_backupLog.whole())
            notes << QStringLiteral("警告：备份中的操作日志不完整。") + m_backupLog.message() + QStringLiteral("备份的日志照原样保留在归档中。");
        // A backup made before the store held the report designs has none of its own: the designs
        // in use stay as they are rather than be replaced by an empty catalogue or by this
        // workstation's old catalogue file.
        m_keepLiveReports = version < ReportCatalogue::firstStoreVersion;
        if (m_keepLiveReports)
            notes << QStringLiteral("备份中没有报表设计，现有的报表保持不变。");
        notes.removeAll(QString());
        m_note = notes.join('\n');
        backup->setWorkLimit(QDeadlineTimer(QDeadlineTimer::Forever));
    } catch (const BackupRefusal &r) {
        switch (r.kind) {
        case BackupRefusal::WrongKind: throw refused(WrongKind);
        case BackupRefusal::TooNew: throw refused(TooNew);
        case BackupRefusal::Damaged: break;
        }
        throw damaged(r.reason);
    } catch (const DbError &e) {
        if (backup->workLimitReached())
            throw damaged(QStringLiteral("检查备份文件超过了允许的时间，已停止（文件中可能有耗时的内容）"));
        const int code = e.nativeCode().toInt() % 256;
        if (code == 11 /* SQLITE_CORRUPT */ || code == 26 /* SQLITE_NOTADB */)
            throw damaged(QStringLiteral("备份文件已损坏（%1）").arg(e.message()));
        throw failed(e.message());
    }
    m_backup = std::move(backup);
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
    // What is copied, table and column names alike, is the program's own schema, never the file's.
    QList<const OwnSchema::Table *> copied;
    // The operation log stays: the backup's own goes beside it (LogArchive). So do the settings of the
    // automatic backups, which belong to this machine and its folders. The monthly totals are
    // never taken from a backup: they are made anew from the documents restored.
    static const QStringList notCopied{QStringLiteral("czrz"), QStringLiteral("czrzt"), QStringLiteral("czrzgd"), QStringLiteral("bgypyhz"),
                                          QStringLiteral("zdbf")};
    for (const OwnSchema::Table &table : OwnSchema::current().tables)
        if (!(m_keepLiveReports && ReportCatalogue::tables.contains(table.name)) && !notCopied.contains(table.name))
            copied << &table;
    const auto tell = [&](const QString &table, int done) {
        if (m_progress)
            m_progress({table, done, int(copied.size())});
    };
    const QString kind = m_live.kind();  // the engine stays the one the data lives in
    // A data file takes the rows straight from the checked copy. SQLite attaches only outside a
    // transaction, so the copy is attached before the transaction begins and detached after it ends.
    std::optional<BulkCopy::AttachedCopy> attached;
    if (!m_live.isServer())
        attached.emplace(m_live, m_copy.path());
    QString kept;
    Transaction tx(m_live);
    tell({}, 0);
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
    // Numbers issued since the backup are never handed out again: the live record, read under the
    // lock, raises the backup's once it is in.
    const RowSet issued = IssuedNumbers::recorded(m_live);
    for (int i = 0; i < copied.size(); ++i) {
        const OwnSchema::Table &table = *copied[i];
        QStringList columns;
        for (const OwnSchema::Column &c : table.columns)
            columns << c.name;
        tell(table.name, i);
        m_live.exec(QStringLiteral("delete from %1").arg(TableCopy::quoted(table.name)));
        if (m_live.isServer())
            BulkCopy::toServer(*m_backup, m_live, table.name, columns, [&](qint64) { tell(table.name, i); });
        else
            BulkCopy::fromAttached(m_live, table.name, columns);
    }
    // Named after the restore's own entry, which follows the kept log.
    const QString archive = QString::number(OperationLog::head(m_live).seq + 1);
    LogArchive::keep(m_live, *m_backup, archive);
    MonthlyTotals::rebuildAll(m_live);
    tell({}, int(copied.size()));
    IssuedNumbers::keepHigher(issued, m_live);
    // New pictures and report definitions are numbered past the restored ones.
    for (const QString &table : tables)
        TableCopy::continueNumbering(m_live, table);
    m_live.exec(QStringLiteral("update sysset set db = :db"), {{"db", kind}});
    QString summary = QStringLiteral("从备份 %1 恢复；%2，已归档为 %3")
                          .arg(QDir::toNativeSeparators(QFileInfo(m_backupFile).absoluteFilePath()),
                               LogChain::extentText(LogChain::extentOf(m_live, archive)), archive);
    if (!m_backupLog.whole())
        summary += QStringLiteral("；备份的日志不完整：") + m_backupLog.message().chopped(1);
    summary += QStringLiteral("；原有数据保存为 ") + QDir::toNativeSeparators(kept);
    OperationLog::append(m_live, {QStringLiteral("数据恢复"), QStringLiteral("恢复"), QFileInfo(m_backupFile).fileName(), summary});
    tx.commit();
    return kept;
}

RestoreOutcome Restore::finish()
{
    try {
        replace();
    } catch (const DbError &e) {
        return {RestoreOutcome::Failed, Failed, e.message()};
    }
    return {RestoreOutcome::Done, Done, m_note};
}

RestoreOutcome Restore::run(const QString &backupFile)
{
    if (RestoreOutcome checked = prepare(backupFile); checked.kind != RestoreOutcome::Ready)
        return checked;
    return finish();
}
