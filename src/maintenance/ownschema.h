// The program's own tables at the current schema version, read from a new data file made in memory
// by the same code that makes every store: what a backup's tables, columns and values are held to.
#pragma once
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace OwnSchema {

struct Column {
    enum Kind { Text, Integer, Real, Decimal, Date, Timestamp, Blob };
    QString name;
    Kind kind = Text;
    int width = 0;        // Text: most GBK bytes, 0 for no limit
    double bound = 0;     // Decimal: every value lies strictly between -bound and bound
    bool wide = false;    // Integer: 64 bits (else 32, as the server keeps an integer)
    bool key = false;     // part of the table's primary key
};

struct Table {
    QString name;
    QList<Column> columns;
    QStringList keyColumns() const;
    const Column *column(const QString &name) const;  // by name, any letter case; null when not ours
};

struct Schema {
    QList<Table> tables;            // in name order
    QMap<QString, QString> indexes;  // name (lower case) → the statement that makes it
    const Table *table(const QString &name) const;  // by name, any letter case; null when not ours
};

// Made once per process.
const Schema &current();
}
