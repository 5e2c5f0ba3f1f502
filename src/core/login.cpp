/*
 * Decides whether a typed operator code and password admit an operator, writes each attempt to the
 * operation log, counts failures and fills the session. check reads the operator's row and
 * verifies the password against its hash, or against plain text where the store still keeps plain
 * passwords. It returns the record that startSession turns into session values and the list of
 * denied commands. record logs each attempt in a transaction of its own.
 */
#include "login.h"
#include "database.h"
#include "operationlog.h"
#include "passwords.h"
#include "permissions.h"
#include "session.h"
#include "startupchecks.h"
#include <QSqlQuery>
#include <QSqlRecord>

namespace Login {

std::optional<OperatorRecord> check(Database &db, const QString &typedCode, const QString &typedPassword)
{
    // The code is bound as typed, not trimmed, so it must match exactly; tybz '0' keeps only
    // operators in use.
    QSqlQuery q = db.exec(QStringLiteral("select * from czyb where czybh = :czybh and tybz = '0'"),
                          {{"czybh", typedCode}});
    if (!q.next())
        return std::nullopt;
    // An operator with no password at all (NULL) never matched a typed one, not even an empty one.
    if (q.isNull(q.record().indexOf("kl")))
        return std::nullopt;
    const QString stored = q.value("kl").toString();
    const QString typed = typedPassword.trimmed();
    // A file of an old version still keeps plain passwords; accepting them lets the operator reach
    // the upgrade that hashes them. Newer files accept hashes only.
    const bool matches = Passwords::isHash(stored)
        ? Passwords::verify(stored, typed)
        : StartupChecks::read(db).keepsPlainPasswords() && Passwords::equalsPlain(stored, typed);
    if (!matches)
        return std::nullopt;
    OperatorRecord op;
    op.czybh = typedCode;
    op.czyxm = q.value("czyxm").toString();
    op.bjta = q.value("bjta").toString();
    // Reads qx1 through qx(flagCount) in order, so flags[i-1] holds column qxi.
    for (int i = 1; i <= Permissions::flagCount; ++i)
        op.flags << q.value(QStringLiteral("qx%1").arg(i)).toString();
    return op;
}

void record(Database &db, const QString &typedCode, bool succeeded)
{
    if (!db.hasTable(QStringLiteral("czrz")))
        return;
    const QString command = QStringLiteral("登录");
    if (succeeded)
        OperationLog::appendAlone(db, {command, QStringLiteral("登录"), typedCode, QStringLiteral("登录成功"), typedCode});
    else
        OperationLog::appendAlone(db, {command, QStringLiteral("登录失败"), typedCode, QStringLiteral("操作员代码或口令不对")});
}

bool failureEndsProgram(const QString &failureCounterText)
{
    // A text comparison: "2" is not greater than "2" and gives false, while "3" is greater and
    // gives true.
    return failureCounterText > QLatin1String("2");
}

QString nextFailureCount(const QString &failureCounterText)
{
    // Text that is not a number reads as 0, so an empty counter becomes "1".
    return QString::number(failureCounterText.toInt() + 1);
}

QStringList startSession(Session &s, const OperatorRecord &op)
{
    s.pubczybh = op.czybh;
    s.pubczyxm = op.czyxm;
    s.pubsydwbh = QStringLiteral("00000000");
    s.pubsydwjc.clear();
    s.pubsydwmc = QStringLiteral("全体单位");
    Permissions::applySessionFlags(s, op.flags);
    return Permissions::deniedCommands(op.flags);
}
}
