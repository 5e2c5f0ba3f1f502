// The operation log: who changed what and when, one entry per change, written in the change's own
// transaction. Each entry carries a SHA-256 over its fields and the previous entry's hash, so that an
// entry altered, removed or moved afterwards breaks the chain from there on.
#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>

class Database;
class QSqlQuery;

namespace OperationLog {

// What the caller says about its change; who, where and when the log adds.
struct Entry {
    QString command;  // the window or command it was made in: "物料出库登记", "操作员设置" …
    QString action;   // "新增", "修改", "删除", "过账", "恢复", "导入", "登录", "登录失败" …
    QString key;      // document number, item code, operator code …
    QString summary;  // one line in Chinese
    QString operatorCode = {};  // who, when not the session's operator (a login, made before the session)
};

// An entry as stored.
struct Stored {
    qint64 seq = 0;
    QString time;  // "2024-03-15 14:05:09"
    QString operatorCode, workstation, command, action, key, summary;
    QString previous, hash;
};

// The hash before the first entry.
inline const QString Genesis = QString(64, QLatin1Char('0'));

// The log's last sequence number and hash, as its head row keeps them.
struct Head {
    qint64 seq = 0;
    QString hash = Genesis;
};

// Appends an entry inside the caller's transaction, which must be open. Make it the last statement
// before the commit: from here to the commit other writers wait to append. The time is the data's
// own clock (the server's, read once the log is held). A store opened only to read gets no entry.
void append(Database &db, const Entry &entry);
// Appends an entry in a transaction of its own, for what is done outside one (a backup, a login).
void appendAlone(Database &db, const Entry &entry);

// SHA-256 over the entry's fields (not its own hash) in the fixed byte form, as 64 lowercase hex digits.
QString hashOf(const Stored &entry);

Head head(Database &db);

// Reading entries back. The columns of an entry as a select names them, in the order storedFrom()
// reads them (xh, sj, czybh, gzz, ml, dz, gjz, zy, qhash, hash); the time as the text the append
// hashed (on a server its own text: through the driver a time stamp turns into a local time, which a
// change of summer time can shift or void).
QString columns(const Database &db);
// The time column alone, as columns() reads it, named sj.
QString timeColumn(const Database &db);
Stored storedFrom(const QSqlQuery &q);

// Pieces of a summary.
// A quantity as it is shown: up to two decimals, no trailing zeros ("12", "12.5").
QString quantity(double value);
// An amount with two decimals ("86.40").
QString amount(double value);
// "字段：旧 → 新" for each field whose value changed, joined by "；"; an empty text when none did.
struct Change {
    QString caption;
    QVariant before, after;
};
QString changes(const QList<Change> &fields);
// Codes named in a summary: the first ten, and "等" when there are more.
QString listedBriefly(const QStringList &codes);
}
