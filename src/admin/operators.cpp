/*
 * Reads and writes operators in table czyb and records each change in the operation log. Rights
 * are columns qx1 to qx36 holding "1" or "0", and an operator in use has tybz "0". add and change
 * first check widths and password form, then write the row and append its log entry inside one
 * Transaction whose single commit comes after both. change checks the guards again inside that
 * transaction, after locking czyb on a server engine. changeOwnPassword verifies the old password
 * before its transaction and then updates only while the stored hash is still the one it verified.
 */
#include "operators.h"
#include "core/database.h"
#include "core/commands.h"
#include "core/gbk.h"
#include "core/operationlog.h"
#include "core/passwords.h"
#include <QSqlQuery>
#include <functional>
#include <iterator>

namespace {
// The tybz value of an operator in use and the value of a held right; codes() binds them as :inUse
// and :granted.
const QString InUse = QStringLiteral("0");
const QString Granted = QStringLiteral("1");

// A bool as the text "1" or "0", the form the qx and tybz columns hold.
QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

QString rightColumn(int right)
{
    return QStringLiteral("qx%1").arg(right);
}

QString stateText(bool stopped)
{
    return stopped ? QStringLiteral("停用") : QStringLiteral("启用");
}

// The rights named as the operators window names them; one without a caption yet by its column.
QString rightNames(const QList<int> &rights)
{
    QStringList names;
    for (int right : rights) {
        const QString caption = Operators::rightCaption(right);
        names << (caption.isEmpty() ? rightColumn(right) : caption);
    }
    // Rights 23 and 34 give "操作员设置、qx34".
    return names.join(QStringLiteral("、"));
}

QList<int> rightsWhere(const std::function<bool(int right)> &holds)
{
    // The rights from 1 to rightCount for which holds is true, in ascending order.
    QList<int> rights;
    for (int right = 1; right <= Operators::rightCount; ++right)
        if (holds(right))
            rights << right;
    return rights;
}

void logOperator(Database &db, const QString &action, const QString &code, const QStringList &parts)
{
    // The parts become one summary, joined by "；", under the operators command.
    OperationLog::append(db, {Commands::Operators, action, code, parts.join(QStringLiteral("；"))});
}
}

QString Operators::rightCaption(int right)
{
    static const char *const captions[] = {
        "设备登记", "设备查询", "物料入库登记", "物料入库查询", "物料出库登记", "物料出库退回", "物料出库查询",
        "设备登记修改", "设备登记删除", "物料出入库删除", "物料库存", "部门信息", "人员信息", "设备大类",
        "设备小类", "设备小类项目", "设备计量单位", "设备状况设置", "物料类别", "物料信息", "物料计量单位",
        "公用信息修改", "操作员设置", "读取财务净值", "物料供货单位", "设备信息修改", "数据备份", "数据恢复",
        "物料信息修改", "物料综合查询", "库存盘点", "操作日志", "统计分析"};
    // A right outside the captions gives an empty text, which rightNames replaces by its column
    // name.
    return right >= 1 && right <= int(std::size(captions)) ? QString::fromUtf8(captions[right - 1]) : QString();
}

QList<OperatorEntry> Operators::list()
{
    QList<OperatorEntry> entries;
    // Names are trimmed, codes kept as stored.
    QSqlQuery q = m_db.exec(QStringLiteral("select czybh, czyxm from czyb"));
    while (q.next())
        entries.append({q.value(0).toString(), q.value(1).toString().trimmed()});
    return entries;
}

std::optional<OperatorSettings> Operators::load(const QString &code)
{
    QSqlQuery q = m_db.exec(QStringLiteral("select * from czyb where czybh = :czybh"), {{"czybh", code}});
    if (!q.next())
        return std::nullopt;
    OperatorSettings s;
    s.code = q.value("czybh").toString();
    s.name = q.value("czyxm").toString();
    // A right counts as held only when its column reads exactly "1"; anything else, NULL included,
    // counts as not held.
    for (int right = 1; right <= rightCount; ++right)
        s.rights << (q.value(rightColumn(right)).toString() == Granted);
    // tybz is trimmed and read as a number, so "1" with blanks also counts as stopped.
    s.stopped = q.value("tybz").toString().trimmed().toInt() == 1;
    return s;
}

QStringList Operators::codes(const QString &sql)
{
    QStringList result;
    // Both values are bound for each query, whichever of them its sql names.
    QSqlQuery q = m_db.exec(sql, {{"inUse", InUse}, {"granted", Granted}});
    while (q.next())
        result << q.value(0).toString();
    return result;
}

