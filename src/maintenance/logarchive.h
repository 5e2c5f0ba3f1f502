// A restore keeps the restored backup's operation log: its entries, and the logs it kept itself,
// go beside the live log under the name of this restore, never into it.
#pragma once
#include <QString>

class Database;

namespace LogArchive {
// Inside the restore's transaction: the backup's log under `name`, the logs it kept under
// "name/their name". On a data file the checked copy is attached (BulkCopy::AttachedCopy), on a
// server backup is that copy. Throws DbError.
void keep(Database &live, Database &backup, const QString &name);
}
