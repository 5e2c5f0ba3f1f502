// Start-up: the home folder, the connection, the login and the checks that decide whether the main
// window opens.
#pragma once
#include "core/login.h"
#include <QString>
#include <functional>
#include <optional>

class Database;
class QApplication;
class QWidget;
class MainWindow;

namespace Startup {
// How start-up ended: open the main window; end quietly (the operator cancelled the login or
// failed it four times); or end because the home, the data file or its versions are unusable.
enum class Outcome { Run, Quit, Fail };
// The process's exit status for an outcome that ends the program: 0 for Quit, 1 for Fail.
int exitStatus(Outcome outcome);

// Fonts with Chinese forms, Chinese standard buttons, the application's name.
void configureApplication(QApplication &app);

// "数据库连接错误！" with where the data is and the reason on a second line.
QString connectionError(const QString &where, const QString &reason);

// Makes the current home when missing; false after a message saying why it cannot be used.
bool useHome(QWidget *messageParent);
// Opens the data file (creating it on the first start) and checks it is a writable data file of
// this program; false after the connection error message.
bool connect(Database &db, QWidget *messageParent);

// Asks for an operator and returns the one who logged in, or nothing.
using LoginStep = std::function<std::optional<OperatorRecord>(Database &)>;
// Everything between the splash and the main window: home, connection, login, the checks after
// it and the upgrade; fills the session and the main window.
Outcome run(MainWindow &main, Database &db, const LoginStep &login, QWidget *messageParent = nullptr);
// run() with the login window.
Outcome login(MainWindow &main, Database &db);
// The checks after a valid login: screen width, program and schema versions, upgrade, status bar
// and caption. false (after its message) ends the program with a failure.
bool afterLogin(MainWindow &main, Database &db);
// --init: makes the data file in home; the exit code of the program.
int initHome(const QString &home);

// What a command-line action prints and the program's exit status.
struct CommandResult {
    int status = 0;
    QString out;  // standard output
    QString err;  // standard error
};
// Exit statuses of --check-ledger (2 stays the usage error).
enum LedgerCheckStatus { LedgerAgrees = 0, LedgerDiffers = 1, LedgerUnreadable = 3 };
// --check-ledger: compares the stored stock of the data file in home with its documents. Only
// reads: a missing home or file, a file that is not ours or of another version is reported with
// LedgerUnreadable and left exactly as it was (never created, never upgraded).
CommandResult checkLedger(const QString &home);
// Exit statuses of --check-log.
enum LogCheckStatus { LogWhole = 0, LogAltered = 1, LogUnreadable = 3 };
// --check-log: checks the operation log's chain in the store of home, compares it with the anchors
// of the backups found in home (and beside the data file), and checks the kept logs of restored
// backups (reported, not counted in the status). Only reads, as checkLedger.
CommandResult checkLog(const QString &home);
}