QString Operators::guardRefusal(const OperatorSettings &s)
{
    if (s.stopped) {
        // With only 01 in use, stopping 01 returns LastInUse; with 01 and 02 in use it passes this
        // guard.
        const QStringList inUse = codes(QStringLiteral("select czybh from czyb where tybz = :inUse"));
        if (inUse.size() == 1 && inUse.first() == s.code)
            return LastInUse;
    }
    // rights[22] is qx23; value() gives false past the end, so a shorter list counts as losing the
    // right.
    const bool losesRight = !s.rights.value(operatorsRight - 1);
    // Holders are operators in use with qx23. With holders {01}, stopping 01 is refused but 02
    // losing qx23 passes; with no holder at all, any operator losing qx23 is refused.
    if (losesRight || s.stopped) {
        const QStringList holders =
            codes(QStringLiteral("select czybh from czyb where qx23 = :granted and tybz = :inUse"));
        const bool onlyHolder = holders.size() == 1 && holders.first() == s.code;
        if (onlyHolder || (losesRight && holders.isEmpty()))
            return LastWithOperatorsRight;
    }
    return {};
}

QString Operators::passwordRefusal(const QString &password)
{
    return Passwords::fitsLogin(password) ? QString() : Passwords::RuleText;
}

bool Operators::exists(const QString &code)
{
    return m_db.hasRow(QStringLiteral("select czybh from czyb where czybh = :czybh"), {{"czybh", code}});
}

void Operators::checkWidths(const OperatorSettings &s)
{
    // The window limits its inputs already; a value that still does not fit is refused before
    // anything is written.
    if (!Gbk::fits(s.code, codeBytes) || !Gbk::fits(s.name, nameBytes))
        throw DbError(QStringLiteral("编号最多4个字符，姓名最多8个字符（4个汉字）。"));
    // Checked only when a password is given, since a blank one keeps the stored password in
    // change.
    if (hasPassword(s.password) && !passwordRefusal(s.password).isEmpty())
        throw DbError(passwordRefusal(s.password));
}

bool Operators::add(const OperatorSettings &s)
{
    checkWidths(s);
    if (!hasPassword(s.password))
        throw DbError(PasswordMissing);
    QString columns = QStringLiteral("czybh, czyxm, kl");
    QString values = QStringLiteral(":czybh, :czyxm, :kl");
    // ssdw is always written as "00000000"; the state and each right go in as flags.
    QVariantMap binds{{"czybh", s.code}, {"czyxm", s.name}, {"kl", Passwords::hash(s.password)},
                      {"ssdw", QStringLiteral("00000000")}, {"tybz", flag(s.stopped)}};
    for (int right = 1; right <= rightCount; ++right) {
        columns += ", " + rightColumn(right);
        values += ", :" + rightColumn(right);
        binds.insert(rightColumn(right), flag(s.rights.value(right - 1)));
    }
    columns += QStringLiteral(", ssdw, tybz");
    values += QStringLiteral(", :ssdw, :tybz");
    // The existence check and the insert share one transaction; a code taken by another
    // workstation meanwhile still ends in the unique violation below.
    Transaction t(m_db);
    if (exists(s.code))
        return false;
    try {
        m_db.exec(QStringLiteral("insert into czyb (%1) values (%2)").arg(columns, values), binds);
    } catch (const DbError &e) {
        if (e.isUniqueViolation())  // another workstation took the code a moment ago
            return false;
        throw;
    }
    // The log names the rights granted, or 无, and records only that a password was set, never the
    // password.
    const QList<int> granted = rightsWhere([&](int right) { return s.rights.value(right - 1); });
    logOperator(m_db, QStringLiteral("新增"), s.code,
                {QStringLiteral("姓名：%1").arg(s.name.trimmed()), QStringLiteral("状态：%1").arg(stateText(s.stopped)),
                 QStringLiteral("权限：%1").arg(granted.isEmpty() ? QStringLiteral("无") : rightNames(granted)),
                 QStringLiteral("设置了口令")});
    t.commit();
    return true;
}

