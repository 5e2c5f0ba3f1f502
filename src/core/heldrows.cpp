/*
 * Checks, inside the caller's transaction, that every non-empty code is a row of the table, with
 * one statement prepared once and run per code in sorted order, held for share on a server.
 */
#include "heldrows.h"
#include "database.h"
#include <algorithm>

namespace HeldRows {
void requireAll(Database &db, const QString &table, const QString &keyColumn, QStringList codes)
{
    codes.removeAll(QString());
    std::sort(codes.begin(), codes.end());
    const QString hold = db.isServer() ? QStringLiteral(" for share") : QString();
    PreparedStatement exists(db, QStringLiteral("select %1 from %2 where %1 = :c").arg(keyColumn, table) + hold);
    for (const QString &code : codes)
        if (!exists.hasRow({{"c", code}}))
            throw RecordGone();
}
}
