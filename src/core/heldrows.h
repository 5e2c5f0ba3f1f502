// Rows that a write names in other lists (a supplier, a department, an item, a category): checked
// inside the write's transaction and held until it ends.
#pragma once
#include <QStringList>

class Database;

namespace HeldRows {
// Inside the write's transaction: throws RecordGone unless every code is a row of table (fixed
// names), so nothing is written that names a row deleted since the window filled its lists. On a
// server the rows stay held (for share) until the transaction ends: a deletion that already
// checked the row's uses waits for nothing, and this write then waits for the deletion and finds
// the row gone; a deletion that comes later waits for the write and finds it among the uses.
// Taken in code order, so two writes never wait for each other in a circle. Empty codes (a field
// left open) are passed over.
void requireAll(Database &db, const QString &table, const QString &keyColumn, QStringList codes);
}
