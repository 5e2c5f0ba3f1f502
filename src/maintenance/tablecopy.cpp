#include "tablecopy.h"
#include "core/database.h"
#include <QSqlField>
#include <QSqlRecord>

namespace TableCopy {

QString quoted(const QString &name)
{
    return '"' + QString(name).replace('"', QStringLiteral("\"\"")) + '"';
}

QStringList tables(Database &db)
{
    QStringList names;
    // The driver names a server table outside the public schema with its schema ("a.b"): such a
    // table belongs to someone else on the server, not to the store.
    for (const QString &t : db.handle().tables(QSql::Tables))
        if (!t.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive) && !t.contains('.'))
            names << t;
    names.sort();
    return names;
}

QStringList columns(Database &db, const QString &table)
{
    const QSqlRecord record = db.handle().record(table);
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    return names;
}

namespace {
// The server's char(n): it hands values back padded with blanks that it ignores itself, where
// SQLite keeps what was stored ("" stays "").
constexpr int BlankPaddedCharType = 1042;

// What the select reads for one column of `from`. The server's dates and times are formatted by
// the server itself: no time zone of this machine or of the driver can shift them on the way.
QString selected(const QSqlRecord &record, const QString &column)
{
    const QString name = quoted(column);
    if (record.isEmpty())
        return name;
    const QSqlField field = record.field(column);
    if (field.typeID() == BlankPaddedCharType)
        return QStringLiteral("rtrim(%1)").arg(name);
    const int type = field.metaType().id();
    if (type == QMetaType::QDate)
        return QStringLiteral("to_char(%1, 'YYYY-MM-DD')").arg(name);
    if (type == QMetaType::QDateTime)
        return QStringLiteral("to_char(%1, 'YYYY-MM-DD HH24:MI:SS')").arg(name);
    return name;
}
}

void continueNumbering(Database &db, const QString &table)
{
    if (!db.isServer())
        return;
    QStringList numbered;
    QSqlQuery q = db.exec(QStringLiteral("select column_name from information_schema.columns where table_schema = "
                                         "current_schema() and table_name = :t and is_identity = 'YES'"),
                          {{"t", table}});
    while (q.next())
        numbered << q.value(0).toString();
    // A sequence keeps its value through a rollback, so it is never set lower than it stands: a
    // restore that fails after this must not leave it below the rows that stay.
    for (const QString &column : numbered)
        db.exec(QStringLiteral("select setval(pg_get_serial_sequence(:t, :c), greatest(coalesce(max(%1), 0), "
                               "coalesce(pg_sequence_last_value(pg_get_serial_sequence(:t2, :c2)::regclass), 0)) + 1, "
                               "false) from %2")
                    .arg(quoted(column), quoted(table)),
                {{"t", quoted(table)}, {"c", column}, {"t2", quoted(table)}, {"c2", column}});
}

void copyRows(Database &from, Database &to, const QString &table, const QStringList &columns)
{
    const QSqlRecord record = from.isServer() ? from.handle().record(table) : QSqlRecord();
    QStringList reads, names, placeholders;
    for (int i = 0; i < columns.size(); ++i) {
        reads << selected(record, columns[i]);
        names << quoted(columns[i]);
        placeholders << QStringLiteral(":v%1").arg(i);
    }
    PreparedStatement insert(to, QStringLiteral("insert into %1 (%2) values (%3)")
                                     .arg(quoted(table), names.join(','), placeholders.join(',')));
    QSqlQuery rows = from.exec(QStringLiteral("select %1 from %2").arg(reads.join(','), quoted(table)));
    QVariantMap values;
    while (rows.next()) {
        for (int i = 0; i < columns.size(); ++i)
            values.insert(QStringLiteral("v%1").arg(i), rows.value(i));
        insert.exec(values);
    }
}
}
