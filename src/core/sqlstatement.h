// One statement with its bound values, as a query builder hands it over: the windows run it
// through Database, the benchmarks also run the very same text straight through the engine.
#pragma once
#include <QString>
#include <QVariantMap>

struct SqlStatement {
    QString text;        // with :name placeholders
    QVariantMap values;  // name (without the colon) → value
};
