/*
 * Implements automatic backups and the schedule that runs them. Settings live in the single zdbf
 * row; save checks them, prepares the folder and writes the row and a log entry in one
 * transaction. make holds an exclusive flock in the folder while it writes a time-named backup,
 * checks it with an integrity check on a read-only connection and removes the oldest beyond keep.
 * A BackupCancel can break off the running statement from another thread. BackupSchedule judges
 * each occasion from the newest backup's name; finish records success, or notes the owed marker
 * file or a retry time.
 */
#include "autobackup.h"
#include "backup.h"
#include "core/appsettings.h"
#include "core/database.h"
#include "core/dataclock.h"
#include "core/gbk.h"
#include "core/operationlog.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDriver>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <algorithm>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// The flag is set before locking, so requested() sees it at once; the interrupt runs under the
// mutex, while onCancel cannot replace or clear it.
void BackupCancel::cancel()
{
    m_requested = true;
    std::lock_guard lock(m_mutex);
    if (m_interrupt)
        m_interrupt();
}

// An empty function removes the interrupter; if cancel came before one was installed it fires at
// once, so an early cancel is not lost.
void BackupCancel::onCancel(std::function<void()> interrupt)
{
    std::lock_guard lock(m_mutex);
    m_interrupt = std::move(interrupt);
    if (m_requested && m_interrupt)
        m_interrupt();
}

