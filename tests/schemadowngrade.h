// Stores of older schema versions for the tests of the upgrade and of restoring old backups.
#pragma once
#include "core/database.h"

namespace SchemaDowngrade {
// Turns a new store of the current schema back into one of version (0 up to the current one),
// undoing each step of the upgrade chain: its tables, columns and indexes as that version had
// them, passwords in the clear before 5, and the version recorded in sysset.
void makeVersion(Database &db, int version);
}
