// Which inputs of the equipment registration window an operator may not change once an item is
// saved (byxxgb), out of the lockable ones (xgxmb).
#pragma once
#include <QList>
#include <QString>
#include <QStringList>

class Database;

class LockedFields {
public:
    explicit LockedFields(Database &db) : m_db(db) {}

    struct Entry {
        QString code;
        QString name;
    };
    // Every operator, ordered by code (code = czybh, name = czyxm trimmed).
    QList<Entry> operators();
    // The lockable items the operator may still change, and those locked for him.
    QList<Entry> changeable(const QString &operatorCode);
    QList<Entry> locked(const QString &operatorCode);

    // Each change is stored at once; locking a locked item or unlocking a free one changes nothing.
    void lock(const QString &operatorCode, const QStringList &itemCodes);
    void unlock(const QString &operatorCode, const QStringList &itemCodes);

    // A list line: the code padded to 5 characters (codes have at most 4), then the name.
    static QString listText(const Entry &item);
    // The code back from a list line: its first 4 characters without blanks.
    static QString codeOf(const QString &listText);

private:
    QList<Entry> items(const QString &operatorCode, bool lockedOnes);
    Database &m_db;
};
