// Bringing the data back from a backup file: the file is checked and brought up to date on a
// private copy first; only then is the current data kept aside and every table's rows replaced
// in one transaction. The live data file itself is never renamed or overwritten, since other
// program instances may have it open; on the server the tables stay locked against the other
// workstations until the restore is done.
#pragma once
#include "core/partialfile.h"
#include <QDateTime>
#include <QString>
#include <chrono>
#include <memory>

class Database;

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
    // nothing stored in it runs. Returns NotData, WrongKind or TooNew, NotData with what is wrong on a
    // second line (the table, row key and column), Failed with the reason on a second line, or an
    // empty text when the backup can be restored.
    QString prepare(const QString &backupFile);
    // Whether a text of prepare() refuses the backup itself (rather than saying the restore failed).
    static bool refuses(const QString &problem);
    // After prepare(): what the restore will set right and says so after Done (the stock of items
    // whose documents add up to something else), or an empty text.
    QString note() const { return m_note; }
    // The time the checks of a backup of fileSize bytes may take before the backup is refused.
    static std::chrono::milliseconds allowedTime(qint64 fileSize, int passwordsToHash);
    // Tests: the allowed time, in place of allowedTime().
    void limitTime(std::chrono::milliseconds limit) { m_timeLimit = limit; }

    // After prepare(): keeps the current data as data/karv_old<stamp>.db beside the data file (on
    // the server a backup of it, data/karv_old<stamp>.kvb in the program home), then replaces the
    // rows of every table from the backup in one transaction. Throws DbError; the live data is
    // then as it was. Returns the path of the kept copy.
    QString replace(const QDateTime &now = QDateTime::currentDateTime());

    // prepare() and replace() in one, for the command line: an empty text on success, else the
    // message and reason.
    QString run(const QString &backupFile);

private:
    void check(const QString &backupFile);
    Database &m_live;
    PartialFile m_copy;
    std::unique_ptr<Database> m_backup;
    QString m_note;
    bool m_keepLiveReports = false;  // the backup is older than the designs kept in the store
    std::chrono::milliseconds m_timeLimit{-1};
};
