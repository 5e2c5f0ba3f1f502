// Automatic backups: their settings (the one row of zdbf), the folder they go to, making one, keeping
// the newest few, and when one is due. The windows only ask; every rule is here.
//
// Who makes them (zj): on a data file, the one machine the file lives on (zj stays empty: a data file
// is used by one workstation, and a file moved to a new machine keeps being backed up there). On the
// server, the workstation zj names, which is the one that last saved the settings; while zj is empty
// no workstation makes them, so that several workstations never back up the same store at once.
#pragma once
#include "core/dberror.h"
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

class Database;

struct AutoBackupSettings {
    bool on = true;
    QString host;            // zj: see above
    QString folder;          // wjj: empty for backups/ in the program home
    int keep = 30;           // bls
    bool atExit = true;      // tcbf: when the program ends and none was made today
    bool daily = false;      // dsbf
    QTime dailyTime{12, 0};  // dssj

    bool operator==(const AutoBackupSettings &) const = default;
};

// One automatic backup found in its folder.
struct FoundBackup {
    QString path;
    QDateTime made;  // from its name
};

// Asked from another thread to stop a backup being made: the engine's current statement is broken
// off, and what was made is thrown away.
class BackupCancel {
public:
    void cancel();
    bool requested() const { return m_requested; }
    // How to break off the connection's current statement (set by whoever makes the backup).
    void onCancel(std::function<void()> interrupt);

private:
    std::atomic_bool m_requested{false};
    std::mutex m_mutex;
    std::function<void()> m_interrupt;
};

namespace AutoBackup {
inline const QString Command = QStringLiteral("自动备份");
inline constexpr int MaxKept = 999;
inline constexpr int FolderBytes = 255;  // wjj's width
inline constexpr int StaleDays = 7;      // the status turns red after this long without a backup
// A backup named later than now by more than this was made while a clock ran ahead: it neither
// stands for a recent backup nor keeps new ones from being made.
inline constexpr int FutureDays = 1;
// Held (flock) in the backup folder while one is made and the old ones removed, so that two
// programs using the same data never make or remove at once.
inline const QString LockName = QStringLiteral(".karv-backup.lock");

AutoBackupSettings read(Database &db);
// Why these settings cannot be stored (folder not absolute or too wide, count out of range), or empty.
QString settingsProblem(const AutoBackupSettings &settings);
// Stores the settings for operatorCode, who must hold the right to back up (checked in the same
// transaction); on the server this workstation becomes the one that makes them. Writes the change to
// the operation log. Throws DbError with the reason when refused.
void save(Database &db, const AutoBackupSettings &settings, const QString &operatorCode);

// Whether this workstation makes the backups of db under these settings.
bool isHost(const Database &db, const AutoBackupSettings &settings);
// The folder the backups go to.
QString folderOf(const AutoBackupSettings &settings);
// Makes the backup folder (private to its owner) when missing; throws a DbError that names it when
// it cannot be made or written into.
void prepareFolder(const QString &folder);
// Whether folder (or, while it does not exist, the nearest folder above it) lies on the same file
// system as the data: a disk failure would take both.
bool onDataFileSystem(const Database &db, const QString &folder);

// "karv_YYYY-MM-DD_HHMMSS.kvb", and the time read back from such a name (nothing for any other name).
QString fileName(const QDateTime &made);
std::optional<QDateTime> madeAt(const QString &fileName);
// The automatic backups in folder, newest first.
QList<FoundBackup> backupsIn(const QString &folder);
// When the newest of them was made, ignoring those named too far after now (FutureDays).
std::optional<QDateTime> newestIn(const QString &folder, const QDateTime &now);

// Makes one backup of db in folder (created when missing), named for now, with the snapshot of
// 数据备份; checks it by opening it read-only; then removes the oldest beyond keep. Returns its path.
// Throws DbError with the reason; a cancelled one leaves no file and throws as well.
// With stillDue, asked once the folder's lock is held: when it says no (another program made one
// meanwhile), or when another program holds the lock, nothing is made and the path is empty.
QString make(Database &db, const QString &folder, int keep, const QDateTime &now, BackupCancel *cancel = nullptr,
             const std::function<bool()> &stillDue = {});
// SQLite's own check of a finished backup, opened only to read. Throws DbError when it fails or is
// cancelled.
void verify(const QString &path, BackupCancel *cancel = nullptr);
// Removes the oldest automatic backups in folder beyond keep; other files are never touched, nor
// justMade (counted among those kept, whatever its name sorts as). Returns the paths removed.
QStringList rotate(const QString &folder, int keep, const QString &justMade = {});

// The status-bar text for the newest backup, and whether it is older than StaleDays (or missing).
struct Status {
    QString text;
    bool stale = false;
};
Status status(const std::optional<QDateTime> &newest, const QDateTime &now);

// When one is due, the newest existing backup given.
bool dueAtExit(const AutoBackupSettings &settings, const std::optional<QDateTime> &newest, const QDateTime &now);
bool dueDaily(const AutoBackupSettings &settings, const std::optional<QDateTime> &newest, const QDateTime &now);
}

// The automatic backups of one running program: when each occasion calls for one, the backup left
// over from a cancelled or failed end of the program, and a failure told once until one succeeds.
class BackupSchedule {
public:
    enum class Occasion { Start, Daily, Exit };
    using Clock = std::function<QDateTime()>;
    explicit BackupSchedule(Database &db, Clock clock = &QDateTime::currentDateTime);

    // Whether this workstation should make one now (reads the settings afresh).
    bool due(Occasion occasion);
    // Whether the backups in folder still call for one on this occasion (asked again once the
    // folder's lock is held; touches no connection, so any thread may ask).
    static bool dueIn(Occasion occasion, const AutoBackupSettings &settings, const QString &folder, const QDateTime &now);
    // Before the backup at the end of the program starts: the next start makes it unless this one
    // succeeds. Returns why that could not be noted, or empty.
    QString owe();
    AutoBackupSettings settings() { return AutoBackup::read(m_db); }
    QString folder() { return AutoBackup::folderOf(settings()); }
    QDateTime now() const { return m_clock(); }

    struct Outcome {
        bool made = false;
        QString path;     // made: the new backup
        QString message;  // failed: what to tell the operator; empty when it was told before
    };
    // After the backup was made (or failed, or was cancelled) by make() below, possibly on another
    // thread with a connection of its own: records it in the operation log, or remembers that one is
    // still owed. `error` is the failure's reason, empty when made.
    Outcome finish(Occasion occasion, const QString &path, const QString &error, bool cancelled);
    // Makes one now on this connection and finishes it (for tests and the daily occasion alike).
    Outcome run(Occasion occasion);

    Database &db() { return m_db; }

    // The text and colour of the status bar now, or nothing when this workstation makes none. On
    // the server, while no workstation is named to make them, operatorCode is told if it may
    // back up.
    std::optional<AutoBackup::Status> status(const QString &operatorCode = {});

    // A backup owed from the end of an earlier run (cancelled or failed) is made at the next start.
    static QString owedMarker();

private:
    Database &m_db;
    Clock m_clock;
    bool m_failureTold = false;
    QDateTime m_retryAfter;  // a failed daily backup is tried again at the next occasion after this
    QString m_oweProblem;    // why the backup owed could not be noted, until it is made
};
