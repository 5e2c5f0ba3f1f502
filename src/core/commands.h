// The main window's commands: their names (as menus, the navigation panel, shortcuts and
// operators' rights know them) and the operator flag qxN that governs each.
#pragma once
#include <QList>
#include <QString>
#include <QStringList>

namespace Commands {
inline const QString EquipmentRegister = QStringLiteral("设备登记");
inline const QString EquipmentQuery = QStringLiteral("设备查询");
inline const QString StockIn = QStringLiteral("入库登记");
inline const QString StockInQuery = QStringLiteral("入库查询");
inline const QString StockOut = QStringLiteral("出库登记");
inline const QString StockReturn = QStringLiteral("出库退回");
inline const QString StockOutQuery = QStringLiteral("出库查询");
inline const QString ReturnQuery = QStringLiteral("退回查询");
inline const QString StockLedger = QStringLiteral("物料库存");
inline const QString ComprehensiveQuery = QStringLiteral("综合查询");
inline const QString StockTake = QStringLiteral("库存盘点");
inline const QString Statistics = QStringLiteral("统计分析");
inline const QString Units = QStringLiteral("单位信息");
inline const QString Departments = QStringLiteral("部门信息");
inline const QString Persons = QStringLiteral("人员信息");
inline const QString EquipmentCategories = QStringLiteral("设备大类");
inline const QString EquipmentSubcategories = QStringLiteral("设备小类");
inline const QString DetailItems = QStringLiteral("小类项目（详细信息）");
inline const QString EquipmentMeasureUnits = QStringLiteral("设备计量单位");
inline const QString EquipmentConditions = QStringLiteral("设备状况");
inline const QString MaterialCategories = QStringLiteral("物料类别");
inline const QString MaterialItems = QStringLiteral("物料信息");
inline const QString MaterialMeasureUnits = QStringLiteral("计量单位");
inline const QString Suppliers = QStringLiteral("供货单位信息");
inline const QString Operators = QStringLiteral("操作员设置");
inline const QString LockedFields = QStringLiteral("禁止修改项目");
inline const QString ChangePassword = QStringLiteral("修改口令");
inline const QString OperationLog = QStringLiteral("操作日志");
inline const QString ReportSettings = QStringLiteral("报表设置");
inline const QString Navigation = QStringLiteral("系统导航");
inline const QString Backup = QStringLiteral("数据备份");
inline const QString Restore = QStringLiteral("数据恢复");
inline const QString NetValues = QStringLiteral("读取净值");
inline const QString DataImport = QStringLiteral("数据导入");
inline const QString HelpTopics = QStringLiteral("帮助主题");
inline const QString About = QStringLiteral("关于");
inline const QString Exit = QStringLiteral("退出系统");

struct Command {
    QString name;
    int flag = 0;  // the operator flag qxN that grants it; 0: every operator may use it
};
// Every command, with its flag.
const QList<Command> &all();
// The command flag qxN is named after (the first one it governs), or an empty text (a flag carried
// by the session instead).
QString governedBy(int flag);
// Every command flag qxN governs, in the order of all().
QStringList allGovernedBy(int flag);
}