namespace AutoBackup {
namespace {
// dssj holds times as text such as 12:00.
const QString timeFormat = QStringLiteral("HH:mm");

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

QString yesNo(bool on)
{
    return on ? QStringLiteral("是") : QStringLiteral("否");
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Breaks off the statement the connection runs, from any thread: SQLite's interrupt, the server's
// cancel request. Returns what undoes the arrangement once the backup is over.
std::function<void()> interrupterOf(Database &db, BackupCancel &cancel)
{
    // The driver's native handle is a QVariant that names its pointer type; that name is checked
    // before the pointer is taken out.
    const QVariant h = db.handle().driver()->handle();
    if (!db.isServer() && h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0) {
        sqlite3 *connection = *static_cast<sqlite3 *const *>(h.constData());
        // sqlite3_interrupt makes the running statement fail; the returned function clears the
        // interrupter once the backup is over.
        cancel.onCancel([connection] { sqlite3_interrupt(connection); });
        return [&cancel] { cancel.onCancel({}); };
    }
    if (db.isServer() && h.isValid() && (qstrcmp(h.typeName(), "PGconn*") == 0 || qstrcmp(h.typeName(), "pg_conn*") == 0)) {
        // The cancel object is freed only in the returned function, after the interrupter using it
        // is cleared.
        PGcancel *request = PQgetCancel(*static_cast<PGconn *const *>(h.constData()));
        if (request) {
            cancel.onCancel([request] {
                char reason[256];
                // The error text of a cancel request is discarded.
                PQcancel(request, reason, sizeof reason);
            });
            return [&cancel, request] {
                cancel.onCancel({});
                PQfreeCancel(request);
            };
        }
    }
    // Other connections get no interrupter; a cancel then acts only through requested().
    return [] {};
}

// Walks up at most 64 levels: for /srv/b/new/x with only /srv/b existing, stat fails twice, then
// gives /srv/b's device. Stops at the root, whose parent is itself.
bool deviceOf(QString path, dev_t &device)
{
    // A folder not made yet will be made in the nearest one that exists.
    for (int up = 0; up < 64 && !path.isEmpty(); ++up) {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
            device = st.st_dev;
            return true;
        }
        const QString parent = QFileInfo(path).absolutePath();
        if (parent == path)
            break;
        path = parent;
    }
    return false;
}
}

// With no row the struct defaults stand. Flags are '1' or '0' text; keep is clamped, so a stored 0
// reads as 1; an unreadable time keeps 12:00.
AutoBackupSettings read(Database &db)
{
    AutoBackupSettings s;
    QSqlQuery q = db.exec(QStringLiteral("select qy, zj, wjj, bls, tcbf, dsbf, dssj from zdbf"));
    if (!q.next())
        return s;
    s.on = q.value(0).toString() == QLatin1String("1");
    s.host = q.value(1).toString();
    s.folder = q.value(2).toString();
    s.keep = std::clamp(q.value(3).toInt(), 1, MaxKept);
    s.atExit = q.value(4).toString() == QLatin1String("1");
    s.daily = q.value(5).toString() == QLatin1String("1");
    if (const QTime t = QTime::fromString(q.value(6).toString(), timeFormat); t.isValid())
        s.dailyTime = t;
    return s;
}

QString settingsProblem(const AutoBackupSettings &s)
{
    if (s.keep < 1 || s.keep > MaxKept)
        return QStringLiteral("保留份数应在 1 到 %1 之间。").arg(MaxKept);
    if (!s.dailyTime.isValid())
        return QStringLiteral("定时备份的时间不正确。");
    // An empty folder means the default folder under the program home, so the path checks are
    // skipped.
    if (s.folder.isEmpty())
        return {};
    for (const QChar c : s.folder)
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("备份文件夹中有不能用的字符。");
    if (!QDir::isAbsolutePath(s.folder))
        return QStringLiteral("备份文件夹应为完整的路径（以 / 开头）。");
    if (!Gbk::fits(s.folder, FolderBytes))
        return QStringLiteral("备份文件夹的路径太长（最多 %1 个字节）。").arg(FolderBytes);
    return {};
}

void save(Database &db, const AutoBackupSettings &wanted, const QString &operatorCode)
{
    if (const QString problem = settingsProblem(wanted); !problem.isEmpty())
        throw DbError(problem);
    AutoBackupSettings s = wanted;
    s.folder = QDir::cleanPath(s.folder.trimmed());
    // A folder of only spaces is stored empty, meaning the default folder.
    if (wanted.folder.trimmed().isEmpty())
        s.folder.clear();
    // On the server, saving makes this workstation the host, its name cut to 64 characters as
    // isHost compares it; on a data file the host stays empty.
    s.host = db.isServer() ? DataClock::workstation().left(64) : QString();
    // This machine makes them from now on: a folder it cannot make or write into is refused now,
    // not at the first backup.
    if (s.on)
        prepareFolder(folderOf(s));

    Transaction tx(db);
    // The right is checked inside the transaction that writes the settings.
    if (db.scalar(QStringLiteral("select qx27 from czyb where czybh = :czybh"), {{"czybh", operatorCode}}).toString()
        != QLatin1String("1"))
        throw DbError(QStringLiteral("您没有数据备份的权限，不能修改自动备份的设置。"));
    // The stored settings, read in the same transaction, are what the log entry compares against.
    const AutoBackupSettings old = read(db);
    const QVariantMap values{{"qy", flag(s.on)}, {"zj", s.host}, {"wjj", s.folder}, {"bls", s.keep}, {"tcbf", flag(s.atExit)},
                             {"dsbf", flag(s.daily)}, {"dssj", s.dailyTime.toString(timeFormat)}};
    // The row may be missing (a file whose table was emptied): then it is made, once.
    if (db.change(QStringLiteral("update zdbf set qy = :qy, zj = :zj, wjj = :wjj, bls = :bls, tcbf = :tcbf, dsbf = :dsbf, "
                                 "dssj = :dssj"),
                  values)
        == 0)
        db.exec(QStringLiteral("insert into zdbf (qy, zj, wjj, bls, tcbf, dsbf, dssj) "
                               "values (:qy, :zj, :wjj, :bls, :tcbf, :dsbf, :dssj)"),
                values);
    const QString changed = OperationLog::changes({
        {QStringLiteral("启用"), yesNo(old.on), yesNo(s.on)},
        {QStringLiteral("制作备份的工作站"), old.host, s.host},
        {QStringLiteral("文件夹"), old.folder, s.folder},
        {QStringLiteral("保留份数"), old.keep, s.keep},
        {QStringLiteral("退出时备份"), yesNo(old.atExit), yesNo(s.atExit)},
        {QStringLiteral("定时备份"), yesNo(old.daily), yesNo(s.daily)},
        {QStringLiteral("备份时间"), old.dailyTime.toString(timeFormat), s.dailyTime.toString(timeFormat)},
    });
    // Saving unchanged settings writes no log entry.
    if (!changed.isEmpty())
        OperationLog::append(db, {QStringLiteral("数据备份"), QStringLiteral("修改"), Command, changed});
    tx.commit();
}

bool isHost(const Database &db, const AutoBackupSettings &s)
{
    // On a data file any workstation that opens it makes them; on the server only the named one,
    // and an empty name names none.
    return !db.isServer() || (!s.host.isEmpty() && s.host == DataClock::workstation().left(64));
}

QString folderOf(const AutoBackupSettings &s)
{
    return s.folder.isEmpty() ? AppSettings::current().home() + QStringLiteral("/backups") : s.folder;
}

bool onDataFileSystem(const Database &db, const QString &folder)
{
    // On the server the data is not in a local file, so the program home is compared instead.
    // False when either device cannot be found.
    const QString data = db.isServer() ? AppSettings::current().home() : db.config().file;
    dev_t a = 0, b = 0;
    return deviceOf(QFileInfo(folder).absoluteFilePath(), a) && deviceOf(QFileInfo(data).absoluteFilePath(), b) && a == b;
}

QString fileName(const QDateTime &made)
{
    return QStringLiteral("karv_") + Backup::stamp(made) + QStringLiteral(".kvb");
}

std::optional<QDateTime> madeAt(const QString &name)
{
    // Only names of exactly this shape count; digits that form no real date or time, such as a
    // month of 13, are rejected by fromString.
    static const QRegularExpression pattern(QStringLiteral("^karv_(\\d{4}-\\d{2}-\\d{2}_\\d{6})\\.kvb$"));
    const QRegularExpressionMatch m = pattern.match(name);
    if (!m.hasMatch())
        return std::nullopt;
    const QDateTime t = QDateTime::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd_HHmmss"));
    if (!t.isValid())
        return std::nullopt;
    return t;
}

QList<FoundBackup> backupsIn(const QString &folder)
{
    QList<FoundBackup> found;
    const QDir dir(folder);
    for (const QFileInfo &f : dir.entryInfoList({QStringLiteral("karv_*.kvb")}, QDir::Files))
        if (const std::optional<QDateTime> made = madeAt(f.fileName()))
            found.append({f.absoluteFilePath(), *made});
    // Newest first, by the time in the name, not the file's own times.
    std::sort(found.begin(), found.end(), [](const FoundBackup &a, const FoundBackup &b) { return a.made > b.made; });
    return found;
}

std::optional<QDateTime> newestIn(const QString &folder, const QDateTime &now)
{
    // With now at noon, a backup named 30 hours later is passed over and the next older one is
    // taken.
    const QDateTime latest = now.addDays(FutureDays);
    for (const FoundBackup &f : backupsIn(folder))
        if (f.made <= latest)
            return f.made;
    return std::nullopt;
}

void verify(const QString &path, BackupCancel *cancel)
{
    Database copy;
    DatabaseConfig config;
    config.file = path;
    config.readOnly = true;
    config.foreign = true;
    copy.open(config);
    // The interrupter is attached to this copy's connection for the check and cleared by the
    // guard, even when the check throws.
    const std::function<void()> release = cancel ? interrupterOf(copy, *cancel) : [] {};
    const auto released = qScopeGuard(release);
    // integrity_check answers "ok" or the problems found, which become the error text.
    const QString result = copy.scalar(QStringLiteral("pragma integrity_check")).toString();
    if (result != QLatin1String("ok"))
        throw DbError(QStringLiteral("备份文件检查未通过：") + result);
}

QStringList rotate(const QString &folder, int keep, const QString &justMade)
{
    QStringList removed;
    const QString made = justMade.isEmpty() ? QString() : QFileInfo(justMade).absoluteFilePath();
    // justMade counts as one kept and is skipped wherever it sorts; the others, newest first, fill
    // the remaining places. Keep 3 with justMade and five others: two others kept, three removed.
    // A keep below 1 acts as 1; a file that cannot be removed is left and not reported.
    int kept = made.isEmpty() ? 0 : 1;
    for (const FoundBackup &f : backupsIn(folder)) {
        if (f.path == made)
            continue;
        if (kept < std::max(keep, 1))
            ++kept;
        else if (QFile::remove(f.path))
            removed << f.path;
    }
    return removed;
}

void prepareFolder(const QString &folder)
{
    if (!QFileInfo(folder).isDir()) {
        if (!QDir().mkpath(folder))
            throw DbError(QStringLiteral("无法建立备份文件夹：") + native(folder));
        // Only a folder made here is restricted to its owner; an existing one keeps its
        // permissions.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // access checks write and search rights with the real user's ids.
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        throw DbError(QStringLiteral("备份文件夹不能写入：") + native(folder));
}

QString make(Database &db, const QString &folder, int keep, const QDateTime &now, BackupCancel *cancel,
             const std::function<bool()> &stillDue)
{
    if (!QDir::isAbsolutePath(folder))
        throw DbError(QStringLiteral("备份文件夹应为完整的路径：") + native(folder));
    prepareFolder(folder);
    const int lock = ::open(QFile::encodeName(QDir(folder).absoluteFilePath(LockName)).constData(),
                            O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0)
        throw DbError(QStringLiteral("无法在备份文件夹中建立锁文件：") + native(folder));
    // Closing the descriptor releases the flock; the lock file itself stays.
    const auto unlock = qScopeGuard([lock] { ::close(lock); });
    // Another program is making one here now; the next occasion looks again.
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0)
        return {};
    // Asked with the lock held, so two programs that both found one due do not both make it.
    if (stillDue && !stillDue())
        return {};
    QDateTime at = now;
    QString target;
    // Two in one second (a cancelled one made again at once) must not meet.
    do {
        target = QDir(folder).absoluteFilePath(fileName(at));
        at = at.addSecs(1);
    } while (QFileInfo::exists(target));

    const auto cancelled = [&] { return cancel && cancel->requested(); };
    {
        const std::function<void()> release = cancel ? interrupterOf(db, *cancel) : [] {};
        const auto released = qScopeGuard(release);
        try {
            Backup::write(db, target, false);
        } catch (const DbError &) {
            // After a cancel, the failure the interrupt caused is reported as the cancel.
            if (cancelled())
                throw DbError(QStringLiteral("自动备份已取消。"));
            throw;
        }
    }
    try {
        if (!cancelled())
            verify(target, cancel);
    } catch (const DbError &) {
        if (!cancelled()) {
            QFile::remove(target);
            throw;
        }
    }
    // Whatever was made when 取消 came is thrown away: the next occasion makes a whole one.
    if (cancelled()) {
        QFile::remove(target);
        throw DbError(QStringLiteral("自动备份已取消。"));
    }
    // Old backups are removed only after the new one passed its check; the list of removed paths
    // is not used.
    rotate(folder, keep, target);
    if (!QFileInfo::exists(target))
        throw DbError(QStringLiteral("备份文件制作后不见了：") + native(target));
    return target;
}

Status status(const std::optional<QDateTime> &newest, const QDateTime &now)
{
    if (!newest)
        return {QStringLiteral("上次备份：无"), true};
    // Stale when none exists or the newest is more than StaleDays before now.
    return {QStringLiteral("上次备份：") + newest->toString(QStringLiteral("yyyy-MM-dd HH:mm")), *newest < now.addDays(-StaleDays)};
}

bool dueAtExit(const AutoBackupSettings &s, const std::optional<QDateTime> &newest, const QDateTime &now)
{
    // Due when none exists or the newest is from an earlier calendar day.
    return s.on && s.atExit && (!newest || newest->date() < now.date());
}

bool dueDaily(const AutoBackupSettings &s, const std::optional<QDateTime> &newest, const QDateTime &now)
{
    const QDateTime today(now.date(), s.dailyTime);
    // With 12:00 set, at 12:05 a backup from 11:50 today does not count, one from 12:01 does;
    // before 12:00 it is never due.
    return s.on && s.daily && now >= today && (!newest || *newest < today);
}
}

