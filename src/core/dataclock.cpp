/*
 * Supplies the time the stored data goes by, read from the server with one query or from the
 * workstation's clock, plus the stamp text and host name.
 */
#include "dataclock.h"
#include "database.h"
#include <QSysInfo>

namespace DataClock {
QDateTime now(Database &db)
{
    if (db.isServer())
        return db.scalar(QStringLiteral("select localtimestamp")).toDateTime();
    return QDateTime::currentDateTime();
}

QString stamp(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString workstation()
{
    return QSysInfo::machineHostName();
}
}