QString Operators::change(const OperatorSettings &s)
{
    checkWidths(s);
    QString sets = QStringLiteral("czyxm = :czyxm");
    QVariantMap binds{{"czybh", s.code}, {"czyxm", s.name}, {"tybz", flag(s.stopped)}};
    // The password the window still shows after a save, saved again, is no change (and is not logged
    // as one). The slow hash is compared before the write lock is taken.
    bool newPassword = hasPassword(s.password);
    if (newPassword) {
        // Read before the transaction, so the slow verify does not run under the write lock.
        const QVariant stored = m_db.scalar(QStringLiteral("select kl from czyb where czybh = :czybh"), {{"czybh", s.code}});
        // Counts as new unless the stored value is a hash that verifies against it; a NULL or
        // non-hash stored value always gets the new hash.
        newPassword = stored.isNull() || !Passwords::isHash(stored.toString()) || !Passwords::verify(stored.toString(), s.password);
    }
    if (newPassword) {
        sets += QStringLiteral(", kl = :kl");
        binds.insert("kl", Passwords::hash(s.password));
    }
    for (int right = 1; right <= rightCount; ++right) {
        sets += QStringLiteral(", %1 = :%1").arg(rightColumn(right));
        binds.insert(rightColumn(right), flag(s.rights.value(right - 1)));
    }
    sets += QStringLiteral(", tybz = :tybz");
    Transaction t(m_db);  // SQLite: the write lock from here on, so the guards read what stays true
    // This mode conflicts with itself, so two change() calls on a server engine run their guards
    // and updates one after the other.
    if (m_db.isServer())
        m_db.exec(QStringLiteral("lock table czyb in share row exclusive mode"));
    // Returns before any write, with the refusal text for the window.
    if (const QString refusal = guardRefusal(s); !refusal.isEmpty())
        return refusal;
    // Read under the lock, so the logged differences compare with the row actually overwritten.
    const std::optional<OperatorSettings> before = load(s.code);
    m_db.changeRow(QStringLiteral("update czyb set %1 where czybh = :czybh").arg(sets), binds);
    // changeRow found the row, so before holds it.
    QStringList parts;
    if (const QString changed = OperationLog::changes({{QStringLiteral("姓名"), before->name, s.name},
                                                       {QStringLiteral("状态"), stateText(before->stopped), stateText(s.stopped)}});
        !changed.isEmpty())
        parts << changed;
    // Before qx1 and qx2, now qx2 and qx5: given is [5], taken is [1].
    const QList<int> given = rightsWhere([&](int right) { return s.rights.value(right - 1) && !before->rights.value(right - 1); });
    const QList<int> taken = rightsWhere([&](int right) { return !s.rights.value(right - 1) && before->rights.value(right - 1); });
    if (!given.isEmpty())
        parts << QStringLiteral("增加权限：%1").arg(rightNames(given));
    if (!taken.isEmpty())
        parts << QStringLiteral("去除权限：%1").arg(rightNames(taken));
    if (newPassword)
        parts << QStringLiteral("口令已修改");
    // Saved unchanged: nothing the operator changed, so nothing to record.
    if (!parts.isEmpty())
        logOperator(m_db, QStringLiteral("修改"), s.code, parts);
    t.commit();
    return {};
}

Operators::PasswordChange Operators::changeOwnPassword(const QString &code, const QString &oldPassword,
                                                       const QString &newPassword, const QString &confirmation)
{
    // Mismatch is reported first, then the form, then the old password, so a mismatched pair is
    // reported even when the old one is wrong.
    if (newPassword != confirmation)
        return PasswordChange::Mismatch;
    if (!Passwords::fitsLogin(newPassword))
        return PasswordChange::RefusedForm;
    // Hashing and checking are slow on purpose: both happen before the write lock is taken, and the
    // update then holds to the stored hash that was checked.
    const QVariant stored = m_db.scalar(QStringLiteral("select kl from czyb where czybh = :czybh"), {{"czybh", code}});
    // Compared as typed: the stored hash never matches an old password typed with extra blanks.
    if (stored.isNull() || !Passwords::verify(stored.toString(), oldPassword))
        return PasswordChange::WrongOld;
    const QString hashed = Passwords::hash(newPassword);
    Transaction t(m_db);
    if (m_db.change(QStringLiteral("update czyb set kl = :kl where czybh = :czybh and kl = :stored"),
                    {{"kl", hashed}, {"czybh", code}, {"stored", stored.toString()}}) != 1)
        return PasswordChange::WrongOld;  // changed meanwhile: the old one typed is no longer the one stored
    // Logged as 修改 under the password command, with no password text in the entry.
    OperationLog::append(m_db, {Commands::ChangePassword, QStringLiteral("修改"), code, QStringLiteral("口令已修改")});
    t.commit();
    return PasswordChange::Changed;
}