namespace {
// A failed daily backup is tried again after this long, not at every tick of the timer.
constexpr int RetryMinutes = 10;
}

BackupSchedule::BackupSchedule(Database &db, Clock clock) : m_db(db), m_clock(std::move(clock)) {}

QString BackupSchedule::owedMarker()
{
    return AppSettings::current().home() + QStringLiteral("/.autobackup-owed");
}

bool BackupSchedule::due(Occasion occasion)
{
    // Read from the database each time, so settings saved by another workstation take effect.
    const AutoBackupSettings s = settings();
    if (!s.on || !AutoBackup::isHost(m_db, s))
        return false;
    const QDateTime now = m_clock();
    // Only the daily occasion waits for a retry time.
    if (occasion == Occasion::Daily && m_retryAfter.isValid() && now < m_retryAfter)
        return false;
    return dueIn(occasion, s, AutoBackup::folderOf(s), now);
}

bool BackupSchedule::dueIn(Occasion occasion, const AutoBackupSettings &s, const QString &folder, const QDateTime &now)
{
    switch (occasion) {
    // Start depends only on the owed marker, not on the settings' times.
    case Occasion::Start: return QFileInfo::exists(owedMarker());
    case Occasion::Exit: return AutoBackup::dueAtExit(s, AutoBackup::newestIn(folder, now), now);
    case Occasion::Daily: return AutoBackup::dueDaily(s, AutoBackup::newestIn(folder, now), now);
    }
    return false;
}

