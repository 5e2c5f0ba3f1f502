#include "referencewindows.h"
#include "widgets/moduleregistry.h"

namespace ReferenceWindows {

QList<std::pair<QString, QString>> commands()
{
    return {{"单位信息", "TFrmdwxx"}, {"部门信息", "TFrmbmxx"}, {"人员信息", "TFrmryxx"},
            {"设备大类", "TFrmzclb"}, {"设备小类", "TFrmmxlb"}, {"小类项目（详细信息）", "TFrmmxlbxm"},
            {"设备计量单位", "TFrmzcjldw"}, {"设备状况", "TFrmzczk"}, {"物料类别", "TFrmbgyplb"},
            {"计量单位", "TFrmjldw"}, {"供货单位信息", "TFrmgysxx"}};
}

void registerAll(ModuleRegistry &modules, Database &db)
{
    for (const auto &[command, className] : commands())
        modules.add(command, [&db, name = className] {
            return new ListEditWindow(ReferenceSpecs::get(name), db);
        });
}
}
