// What each operator flag qx1…qx33 governs: a main-window command, or a session flag.
#pragma once
#include <QStringList>

struct Session;

namespace Permissions {
constexpr int flagCount = 33;
// The command a missing flag disables, or an empty text for the flags carried by the session.
QString commandFor(int flag);
// Commands to disable for the flags qx1…qx33 (flags[0] is qx1), in flag order; only "1" grants.
// A flag may govern several commands (qx23: every command that sets up the system).
QStringList deniedCommands(const QStringList &flags);
// Sets pubqx8, pubqx9, pubqx10, pubqx22, pubqx26 and pubqx29 from the flags, and pubqx1 (also a
// command's flag).
void applySessionFlags(Session &session, const QStringList &flags);
}