// Writes the current time into an owner-only marker; only its existence is checked. m_oweProblem
// keeps why it failed until a later owe succeeds or a backup is made.
QString BackupSchedule::owe()
{
    QFile marker(owedMarker());
    if (marker.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        marker.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (marker.write(DataClock::stamp(m_clock()).toUtf8()) > 0 && marker.flush()) {
            m_oweProblem.clear();
            return {};
        }
    }
    m_oweProblem = QStringLiteral("无法记下下次启动时要补做的自动备份：") + QDir::toNativeSeparators(owedMarker()) + QStringLiteral("\n")
        + marker.errorString();
    return m_oweProblem;
}

BackupSchedule::Outcome BackupSchedule::finish(Occasion occasion, const QString &path, const QString &error, bool cancelled)
{
    // No error, no cancel and no path: make found the lock held or the backup no longer due.
    if (!cancelled && error.isEmpty() && path.isEmpty()) {
        // Another program made it, or is making it now.
        if (occasion != Occasion::Daily)
            QFile::remove(owedMarker());
        return {};
    }
    if (!cancelled && error.isEmpty()) {
        // Success clears the owed marker, the retry time and the failure already told.
        QFile::remove(owedMarker());
        m_oweProblem.clear();
        m_failureTold = false;
        m_retryAfter = {};
        try {
            Backup::record(m_db, path, AutoBackup::Command);
        } catch (const DbError &) {
            // The backup is made and checked; an entry the log could not take does not undo it.
        }
        return {true, path, {}};
    }
    // What the end of the program could not make, the next start makes.
    if (occasion != Occasion::Daily) {
        owe();
    } else if (!cancelled) {
        // A daily failure at 12:00 is tried again from 12:10.
        m_retryAfter = m_clock().addSecs(RetryMinutes * 60);
    } else {
        // The operator did not want it now: the next daily time, not the next tick of the timer.
        const QDateTime now = m_clock();
        // Set to 12:00 and cancelled at 12:30, the next try is 12:00 tomorrow.
        QDateTime next(now.date(), settings().dailyTime);
        if (next <= now)
            next = next.addDays(1);
        m_retryAfter = next;
    }
    Outcome outcome;
    if (cancelled) {
        // A cancel reports only a marker that could not be written.
        outcome.message = m_oweProblem;
        return outcome;
    }
    // The failure is told once; later failures stay silent until a success resets m_failureTold.
    if (!m_failureTold)
        outcome.message = QStringLiteral("自动备份失败，下次将再试。\n") + error;
    if (!m_oweProblem.isEmpty())
        outcome.message += (outcome.message.isEmpty() ? QString() : QStringLiteral("\n")) + m_oweProblem;
    m_failureTold = true;
    return outcome;
}

