/*
 * Holds the fixed table of commands and the operator flag that grants each; governedBy and
 * allGovernedBy search that table by flag, in its order.
 */
#include "commands.h"

namespace Commands {
const QList<Command> &all()
{
    // Flag 23 governs four commands with Operators listed first, so governedBy(23) gives
    // Operators; commands with flag 0 are open to every operator.
    static const QList<Command> commands = {
        {EquipmentRegister, 1}, {EquipmentQuery, 2}, {StockIn, 3}, {StockInQuery, 4}, {StockOut, 5},
        {StockReturn, 6}, {StockOutQuery, 7}, {ReturnQuery, 0}, {StockLedger, 11}, {ComprehensiveQuery, 30}, {StockTake, 31}, {Statistics, 33},
        {Units, 0}, {Departments, 12}, {Persons, 13}, {EquipmentCategories, 14}, {EquipmentSubcategories, 15},
        {DetailItems, 16}, {EquipmentMeasureUnits, 17}, {EquipmentConditions, 18}, {MaterialCategories, 19},
        {MaterialItems, 20}, {MaterialMeasureUnits, 21}, {Suppliers, 25}, {Operators, 23}, {LockedFields, 23},
        {ChangePassword, 0}, {OperationLog, 32}, {ReportSettings, 23}, {Navigation, 0}, {Backup, 27}, {Restore, 28}, {NetValues, 24},
        {DataImport, 23}, {HelpTopics, 0}, {About, 0}, {Exit, 0}};
    // 禁止修改项目, 报表设置 and 数据导入 change what other operators may do, or replace data
    // wholesale: they go with the right to set up operators.
    return commands;
}

QString governedBy(int flag)
{
    // A flag of zero or below matches nothing, so the open commands are never reported as
    // governed.
    for (const Command &c : all())
        if (flag > 0 && c.flag == flag)
            return c.name;
    return {};
}

QStringList allGovernedBy(int flag)
{
    QStringList names;
    for (const Command &c : all())
        if (flag > 0 && c.flag == flag)
            names << c.name;
    return names;
}
}
