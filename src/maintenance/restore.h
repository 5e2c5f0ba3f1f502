// Bringing the data back from a backup file: the file is checked and brought up to date on a
// private copy first; only then is the current data kept aside and every table's rows replaced
// in one transaction. The live data file itself is never renamed or overwritten, since other
// program instances may have it open; on the server the tables stay locked against the other
// workstations until the restore is done.
#pragma once
#include "core/logchain.h"
#include "core/partialfile.h"
#include <QDateTime>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

class Database;

// What a restore (or its checks) came to. The message and its detail are shown as they are, the
// detail on a second line; the kind decides what happens next.
struct RestoreOutcome {
    enum Kind {
        Ready,    // the checks passed: the backup can be restored
        Done,     // restored; the detail says what the restore set right, if anything
        Refused,  // the file is no backup this program can restore; the live data is unchanged
        Failed,   // the restore could not be done (disk, engine); the live data is unchanged
    };
    Kind kind = Ready;
    QString message;
    QString detail;

    // The text the operator is shown: the message, the detail on a second line.
    QString text() const { return detail.isEmpty() ? message : message + '\n' + detail; }
};

// Where a restore's replace() stands, told as it goes: first the current data kept aside (no
// table, none done), then each table as its rows are copied (told again now and then during a
// long one), last the completion (no table, all done).
struct RestoreProgress {
    QString table;   // the table being copied; empty while the current data is kept aside
    int done = 0;    // tables copied before it
    int total = 0;   // tables to copy
};

class Restore {
public:
    static inline const QString NotData = QStringLiteral("数据错误！");
    static inline const QString WrongKind = QStringLiteral("数据类型错误！");
    static inline const QString TooNew = QStringLiteral("备份文件的版本高于本程序，不能恢复！");
    static inline const QString Failed = QStringLiteral("数据恢复失败！");
    static inline const QString Done = QStringLiteral("数据恢复完毕。");

    explicit Restore(Database &live);
    ~Restore();

    // Checks that backupFile is a sound data file of this program that this version can use, on a
    // private copy in the program home brought up to date; the backup file itself is only read, and
    // nothing stored in it runs. Ready when the backup can be restored; Refused with NotData (and
    // what is wrong: the table, row key and column), WrongKind or TooNew; Failed with the reason.
    RestoreOutcome prepare(const QString &backupFile);
    // After prepare(): what the restore will set right and says so after Done (the stock of items
    // whose documents add up to something else), or an empty text.
    QString note() const { return m_note; }
    // The time the checks of a backup of fileSize bytes may take before the backup is refused.
    static std::chrono::milliseconds allowedTime(qint64 fileSize, int passwordsToHash);
    // Tests: the allowed time, in place of allowedTime().
    void limitTime(std::chrono::milliseconds limit) { m_timeLimit = limit; }

    // After prepare(): keeps the current data as data/karv_old<stamp>.db beside the data file (on
    // the server a backup of it, data/karv_old<stamp>.kvb in the program home), then replaces the
    // rows of every table from the backup in one transaction. The operation log is not replaced:
    // the backup's log is kept beside it, and the restore is its last entry. Throws DbError; the
    // live data is then as it was. Returns the path of the kept copy.
    QString replace(const QDateTime &now = QDateTime::currentDateTime());

    // Called as replace() goes on, from inside it: may update a window, must not touch the data.
    void onProgress(std::function<void(const RestoreProgress &)> report) { m_progress = std::move(report); }

    // After prepare(): replace() told as an outcome, Done with the note or Failed with the engine's
    // words.
    RestoreOutcome finish();
    // prepare() and finish() in one, for the command line.
    RestoreOutcome run(const QString &backupFile);

private:
    void check(const QString &backupFile);
    Database &m_live;
    PartialFile m_copy;
    std::unique_ptr<Database> m_backup;
    QString m_note;
    QString m_backupFile;
    LogChain::Result m_backupLog;  // the chain check of the backup's own operation log
    bool m_keepLiveReports = false;  // the backup is older than the designs kept in the store
    std::chrono::milliseconds m_timeLimit{-1};
    std::function<void(const RestoreProgress &)> m_progress;
};
