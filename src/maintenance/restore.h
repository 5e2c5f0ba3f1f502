// Bringing the data back from a backup file: the file is checked and brought up to date on a
// private copy first; only then is the current data kept aside and every table's rows replaced
// in one transaction. The live data file itself is never renamed or overwritten, since other
// program instances may have it open; on the server the tables stay locked against the other
// workstations until the restore is done.
#pragma once
#include <QDateTime>
#include <QString>
#include <QTemporaryDir>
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

    // Checks that backupFile is a data file of this program that this version can use, and
    // brings a copy of it up to date; the backup file itself is only read. Returns NotData,
    // WrongKind or TooNew, Failed with the reason on a second line, or an empty text when the
    // backup can be restored.
    QString prepare(const QString &backupFile);

    // After prepare(): keeps the current data as data/karv_old<stamp>.db beside the data file (on
    // the server a backup of it, data/karv_old<stamp>.kvb in the program home), then replaces the
    // rows of every table from the backup in one transaction. Throws DbError; the live data is
    // then as it was. Returns the path of the kept copy.
    QString replace(const QDateTime &now = QDateTime::currentDateTime());

    // prepare() and replace() in one, for the command line: an empty text on success, else the
    // message and reason.
    QString run(const QString &backupFile);

private:
    void checkTables();
    Database &m_live;
    QTemporaryDir m_work;
    std::unique_ptr<Database> m_backup;
};
