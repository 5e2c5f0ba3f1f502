/*
 * Reads and changes which lockable items (xgxmb) are locked for each operator (czyb) through the
 * pairs stored in byxxgb, and turns items into list lines and back. lock and unlock each run in
 * one transaction and append one operation-log entry naming only the items that actually changed.
 * changeable and locked share one query that differs only by a "not".
 */
#include "lockedfields.h"
#include "core/commands.h"
#include "core/database.h"
#include "core/operationlog.h"

namespace {
// The names of the lockable items among codes, in the order given.
QString itemNames(Database &db, const QStringList &codes)
{
    // An item for which the query gives no valid name is shown by its code; for example, codes 01
    // and 02 named A and B give "A、B".
    QStringList names;
    for (const QString &code : codes) {
        const QVariant name = db.scalar(QStringLiteral("select xmmc from xgxmb where xmbh = :xmbh"), {{"xmbh", code}});
        names << (name.isValid() ? name.toString().trimmed() : code);
    }
    return names.join(QStringLiteral("、"));
}
}

QList<LockedFields::Entry> LockedFields::operators()
{
    QList<Entry> result;
    QSqlQuery q = m_db.exec(QStringLiteral("select czybh, czyxm from czyb order by czybh"));
    while (q.next())
        result.append({q.value(0).toString(), q.value(1).toString().trimmed()});
    return result;
}

QList<LockedFields::Entry> LockedFields::changeable(const QString &operatorCode)
{
    return items(operatorCode, false);
}

QList<LockedFields::Entry> LockedFields::locked(const QString &operatorCode)
{
    return items(operatorCode, true);
}

// %1 becomes "not" for the changeable items and nothing for the locked ones; it is always one of
// those two fixed strings, while the operator code is bound as a parameter.
QList<LockedFields::Entry> LockedFields::items(const QString &operatorCode, bool lockedOnes)
{
    // Ordered by code so that reselecting an operator always shows the same order.
    const QString sql = QStringLiteral("select xmbh, xmmc from xgxmb where xmbh %1 in "
                                       "(select xmbh from byxxgb where czybh = :czybh) order by xmbh")
                            .arg(lockedOnes ? QString() : QStringLiteral("not"));
    QList<Entry> result;
    QSqlQuery q = m_db.exec(sql, {{"czybh", operatorCode}});
    while (q.next())
        result.append({q.value(0).toString(), q.value(1).toString()});
    return result;
}

void LockedFields::lock(const QString &operatorCode, const QStringList &itemCodes)
{
    Transaction tx(m_db);
    // Because of the "where not exists" check, locking an already locked pair inserts nothing, so
    // change returns 0 and that code stays out of the log; the operator and item are bound a
    // second time under separate names for the check.
    PreparedStatement insert(m_db, QStringLiteral(
        "insert into byxxgb (czybh, xmbh) select :czybh, :xmbh "
        "where not exists (select 1 from byxxgb where czybh = :czybh2 and xmbh = :xmbh2)"));
    QStringList locked;
    for (const QString &code : itemCodes)
        if (insert.change({{"czybh", operatorCode}, {"xmbh", code}, {"czybh2", operatorCode}, {"xmbh2", code}}) > 0)
            locked << code;
    // No log entry is written when nothing was inserted, for example when every given item was
    // already locked; the entry shares the transaction with the inserted rows.
    if (!locked.isEmpty())
        OperationLog::append(m_db, {Commands::LockedFields, QStringLiteral("修改"), operatorCode,
                                    QStringLiteral("禁止修改：") + itemNames(m_db, locked)});
    tx.commit();
}

void LockedFields::unlock(const QString &operatorCode, const QStringList &itemCodes)
{
    Transaction tx(m_db);
    PreparedStatement remove(m_db, QStringLiteral("delete from byxxgb where czybh = :czybh and xmbh = :xmbh"));
    QStringList unlocked;
    // Only codes whose row actually existed and was deleted count as unlocked and appear in the
    // log.
    for (const QString &code : itemCodes)
        if (remove.change({{"czybh", operatorCode}, {"xmbh", code}}) > 0)
            unlocked << code;
    if (!unlocked.isEmpty())
        OperationLog::append(m_db, {Commands::LockedFields, QStringLiteral("修改"), operatorCode,
                                    QStringLiteral("允许修改：") + itemNames(m_db, unlocked)});
    tx.commit();
}

QString LockedFields::listText(const Entry &item)
{
    // Example: code 12 gives "12   " followed by the name, and A001 gives "A001 " followed by the
    // name; a code of 5 or more characters gets no padding.
    return (item.code.size() <= 4 ? item.code.leftJustified(5, ' ') : item.code) + item.name;
}

QString LockedFields::codeOf(const QString &listText)
{
    // Example: "A001 Name" gives A001 and "12   Name" gives 12; a code longer than 4 characters
    // comes back cut to its first 4.
    return listText.left(4).trimmed();
}
