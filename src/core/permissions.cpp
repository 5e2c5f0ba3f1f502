/*
 * Turns an operator's qx flag list into the commands to disable and the session's pubqx fields;
 * granted() is the one test both use, and it yields "1" or "0".
 */
#include "permissions.h"
#include "commands.h"
#include "session.h"

namespace Permissions {
namespace {
QString granted(const QStringList &flags, int flag)
{
    // A list too short to reach the flag counts as not granting it: flag 29 on a 20-entry list
    // gives "0".
    return flag <= flags.size() && flags[flag - 1] == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0");
}
}

QString commandFor(int flag)
{
    return Commands::governedBy(flag);
}

QStringList deniedCommands(const QStringList &flags)
{
    QStringList denied;
    for (int flag = 1; flag <= flagCount; ++flag)
        if (granted(flags, flag) != QLatin1String("1"))
            denied << Commands::allGovernedBy(flag);
    return denied;
}

void applySessionFlags(Session &s, const QStringList &flags)
{
    s.pubqx1 = granted(flags, 1);
    s.pubqx8 = granted(flags, 8);
    s.pubqx9 = granted(flags, 9);
    s.pubqx10 = granted(flags, 10);
    s.pubqx22 = granted(flags, 22);
    s.pubqx26 = granted(flags, 26);
    s.pubqx29 = granted(flags, 29);
}
}
