#include "startupchecks.h"
#include "database.h"
#include <QSqlQuery>
#include <QSqlRecord>

namespace StartupChecks {

SystemRow read(Database &db)
{
    SystemRow row;
    QSqlQuery q = db.exec(QStringLiteral("select * from sysset"));
    if (!q.next())
        throw DbError(QStringLiteral("sysset has no row"));
    if (q.value("bbh").toInt() > programVersion) {
        row.status = SystemRow::ProgramTooOld;
        return row;
    }
    const int dbverColumn = q.record().indexOf("dbver");
    if (dbverColumn < 0) {
        row.status = SystemRow::NoSchemaVersion;
        return row;
    }
    row.dbver = q.value(dbverColumn).toInt();
    row.db = q.value("db").toString();
    return row;
}
}
