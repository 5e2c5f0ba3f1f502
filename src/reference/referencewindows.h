// The reference-data windows: each is the list-and-edit window over one list, named by its
// window class (TFrmbmxx for the departments, …) and opened by one main-window command.
#pragma once
#include "listeditwindow.h"

class ModuleRegistry;

namespace ReferenceWindows {
// The main-window command of each window, e.g. "部门信息" → TFrmbmxx.
QList<std::pair<QString, QString>> commands();
void registerAll(ModuleRegistry &modules, Database &db);
}
