/*
 * Builds, once, the ordered list of menu entries that MainWindow turns into its menu bar, and
 * lists the commands that carry no permission flag. Each entry names a top menu, an optional
 * submenu and a command, and an empty command stands for a separator. MainWindow::buildMenu and
 * disableCommands read the hidden and set-up-only marks.
 */
#include "mainmenu.h"
#include "core/commands.h"

namespace MainMenu {

const QList<MenuEntry> &entries()
{
    // An immediately invoked lambda initialises the list on the first call. C++ makes that static
    // initialisation thread-safe, and every later call returns the same list.
    static const QList<MenuEntry> menu = [] {
        QList<MenuEntry> m;
        // hidden defaults to false. An empty group puts the entry straight under its top menu.
        auto add = [&m](const char *top, const char *group, const QString &command, bool hidden = false) {
            m.append({QString::fromUtf8(top), QString::fromUtf8(group), command, hidden});
        };
        // The report catalogue and the reference data import reach only those who set up the system.
        auto addForSetUp = [&m](const char *top, const QString &command) {
            // Set-up entries sit directly in the top menu and set onlyWhenEnabled, so disabling
            // them also hides them.
            m.append({QString::fromUtf8(top), QString(), command, false, true});
        };
        // A top menu or submenu appears where its first entry does, so the order of these calls is
        // the order on screen.
        add("设备管理", "", Commands::EquipmentRegister);
        add("设备管理", "", QString());
        add("设备管理", "", Commands::EquipmentQuery);

        add("物料管理", "物料入库", Commands::StockIn);
        add("物料管理", "物料入库", QString());
        add("物料管理", "物料入库", Commands::StockInQuery);
        add("物料管理", "", QString());
        add("物料管理", "物料出库", Commands::StockOut);
        add("物料管理", "物料出库", QString());
        add("物料管理", "物料出库", Commands::StockReturn);
        add("物料管理", "物料出库", QString());
        add("物料管理", "物料出库", Commands::StockOutQuery);
        add("物料管理", "物料出库", QString());
        add("物料管理", "物料出库", Commands::ReturnQuery);
        add("物料管理", "", QString());
        add("物料管理", "", Commands::StockLedger);
        add("物料管理", "", QString());
        add("物料管理", "", Commands::ComprehensiveQuery);
        add("物料管理", "", QString());
        add("物料管理", "", Commands::StockTake);
        add("物料管理", "", QString());
        add("物料管理", "", Commands::Statistics);

        // Units and the separator after it are hidden together, so no stray separator is left at
        // the head of the group.
        add("信息设置", "公用信息", Commands::Units, true);
        add("信息设置", "公用信息", QString(), true);
        add("信息设置", "公用信息", Commands::Departments);
        add("信息设置", "公用信息", QString());
        add("信息设置", "公用信息", Commands::Persons);
        add("信息设置", "", QString());
        add("信息设置", "设备信息", Commands::EquipmentCategories);
        add("信息设置", "设备信息", QString());
        add("信息设置", "设备信息", Commands::EquipmentSubcategories);
        add("信息设置", "设备信息", QString());
        add("信息设置", "设备信息", Commands::DetailItems);
        add("信息设置", "设备信息", QString());
        add("信息设置", "设备信息", Commands::EquipmentMeasureUnits);
        add("信息设置", "设备信息", QString());
        add("信息设置", "设备信息", Commands::EquipmentConditions);
        add("信息设置", "", QString());
        add("信息设置", "物料信息", Commands::MaterialCategories);
        add("信息设置", "物料信息", QString());
        add("信息设置", "物料信息", Commands::MaterialItems);
        add("信息设置", "物料信息", QString());
        add("信息设置", "物料信息", Commands::MaterialMeasureUnits);
        add("信息设置", "物料信息", QString());
        add("信息设置", "物料信息", Commands::Suppliers);

        add("系统设置", "", Commands::Operators);
        // The separator before LockedFields is hidden with it, so the hidden command leaves no
        // doubled separator.
        add("系统设置", "", QString(), true);
        add("系统设置", "", Commands::LockedFields, true);
        add("系统设置", "", QString());
        add("系统设置", "", Commands::ChangePassword);
        addForSetUp("系统设置", Commands::ReportSettings);
        add("系统设置", "", QString());
        add("系统设置", "", Commands::OperationLog);
        add("系统设置", "", QString());
        add("系统设置", "", Commands::Navigation);

        add("数据管理", "", Commands::Backup);
        add("数据管理", "", QString());
        add("数据管理", "", Commands::Restore);
        add("数据管理", "", QString());
        add("数据管理", "", Commands::NetValues);
        add("数据管理", "", QString());  // a separator at a menu's end is not drawn
        addForSetUp("数据管理", Commands::DataImport);

        add("系统帮助", "", Commands::HelpTopics);
        add("系统帮助", "", QString());
        add("系统帮助", "", Commands::About);

        // MainWindow::buildMenu puts an entry straight on the menu bar, not in a menu, when its
        // command text equals its top menu text.
        add("退出系统", "", Commands::Exit);
        return m;
    }();
    return menu;
}

// Collected afresh on every call from Commands::all(); a zero flag means the command needs no
// right.
QStringList alwaysEnabled()
{
    QStringList names;
    for (const Commands::Command &c : Commands::all())
        if (c.flag == 0)
            names << c.name;
    return names;
}
}
