#include "logarchive.h"
#include "bulkcopy.h"
#include "core/database.h"

namespace LogArchive {

void keep(Database &live, Database &backup, const QString &name)
{
    const QString columns = QStringLiteral("xh, sj, czybh, gzz, ml, dz, gjz, zy, qhash, hash");
    // The names are the program's own; the one value that comes in, the name, is bound (as
    // `parameter`), and the backup's tables are read from `schema`.
    const auto fromLog = [&](const QString &parameter, const QString &schema) {
        return QStringLiteral("select %1, %2 from %3czrz order by xh").arg(parameter, columns, schema);
    };
    if (live.isServer()) {
        const QStringList target = (QStringLiteral("gdbh, ") + columns).split(QStringLiteral(", "));
        BulkCopy::queryToServer(backup, fromLog(QStringLiteral("?1"), {}), {name}, live, QStringLiteral("czrzgd"), target);
        return;
    }
    const QString into = QStringLiteral("insert into main.czrzgd (gdbh, %1) ").arg(columns);
    const QString attached = BulkCopy::AttachedCopy::Schema + QLatin1Char('.');
    live.exec(into + fromLog(QStringLiteral(":gd"), attached), {{"gd", name}});
}
}
