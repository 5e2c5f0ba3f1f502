#include "operationlogquery.h"
#include "core/database.h"
#include <QHash>
#include <QSet>

namespace {
// The live log, or the kept log of one restored backup: the same columns, the kept ones under the
// restore's name. Table names are fixed here; only the name of the kept log is bound.
struct Source {
    QString table;
    QString where;  // a first condition, or "1 = 1"
    QVariantMap binds;
};

Source sourceOf(const QString &archive)
{
    if (archive.isEmpty())
        return {QStringLiteral("czrz"), QStringLiteral("1 = 1"), {}};
    return {QStringLiteral("czrzgd"), QStringLiteral("gdbh = :archive"), {{QStringLiteral("archive"), archive}}};
}
}

QString OperationLogQuery::containsPattern(const QString &text)
{
    // '!' escapes: a backslash would depend on the server's string settings.
    QString escaped = text;
    escaped.replace('!', QStringLiteral("!!")).replace('%', QStringLiteral("!%")).replace('_', QStringLiteral("!_"));
    return '%' + escaped + '%';
}

RowSet OperationLogQuery::entries(const LogFilter &f)
{
    Source s = sourceOf(f.archive);
    QString sql = QStringLiteral("select xh, %1, czybh, gzz, ml, dz, gjz, zy from %2 where %3")
                      .arg(OperationLog::timeColumn(m_db), s.table, s.where);
    // The period: from the first moment of the first day to before the day after the last.
    QString period;
    QVariantMap periodBinds = s.binds;
    if (f.from.isValid()) {
        period += QStringLiteral(" and sj >= :from");
        periodBinds.insert(QStringLiteral("from"), f.from);
    }
    if (f.to.isValid()) {
        period += QStringLiteral(" and sj < :after");
        periodBinds.insert(QStringLiteral("after"), f.to.addDays(1));
    }
    if (!period.isEmpty()) {
        // The numbers the period holds come from the time index alone; the entries are then read
        // along the numbers, already in their order. Read through the time index and sorted by
        // number afterwards, a month of a busy store took twice as long.
        QSqlQuery range = m_db.exec(QStringLiteral("select min(xh), max(xh) from %1 where %2%3").arg(s.table, s.where, period), periodBinds);
        const bool any = range.next() && !range.isNull(0);
        const qint64 first = any ? range.value(0).toLongLong() : 1, last = any ? range.value(1).toLongLong() : 0;
        range.finish();
        sql += period + QStringLiteral(" and xh >= :first and xh <= :last");
        s.binds = periodBinds;
        s.binds.insert(QStringLiteral("first"), first);
        s.binds.insert(QStringLiteral("last"), last);
    }
    const auto exact = [&](const char *column, const QString &value) {
        if (value.isEmpty())
            return;
        sql += QStringLiteral(" and %1 = :%1").arg(QLatin1String(column));
        s.binds.insert(QLatin1String(column), value);
    };
    exact("czybh", f.operatorCode);
    exact("ml", f.command);
    exact("dz", f.action);
    if (!f.keyText.isEmpty()) {
        // Latin letters in either case match, as in the other "contains" searches.
        sql += QStringLiteral(" and lower(gjz) like lower(:key) escape '!'");
        s.binds.insert(QStringLiteral("key"), containsPattern(f.keyText));
    }
    sql += QStringLiteral(" order by xh");
    return m_db.rows(sql, s.binds);
}

std::optional<OperationLog::Stored> OperationLogQuery::entry(const QString &archive, qint64 seq)
{
    Source s = sourceOf(archive);
    s.binds.insert(QStringLiteral("xh"), seq);
    QSqlQuery q = m_db.exec(QStringLiteral("select %1 from %2 where %3 and xh = :xh").arg(OperationLog::columns(m_db), s.table, s.where),
                            s.binds);
    if (!q.next())
        return std::nullopt;
    return OperationLog::storedFrom(q);
}

OperationLogQuery::Choices OperationLogQuery::choices(const QString &archive)
{
    const Source s = sourceOf(archive);
    QSet<QString> codes, commands, actions;
    QSqlQuery q = m_db.exec(QStringLiteral("select distinct czybh, ml, dz from %1 where %2").arg(s.table, s.where), s.binds);
    while (q.next()) {
        codes.insert(q.value(0).toString());
        commands.insert(q.value(1).toString());
        actions.insert(q.value(2).toString());
    }
    // Sorted as both engines sort text in the C locale: by the characters' codes.
    const auto sorted = [](const QSet<QString> &values) {
        QStringList list(values.begin(), values.end());
        list.removeAll(QString());
        list.sort();
        return list;
    };
    Choices c{RowSet({QStringLiteral("czybh"), QStringLiteral("name")}), sorted(commands), sorted(actions)};
    const QStringList operatorCodes = sorted(codes);
    if (operatorCodes.isEmpty())
        return c;
    QHash<QString, QString> names;
    QSqlQuery named = m_db.exec(QStringLiteral("select czybh, czyxm from czyb"));
    while (named.next())
        names.insert(named.value(0).toString(), named.value(1).toString());
    for (const QString &code : operatorCodes) {
        const QString name = names.value(code).trimmed();
        c.operators.append({code, name.isEmpty() ? code : code + ' ' + name});
    }
    return c;
}
