// The main window's commands as other windows see them: a module may run a command (the
// navigation panel, the "增加" shortcuts) only when it is enabled for the operator.
#pragma once
#include "service.h"
#include <QString>

class QWidget;

class CommandHost : public Service<CommandHost> {
public:
    virtual ~CommandHost() = default;
    virtual bool isCommandEnabled(const QString &command) const = 0;
    virtual void invokeCommand(const QString &command) = 0;

    // Whether the operator may run command; if not, says "您无此权限！" over window.
    static bool mayRun(QWidget *window, const QString &command);
    // The "增加" shortcuts: closes window and runs command in its place, when the operator may.
    static void runInstead(QWidget *window, const QString &command);
};

// Help for a module window: shows the document named after its caption.
class HelpService : public Service<HelpService> {
public:
    virtual ~HelpService() = default;
    virtual void showHelp(const QString &windowCaption) = 0;
};
