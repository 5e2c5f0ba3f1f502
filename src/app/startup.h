// Start-up: the connection, the login and the checks that decide whether the main window opens.
#pragma once
#include <QString>

class Database;
class QApplication;
class QWidget;
class TFrmmain;

namespace Startup {
// Fonts with Chinese forms, Chinese standard buttons, the application's name.
void configureApplication(QApplication &app);
// Opens the data file (creating it on the first start); false after "数据库连接错误！".
bool connect(Database &db, QWidget *messageParent);
// Runs the login window and the checks after it, filling the session and the main window.
// splash (may be null) is removed just before the login window shows. false ends the program.
bool login(TFrmmain &main, Database &db, QWidget *splash);
// The checks after a valid login: screen width, program and schema versions, upgrade, status bar
// and caption. false ends the program.
bool afterLogin(TFrmmain &main, Database &db);
// --init: makes the data file in home; the exit code of the program.
int initHome(const QString &home);
}
