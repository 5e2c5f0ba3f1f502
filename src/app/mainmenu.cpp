#include "mainmenu.h"

namespace MainMenu {

const QList<MenuEntry> &entries()
{
    static const QList<MenuEntry> menu = [] {
        QList<MenuEntry> m;
        auto add = [&m](const char *top, const char *group, const char *command, bool hidden = false) {
            m.append({QString::fromUtf8(top), QString::fromUtf8(group), QString::fromUtf8(command), hidden});
        };
        add("设备管理", "", "设备登记");
        add("设备管理", "", "");
        add("设备管理", "", "设备查询");

        add("物料管理", "物料入库", "入库登记");
        add("物料管理", "物料入库", "");
        add("物料管理", "物料入库", "入库查询");
        add("物料管理", "", "");
        add("物料管理", "物料出库", "出库登记");
        add("物料管理", "物料出库", "");
        add("物料管理", "物料出库", "出库退回");
        add("物料管理", "物料出库", "");
        add("物料管理", "物料出库", "出库查询");
        add("物料管理", "物料出库", "");
        add("物料管理", "物料出库", "退回查询");
        add("物料管理", "", "");
        add("物料管理", "", "物料库存");
        add("物料管理", "", "");
        add("物料管理", "", "综合查询");

        add("信息设置", "公用信息", "单位信息", true);
        add("信息设置", "公用信息", "", true);
        add("信息设置", "公用信息", "部门信息");
        add("信息设置", "公用信息", "");
        add("信息设置", "公用信息", "人员信息");
        add("信息设置", "", "");
        add("信息设置", "设备信息", "设备大类");
        add("信息设置", "设备信息", "");
        add("信息设置", "设备信息", "设备小类");
        add("信息设置", "设备信息", "");
        add("信息设置", "设备信息", "小类项目（详细信息）");
        add("信息设置", "设备信息", "");
        add("信息设置", "设备信息", "设备计量单位");
        add("信息设置", "设备信息", "");
        add("信息设置", "设备信息", "设备状况");
        add("信息设置", "", "");
        add("信息设置", "物料信息", "物料类别");
        add("信息设置", "物料信息", "");
        add("信息设置", "物料信息", "物料信息");
        add("信息设置", "物料信息", "");
        add("信息设置", "物料信息", "计量单位");
        add("信息设置", "物料信息", "");
        add("信息设置", "物料信息", "供货单位信息");

        add("系统设置", "", "操作员设置");
        add("系统设置", "", "", true);
        add("系统设置", "", "禁止修改项目", true);
        add("系统设置", "", "");
        add("系统设置", "", "修改口令");
        add("系统设置", "", "报表设置", true);
        add("系统设置", "", "");
        add("系统设置", "", "系统导航");

        add("数据管理", "", "数据备份");
        add("数据管理", "", "");
        add("数据管理", "", "数据恢复");
        add("数据管理", "", "");
        add("数据管理", "", "读取净值");
        add("数据管理", "", "", true);
        add("数据管理", "", "数据导入", true);

        add("系统帮助", "", "帮助主题");
        add("系统帮助", "", "");
        add("系统帮助", "", "关于");

        add("退出系统", "", "退出系统");
        return m;
    }();
    return menu;
}

QStringList alwaysEnabled()
{
    return {QStringLiteral("退回查询"), QStringLiteral("单位信息"), QStringLiteral("禁止修改项目"),
            QStringLiteral("修改口令"), QStringLiteral("报表设置"), QStringLiteral("系统导航"),
            QStringLiteral("数据导入"), QStringLiteral("帮助主题"), QStringLiteral("关于"), QStringLiteral("退出系统")};
}
}
