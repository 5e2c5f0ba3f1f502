// The menu tree of the main window: every command, its place, and whether it is shown.
#pragma once
#include <QString>
#include <QList>

struct MenuEntry {
    QString top;      // top menu
    QString group;    // submenu within the top menu, or empty
    QString command;  // empty for a separator
    bool hidden = false;
    // Shown only while the command is enabled, that is to the operators who hold its right.
    bool onlyWhenEnabled = false;
};

namespace MainMenu {
// In display order.
const QList<MenuEntry> &entries();
// Commands with no permission flag; they stay enabled for every operator.
QStringList alwaysEnabled();
}
