/*
 * Builds stock document numbers from the kind's letter, the date as yyyyMMdd, the prefix and a
 * daily sequence padded to three digits, so sequence 7 gives 007.
 */
#include "documentnumbers.h"
#include "core/database.h"

QString DocumentNumbers::format(DocumentKind kind, const QDate &date, const QString &prefix, int sequence)
{
    return table(kind).letter + date.toString(QStringLiteral("yyyyMMdd")) + prefix
        + QStringLiteral("%1").arg(sequence, 3, 10, QLatin1Char('0'));
}

QString DocumentNumbers::next(DocumentKind kind, const QDate &date, const QString &prefix)
{
    const int sequence = IssuedNumbers(m_db).issue(table(kind), date);
    return sequence < 0 ? QString() : format(kind, date, prefix, sequence);
}
