#include "permissions.h"
#include "session.h"

namespace Permissions {
namespace {
const char *const commands[flagCount] = {
    "设备登记", "设备查询", "入库登记", "入库查询", "出库登记", "出库退回", "出库查询", nullptr, nullptr, nullptr,
    "物料库存", "部门信息", "人员信息", "设备大类", "设备小类", "小类项目（详细信息）", "设备计量单位", "设备状况",
    "物料类别", "物料信息", "计量单位", nullptr, "操作员设置", "读取净值", "供货单位信息", nullptr, "数据备份",
    "数据恢复", nullptr, "综合查询"};

QString granted(const QStringList &flags, int flag)
{
    return flag <= flags.size() && flags[flag - 1] == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0");
}
}

QString commandFor(int flag)
{
    if (flag < 1 || flag > flagCount || !commands[flag - 1])
        return {};
    return QString::fromUtf8(commands[flag - 1]);
}

QStringList deniedCommands(const QStringList &flags)
{
    QStringList denied;
    for (int flag = 1; flag <= flagCount; ++flag) {
        const QString command = commandFor(flag);
        if (!command.isEmpty() && granted(flags, flag) != QLatin1String("1"))
            denied << command;
    }
    return denied;
}

void applySessionFlags(Session &s, const QStringList &flags)
{
    s.pubqx8 = granted(flags, 8);
    s.pubqx9 = granted(flags, 9);
    s.pubqx10 = granted(flags, 10);
    s.pubqx22 = granted(flags, 22);
    s.pubqx26 = granted(flags, 26);
    s.pubqx29 = granted(flags, 29);
}
}
