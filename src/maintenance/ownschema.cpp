/*
 * Reads the program's schema once, by creating a fresh store in an in-memory SQLite database with
 * ::Schema::create and then asking SQLite for each table's columns and for every index statement.
 * describe maps each declared column type to a Column kind, together with its width, its decimal
 * bound or its 64-bit flag. read gathers the tables that TableCopy::tables lists, and current
 * keeps the result in a function-local static. Lookups by table or column name ignore letter case
 * and return null for names outside the schema.
 */
#include "ownschema.h"
#include "tablecopy.h"
#include "core/database.h"
#include "core/schema.h"
#include <QRegularExpression>
#include <cmath>

namespace OwnSchema {

QStringList Table::keyColumns() const
{
    QStringList keys;
    for (const Column &c : columns)
        if (c.key)
            keys << c.name;
    return keys;
}

const Column *Table::column(const QString &wanted) const
{
    for (const Column &c : columns)
        if (c.name.compare(wanted, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

const Table *Schema::table(const QString &wanted) const
{
    for (const Table &t : tables)
        if (t.name.compare(wanted, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

namespace {
// The kind of a column as the schema declares it, by SQLite's own rules for a type's name where the
// program's few forms (dates, time stamps, decimals) do not say more.
Column describe(const QString &name, const QString &declared)
{
    Column c;
    c.name = name;
    const QString type = declared.trimmed().toLower();
    static const QRegularExpression decimal(QStringLiteral("^(?:numeric|decimal)\\((\\d+),\\s*(\\d+)\\)$"));
    static const QRegularExpression width(QStringLiteral("\\((\\d+)\\)"));
    if (type == QLatin1String("date")) {
        c.kind = Column::Date;
    } else if (type == QLatin1String("timestamp")) {
        c.kind = Column::Timestamp;
    } else if (const auto d = decimal.match(type); d.hasMatch()) {
        c.kind = Column::Decimal;
        // Precision minus scale gives the whole digits: numeric(12,2) yields a bound of 10^10, so
        // every value must stay below ten billion in magnitude.
        c.bound = std::pow(10.0, d.captured(1).toInt() - d.captured(2).toInt());
    } else if (type.contains(QLatin1String("int"))) {
        c.kind = Column::Integer;
        c.wide = type.contains(QLatin1String("bigint"));
    } else if (type.contains(QLatin1String("char")) || type.contains(QLatin1String("text")) || type.contains(QLatin1String("clob"))) {
        c.kind = Column::Text;
        if (const auto w = width.match(type); w.hasMatch())
            c.width = w.captured(1).toInt();
    } else if (type.isEmpty() || type.contains(QLatin1String("blob"))) {
        c.kind = Column::Blob;
    } else {
        c.kind = Column::Real;
    }
    return c;
}

Schema read()
{
    Database db;
    DatabaseConfig config;
    config.file = QStringLiteral(":memory:");
    db.open(config);
    ::Schema::create(db, QStringLiteral("-"));
    Schema schema;
    for (const QString &name : TableCopy::tables(db)) {
        Table table;
        table.name = name;
        QSqlQuery q = db.exec(QStringLiteral("select name, type, pk from pragma_table_info(:t) order by cid"), {{"t", name}});
        while (q.next()) {
            Column c = describe(q.value(0).toString(), q.value(1).toString());
            // pk is the column's position in the primary key and 0 outside it, so any positive
            // value marks a key column.
            c.key = q.value(2).toInt() > 0;
            table.columns << c;
        }
        schema.tables << table;
    }
    // Indexes that SQLite creates itself have a null sql and are skipped; names are stored in
    // lower case so lookups ignore case.
    QSqlQuery q = db.exec(QStringLiteral("select name, sql from sqlite_master where type = 'index' and sql is not null"));
    while (q.next())
        schema.indexes.insert(q.value(0).toString().toLower(), q.value(1).toString());
    return schema;
}
}

const Schema &current()
{
    // Built once, on the first call; C++11 makes initialising this local static thread-safe.
    static const Schema schema = read();
    return schema;
}
}
