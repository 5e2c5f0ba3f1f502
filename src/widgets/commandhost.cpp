/*
 * Checks the operator's rights on the command host before a window runs a main-window command or
 * hands over to one.
 */
#include "commandhost.h"
#include "messages.h"
#include <QWidget>

bool CommandHost::mayRun(QWidget *window, const QString &command)
{
    CommandHost *host = instance();
    // Having no host instance counts as having no permission.
    if (host && host->isCommandEnabled(command))
        return true;
    Messages::info(window, QStringLiteral("您无此权限！"));
    return false;
}

void CommandHost::runInstead(QWidget *window, const QString &command)
{
    if (!mayRun(window, command))
        return;
    window->close();
    instance()->invokeCommand(command);
}
