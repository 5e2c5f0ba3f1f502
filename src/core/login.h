// The login decision and the session values a successful login fills.
#pragma once
#include <QStringList>
#include <optional>

class Database;
struct Session;

struct OperatorRecord {
    QString czybh;
    QString czyxm;
    QString bjta;
    QStringList flags;  // qx1…qx31
};

namespace Login {
// The operator whose code equals typedCode exactly (not trimmed), who is in use, and whose password
// hash matches typedPassword trimmed of spaces (on a file of version 4 or below, whose passwords
// are still plain, the stored text itself). Nothing when any of that fails.
std::optional<OperatorRecord> check(Database &db, const QString &typedCode, const QString &typedPassword);
// After a failure: true when the failure counter's text already shows three failures, so this
// failure ends the program.
// Writes the login, or the failed login with the code as typed, to the operation log (a store of a
// version before the log, or one opened only to read, gets nothing). Throws DbError.
void record(Database &db, const QString &typedCode, bool succeeded);
bool failureEndsProgram(const QString &failureCounterText);
QString nextFailureCount(const QString &failureCounterText);
// Fills the session from the operator and returns the commands the operator may not use.
QStringList startSession(Session &session, const OperatorRecord &op);
}