BackupSchedule::Outcome BackupSchedule::run(Occasion occasion)
{
    const AutoBackupSettings s = settings();
    const QString folder = AutoBackup::folderOf(s);
    const QDateTime now = m_clock();
    // The marker is written before trying, so a program ended during this backup still owes it at
    // the next start.
    if (occasion == Occasion::Exit)
        owe();
    QString path;
    try {
        // stillDue checks again with the same now once the lock is held; no BackupCancel is
        // passed, so nothing can break this backup off.
        path = AutoBackup::make(m_db, folder, s.keep, now, nullptr, [&] { return dueIn(occasion, s, folder, now); });
    } catch (const DbError &e) {
        return finish(occasion, {}, e.message(), false);
    }
    return finish(occasion, path, {}, false);
}

std::optional<AutoBackup::Status> BackupSchedule::status(const QString &operatorCode)
{
    const AutoBackupSettings s = settings();
    // On the server with no host named, only an operator whose qx27 is '1' sees this warning.
    if (s.on && m_db.isServer() && s.host.isEmpty() && !operatorCode.isEmpty()
        && m_db.scalar(QStringLiteral("select qx27 from czyb where czybh = :czybh"), {{"czybh", operatorCode}}).toString()
            == QLatin1String("1"))
        return AutoBackup::Status{QStringLiteral("自动备份：未指定制作备份的工作站"), true};
    if (!s.on || !AutoBackup::isHost(m_db, s))
        return std::nullopt;
    const QDateTime now = m_clock();
    return AutoBackup::status(AutoBackup::newestIn(AutoBackup::folderOf(s), now), now);
}
