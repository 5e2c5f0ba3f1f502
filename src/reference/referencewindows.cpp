/*
 * Maps each reference-data command to its window class and registers a factory that opens a
 * list-and-edit window for each class that ReferenceSpecs::find knows; a class it does not know
 * gets no command.
 */
#include "referencewindows.h"
#include "core/commands.h"
#include "widgets/moduleregistry.h"

namespace ReferenceWindows {

QList<std::pair<QString, QString>> commands()
{
    using namespace Commands;
    return {{Units, "TFrmdwxx"}, {Departments, "TFrmbmxx"}, {Persons, "TFrmryxx"},
            {EquipmentCategories, "TFrmzclb"}, {EquipmentSubcategories, "TFrmmxlb"}, {DetailItems, "TFrmmxlbxm"},
            {EquipmentMeasureUnits, "TFrmzcjldw"}, {EquipmentConditions, "TFrmzczk"}, {MaterialCategories, "TFrmbgyplb"},
            {MaterialMeasureUnits, "TFrmjldw"}, {Suppliers, "TFrmgysxx"}};
}

void registerAll(ModuleRegistry &modules, Database &db)
{
    for (const auto &[command, className] : commands())
        if (const ReferenceSpec *spec = ReferenceSpecs::find(className))
            modules.add(command, [&db, spec] { return new ListEditWindow(*spec, db); });
}
}
