#include "operators.h"
#include "core/database.h"
#include "core/gbk.h"
#include "core/passwords.h"
#include <QSqlQuery>
#include <iterator>

namespace {
const QString InUse = QStringLiteral("0");
const QString Granted = QStringLiteral("1");

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

QString rightColumn(int right)
{
    return QStringLiteral("qx%1").arg(right);
}
}

QString Operators::rightCaption(int right)
{
    static const char *const captions[] = {
        "设备登记", "设备查询", "物料入库登记", "物料入库查询", "物料出库登记", "物料出库退回", "物料出库查询",
        "设备登记修改", "设备登记删除", "物料出入库删除", "物料库存", "部门信息", "人员信息", "设备大类",
        "设备小类", "设备小类项目", "设备计量单位", "设备状况设置", "物料类别", "物料信息", "物料计量单位",
        "公用信息修改", "操作员设置", "读取财务净值", "物料供货单位", "设备信息修改", "数据备份", "数据恢复",
        "物料信息修改", "物料综合查询", "库存盘点", "操作日志"};
    return right >= 1 && right <= int(std::size(captions)) ? QString::fromUtf8(captions[right - 1]) : QString();
}

QList<OperatorEntry> Operators::list()
{
    QList<OperatorEntry> entries;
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
    for (int right = 1; right <= rightCount; ++right)
        s.rights << (q.value(rightColumn(right)).toString() == Granted);
    s.stopped = q.value("tybz").toString().trimmed().toInt() == 1;
    return s;
}

QStringList Operators::codes(const QString &sql)
{
    QStringList result;
    QSqlQuery q = m_db.exec(sql, {{"inUse", InUse}, {"granted", Granted}});
    while (q.next())
        result << q.value(0).toString();
    return result;
}

QString Operators::guardRefusal(const OperatorSettings &s)
{
    if (s.stopped) {
        const QStringList inUse = codes(QStringLiteral("select czybh from czyb where tybz = :inUse"));
        if (inUse.size() == 1 && inUse.first() == s.code)
            return LastInUse;
    }
    const bool losesRight = !s.rights.value(operatorsRight - 1);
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
    QVariantMap binds{{"czybh", s.code}, {"czyxm", s.name}, {"kl", Passwords::hash(s.password)},
                      {"ssdw", QStringLiteral("00000000")}, {"tybz", flag(s.stopped)}};
    for (int right = 1; right <= rightCount; ++right) {
        columns += ", " + rightColumn(right);
        values += ", :" + rightColumn(right);
        binds.insert(rightColumn(right), flag(s.rights.value(right - 1)));
    }
    columns += QStringLiteral(", ssdw, tybz");
    values += QStringLiteral(", :ssdw, :tybz");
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
    t.commit();
    return true;
}

QString Operators::change(const OperatorSettings &s)
{
    checkWidths(s);
    QString sets = QStringLiteral("czyxm = :czyxm");
    QVariantMap binds{{"czybh", s.code}, {"czyxm", s.name}, {"tybz", flag(s.stopped)}};
    if (hasPassword(s.password)) {
        sets += QStringLiteral(", kl = :kl");
        binds.insert("kl", Passwords::hash(s.password));
    }
    for (int right = 1; right <= rightCount; ++right) {
        sets += QStringLiteral(", %1 = :%1").arg(rightColumn(right));
        binds.insert(rightColumn(right), flag(s.rights.value(right - 1)));
    }
    sets += QStringLiteral(", tybz = :tybz");
    Transaction t(m_db);  // SQLite: the write lock from here on, so the guards read what stays true
    if (m_db.isServer())
        m_db.exec(QStringLiteral("lock table czyb in share row exclusive mode"));
    if (const QString refusal = guardRefusal(s); !refusal.isEmpty())
        return refusal;
    m_db.changeRow(QStringLiteral("update czyb set %1 where czybh = :czybh").arg(sets), binds);
    t.commit();
    return {};
}

Operators::PasswordChange Operators::changeOwnPassword(const QString &code, const QString &oldPassword,
                                                       const QString &newPassword, const QString &confirmation)
{
    if (newPassword != confirmation)
        return PasswordChange::Mismatch;
    if (!Passwords::fitsLogin(newPassword))
        return PasswordChange::RefusedForm;
    const QVariant stored = m_db.scalar(QStringLiteral("select kl from czyb where czybh = :czybh"), {{"czybh", code}});
    // Compared as typed: the stored hash never matches an old password typed with extra blanks.
    if (stored.isNull() || !Passwords::verify(stored.toString(), oldPassword))
        return PasswordChange::WrongOld;
    m_db.changeRow(QStringLiteral("update czyb set kl = :kl where czybh = :czybh"),
                   {{"kl", Passwords::hash(newPassword)}, {"czybh", code}});
    return PasswordChange::Changed;
}
