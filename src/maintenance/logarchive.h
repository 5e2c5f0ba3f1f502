// A restore keeps the restored backup's operation log: its entries go beside the live log under
// the name of this restore, never into it. The logs the backup kept from its own restores stay in
// the backup file: kept again with every restore, the archive would grow with each one.
#pragma once
#include <QString>

class Database;

namespace LogArchive {
// Inside the restore's transaction: the backup's log under `name`. On a data file the checked copy is attached (BulkCopy::AttachedCopy), on a
// server backup is that copy. Throws DbError.
void keep(Database &live, Database &backup, const QString &name);
}
