#include "operationlogquery.h"
#include "core/database.h"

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

// A data file keeps a time as the text it was written as; the server hands a time stamp over as a
// date and time. Both give the rows the same text.
QString timeColumn(const Database &db)
{
    return db.isServer() ? QStringLiteral("to_char(sj, 'YYYY-MM-DD HH24:MI:SS') as sj") : QStringLiteral("sj");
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
                      .arg(timeColumn(m_db), s.table, s.where);
    // The period by the time index: from the first moment of the first day to before the day after the last.
    if (f.from.isValid()) {
        sql += QStringLiteral(" and sj >= :from");
        s.binds.insert(QStringLiteral("from"), f.from);
    }
    if (f.to.isValid()) {
        sql += QStringLiteral(" and sj < :after");
        s.binds.insert(QStringLiteral("after"), f.to.addDays(1));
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
    const RowSet rows = m_db.rows(QStringLiteral("select xh, %1, czybh, gzz, ml, dz, gjz, zy, qhash, hash from %2 where %3 and xh = :xh")
                                      .arg(timeColumn(m_db), s.table, s.where),
                                  s.binds);
    if (rows.isEmpty())
        return std::nullopt;
    OperationLog::Stored e;
    e.seq = rows.value(0, 0).toLongLong();
    e.time = rows.text(0, "sj");
    e.operatorCode = rows.text(0, "czybh");
    e.workstation = rows.text(0, "gzz");
    e.command = rows.text(0, "ml");
    e.action = rows.text(0, "dz");
    e.key = rows.text(0, "gjz");
    e.summary = rows.text(0, "zy");
    e.previous = rows.text(0, "qhash");
    e.hash = rows.text(0, "hash");
    return e;
}

QStringList OperationLogQuery::distinctValues(const QString &column, const QString &archive)
{
    const Source s = sourceOf(archive);
    QStringList values;
    QSqlQuery q = m_db.exec(QStringLiteral("select distinct %1 from %2 where %3 and %1 <> '' order by %1").arg(column, s.table, s.where),
                            s.binds);
    while (q.next())
        values << q.value(0).toString();
    return values;
}

RowSet OperationLogQuery::operators(const QString &archive)
{
    RowSet named({QStringLiteral("czybh"), QStringLiteral("name")});
    const QStringList codes = distinctValues(QStringLiteral("czybh"), archive);
    if (codes.isEmpty())
        return named;
    QHash<QString, QString> names;
    QSqlQuery q = m_db.exec(QStringLiteral("select czybh, czyxm from czyb"));
    while (q.next())
        names.insert(q.value(0).toString(), q.value(1).toString());
    for (const QString &code : codes) {
        const QString name = names.value(code);
        named.append({code, name.isEmpty() ? code : code + ' ' + name});
    }
    return named;
}

QStringList OperationLogQuery::commands(const QString &archive)
{
    return distinctValues(QStringLiteral("ml"), archive);
}

QStringList OperationLogQuery::actions(const QString &archive)
{
    return distinctValues(QStringLiteral("dz"), archive);
}
