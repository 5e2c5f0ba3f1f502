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

QString workstation()
{
    return QSysInfo::machineHostName();
}
}
