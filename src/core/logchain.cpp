/*
 * Verifies the chained operation log, either the live czrz or one archive's rows of czrzgd, and
 * compares it with backups. check() walks the entries in xh order within one read moment, stops at
 * the first failed number, link or hash, and then holds the live end against the head record.
 * checkArchive() also matches an archive against its restore entry. anchorOf() takes a backup's
 * head and store mark, and compare() finds by halving where the live log leaves it.
 */
#include "logchain.h"
#include "database.h"
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSqlError>

namespace LogChain {

// A stop is reported first: its count covers only the entries read before it, and nothing after
// them was looked at.
QString Result::message() const
{
    if (stopped)
        return QStringLiteral("校验已中止，只查过前 %1 条，未见改动。").arg(count);
    if (whole())
        return QStringLiteral("日志完整：共 %1 条，末条 %2 %3。").arg(count).arg(last.seq).arg(last.hash.left(16));
    return QStringLiteral("日志在第 %1 条处被改动。%2").arg(brokenAt).arg(problem);
}

Result check(Database &db, const QString &archive, const Progress &progress)
{
    // An empty name selects the live log; any other name selects that archive's rows, bound as :gd
    // in both the count and the walk.
    const bool live = archive.isEmpty();
    const QString table = live ? QStringLiteral("czrz") : QStringLiteral("czrzgd");
    const QString where = live ? QString() : QStringLiteral(" where gdbh = :gd");
    const QVariantMap binds = live ? QVariantMap() : QVariantMap{{"gd", archive}};
    Result r;
    // One moment of the data for the count, the entries and the head, holding up no writer: entries
    // appended meanwhile at another workstation are neither half in the check nor taken for a cut end.
    readAtOneMoment(db, [&] {
        const qint64 total = db.scalar(QStringLiteral("select count(*) from %1%2").arg(table, where), binds).toLongLong();
        QSqlQuery q = db.exec(QStringLiteral("select %1 from %2%3 order by xh").arg(OperationLog::columns(db), table, where), binds);
        OperationLog::Head previous;
        const auto breakAt = [&](qint64 seq, const QString &problem) {
            r.brokenAt = seq;
            r.problem = problem;
        };
        while (q.next()) {
            const OperationLog::Stored e = OperationLog::storedFrom(q);
            const qint64 expected = previous.seq + 1;
            // Numbers must run on by one. After 7, an 8 passes, a 9 is reported as 8 missing and a
            // 6 as a change of order.
            if (e.seq != expected) {
                breakAt(expected, e.seq > expected ? QStringLiteral("第 %1 条缺失（第 %2 条之后是第 %3 条）。").arg(expected).arg(previous.seq).arg(e.seq)
                                                  : QStringLiteral("条目的顺序被改动（第 %1 条之后是第 %2 条）。").arg(previous.seq).arg(e.seq));
                break;
            }
            // Each entry must name the hash of the entry before it; entry 1 is compared with a
            // default-constructed head's hash.
            if (e.previous != previous.hash) {
                breakAt(e.seq, e.seq == 1 ? QStringLiteral("第 1 条所记的上一条校验值不是起始值。")
                                          : QStringLiteral("该条所记的上一条校验值与第 %1 条的校验值不符（第 %1 条被改写，或其后有条目被删去）。").arg(previous.seq));
                break;
            }
            // The entry's own fields must hash again to its stored hash, so an edited entry fails
            // even when its links agree.
            if (OperationLog::hashOf(e) != e.hash) {
                breakAt(e.seq, QStringLiteral("该条的内容与它的校验值不符。"));
                break;
            }
            previous = {e.seq, e.hash};
            ++r.count;
            // Progress is called every 20000 entries, e.g. at 20000 and 40000 of 50000; a false
            // answer ends the walk with stopped set.
            if (progress && r.count % 20000 == 0 && !progress(r.count, total)) {
                r.stopped = true;
                break;
            }
        }
        // A read that failed half-way is no end of the log.
        if (q.lastError().isValid())
            throw DbError(q.lastError().databaseText().isEmpty() ? q.lastError().text() : q.lastError().databaseText(),
                          q.lastError().nativeErrorCode());
        q.finish();
        r.last = previous;
        // Entries deleted from the end leave the chain intact, so only the head shows them. A head
        // at 120 with a log ending at 118 breaks at 119.
        if (r.whole() && !r.stopped && live) {
            const OperationLog::Head head = OperationLog::head(db);
            if (head.seq != previous.seq || head.hash != previous.hash)
                breakAt(previous.seq + 1, head.seq > previous.seq
                                              ? QStringLiteral("日志记录头所记的末条是第 %1 条，日志只到第 %2 条：末尾的条目被删去。").arg(head.seq).arg(previous.seq)
                                              : QStringLiteral("日志记录头所记的末条（第 %1 条）与日志的末条不符。").arg(head.seq));
        }
        if (progress && r.whole() && !r.stopped)
            progress(r.count, total);
    });
    return r;
}

QStringList archives(Database &db)
{
    QStringList names;
    // Sorted by length first, so numeric names come in number order: 9 before 10.
    QSqlQuery q = db.exec(QStringLiteral("select gdbh from czrzgd group by gdbh order by length(gdbh), gdbh"));
    while (q.next())
        names << q.value(0).toString();
    return names;
}

namespace {
// A backup file opened only to read, and as a file from elsewhere: nothing stored in it runs.
void openBackup(Database &backup, const QString &file)
{
    DatabaseConfig config;
    config.file = file;
    config.readOnly = true;
    config.foreign = true;
    backup.open(config);
}
}

Extent extentOf(Database &db, const QString &archive)
{
    const bool live = archive.isEmpty();
    const QString table = live ? QStringLiteral("czrz") : QStringLiteral("czrzgd");
    const QString where = live ? QString() : QStringLiteral(" where gdbh = :gd");
    const QVariantMap binds = live ? QVariantMap() : QVariantMap{{"gd", archive}};
    Extent e;
    e.count = db.scalar(QStringLiteral("select count(*) from %1%2").arg(table, where), binds).toLongLong();
    QSqlQuery q = db.exec(QStringLiteral("select xh, hash from %1%2 order by xh desc limit 1").arg(table, where), binds);
    if (q.next())
        e.last = {q.value(0).toLongLong(), q.value(1).toString()};
    return e;
}

QString extentText(const Extent &extent)
{
    return QStringLiteral("备份的日志 %1 条，末条 %2 %3").arg(extent.count).arg(extent.last.seq).arg(extent.last.hash.left(16));
}

ArchiveCheck checkArchive(Database &db, const QString &archive)
{
    const Result chain = check(db, archive);
    // The archive's name is the number of the live entry that recorded its restore, whose summary
    // holds the extent text of that moment.
    const QString recorded = db.scalar(QStringLiteral("select zy from czrz where xh = :xh and dz = :dz"),
                                       {{"xh", archive.toLongLong()}, {"dz", QStringLiteral("恢复")}})
                                 .toString();
    const QString now = extentText(extentOf(db, archive));
    // A changed count or last entry is returned with true. So is a missing restore entry, whose
    // empty summary contains no extent text.
    if (!recorded.contains(now))
        return {true, QStringLiteral("与恢复时所记的不符（现为“%1”，第 %2 条所记为“%3”）。").arg(now, archive, recorded)};
    // A backup whose log was already broken is kept as it was, and its restore said so.
    if (!chain.whole() && !recorded.contains(QStringLiteral("备份的日志不完整")))
        return {true, chain.message()};
    return {false, chain.message()};
}

// Any DbError gives no anchor. So does a file lacking either log table, a head at 0 or below, or
// an empty store mark.
std::optional<Anchor> anchorOf(const QString &backupFile)
{
    try {
        Database backup;
        openBackup(backup, backupFile);
        if (!backup.hasTable(QStringLiteral("czrzt")) || !backup.hasTable(QStringLiteral("czrz")))
            return std::nullopt;
        Anchor a;
        a.source = backupFile;
        a.head = OperationLog::head(backup);
        a.store = storeMark(backup);
        if (a.head.seq <= 0 || a.store.isEmpty())
            return std::nullopt;
        return a;
    } catch (const DbError &) {
        return std::nullopt;
    }
}

QStringList backupsIn(const QString &home, const QString &dataFolder)
{
    const QStringList patterns{QStringLiteral("*.kvb"), QStringLiteral("karv_old*.db")};
    QStringList found;
    QDirIterator it(home, patterns, QDir::Files, QDirIterator::Subdirectories);
    // With home /a/b (2 slashes), /a/b/c/x.kvb (4) is kept and /a/b/c/d/x.kvb (5) is dropped. The
    // iterator still walks every subfolder.
    const int depth = QDir::cleanPath(home).count(QLatin1Char('/'));
    while (it.hasNext()) {
        const QString path = QDir::cleanPath(it.next());
        // The home and the folders in it, not whatever lies further down.
        if (path.count(QLatin1Char('/')) - depth <= 2)
            found << path;
    }
    // Only the data folder's top level is read; a file found both here and under home is kept
    // once.
    if (!dataFolder.isEmpty())
        for (const QFileInfo &file : QDir(dataFolder).entryInfoList({QStringLiteral("karv_old*.db")}, QDir::Files))
            found << QDir::cleanPath(file.absoluteFilePath());
    found.removeDuplicates();
    found.sort();
    return found;
}

QString storeMark(Database &db)
{
    return db.scalar(QStringLiteral("select bsm from czrzt")).toString();
}

Comparison compare(Database &db, const Anchor &anchor)
{
    const QString name = QDir::toNativeSeparators(anchor.source);
    if (anchor.store != storeMark(db))
        return {Comparison::OtherStore, QStringLiteral("未比对 %1：它是另一份数据的备份。").arg(name)};
    const QString hashAt = QStringLiteral("select hash from czrz where xh = :xh");
    const QVariant hash = db.scalar(hashAt, {{"xh", anchor.head.seq}});
    if (hash.isValid() && hash.toString() == anchor.head.hash)
        return {Comparison::Matches, QStringLiteral("与备份 %1 一致（第 %2 条）。").arg(name).arg(anchor.head.seq)};
    // The backup holds the log up to its anchor: the first entry that differs is where the log was
    // altered. Each hash covers every entry before it, so the entries agree up to some number and
    // not after it, and halving finds it.
    qint64 agree = 0, differ = anchor.head.seq;
    try {
        Database backup;
        openBackup(backup, anchor.source);
        while (differ - agree > 1) {
            const qint64 middle = agree + (differ - agree) / 2;
            const QVariant live = db.scalar(hashAt, {{"xh", middle}});
            // A live entry that is gone reads as invalid and counts as differing, so a cut end
            // draws differ down to it.
            if (live.isValid() && live == backup.scalar(hashAt, {{"xh", middle}}))
                agree = middle;
            else
                differ = middle;
        }
    } catch (const DbError &) {
        // Read a moment ago for its anchor: should it fail now, the anchor alone still says enough.
    }
    // If the backup cannot be read, differ keeps the bound reached so far, at first the anchor's
    // own number. An empty log's max reads as 0.
    const qint64 end = db.scalar(QStringLiteral("select max(xh) from czrz")).toLongLong();
    // A differ beyond the live end is an entry missing from the log; otherwise that entry exists
    // but was rewritten.
    if (end < differ)
        return {Comparison::Differs, QStringLiteral("备份 %1 所记的第 %2 条不在日志中：日志的末尾被截去。").arg(name).arg(differ), differ};
    return {Comparison::Differs, QStringLiteral("日志自第 %1 条起与备份 %2 不同：日志被改写。").arg(differ).arg(name), differ};
}
}
