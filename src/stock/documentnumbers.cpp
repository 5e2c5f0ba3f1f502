#include "documentnumbers.h"
#include "core/database.h"

const DocumentTable &DocumentNumbers::table(DocumentKind kind)
{
    static const DocumentTable stockIn{'I', QStringLiteral("bgyprkzb"), QStringLiteral("rkbh"), QStringLiteral("rksj")};
    static const DocumentTable stockOut{'C', QStringLiteral("bgypckzb"), QStringLiteral("ckbh"), QStringLiteral("cksj")};
    static const DocumentTable returns{'O', QStringLiteral("ckthzb"), QStringLiteral("thdbh"), QStringLiteral("thsj")};
    switch (kind) {
    case DocumentKind::StockIn: return stockIn;
    case DocumentKind::StockOut: return stockOut;
    case DocumentKind::Return: return returns;
    }
    return stockIn;
}

QString DocumentNumbers::format(DocumentKind kind, const QDate &date, const QString &prefix, int sequence)
{
    return table(kind).letter + date.toString(QStringLiteral("yyyyMMdd")) + prefix
        + QStringLiteral("%1").arg(sequence, 3, 10, QLatin1Char('0'));
}

int DocumentNumbers::sequenceOf(const QString &number)
{
    const QString tail = number.trimmed().right(3);
    bool ok = false;
    const int n = tail.toInt(&ok);
    return ok && tail.size() == 3 && tail[0].isDigit() ? n : -1;
}

QString DocumentNumbers::next(DocumentKind kind, const QDate &date, const QString &prefix)
{
    const DocumentTable &t = table(kind);
    // On a server, saves of one kind take turns on a lock of their own that the transaction's
    // end releases (LOCK TABLE cannot be prepared, and every statement here is). Queries and
    // saves of other kinds are not held up.
    if (m_db.isServer())
        m_db.exec(QStringLiteral("select pg_advisory_xact_lock(:k)"), {{"k", SerialisingLock + t.letter.unicode()}});
    // A date holds at most a thousand documents of a kind: reading their numbers and taking the
    // largest sequence here needs no engine-specific text functions, and a number whose tail is
    // not three digits (typed in by hand long ago) is passed over instead of failing the save.
    QSqlQuery q = m_db.exec(QStringLiteral("select %1 from %2 where %3 = :d").arg(t.numberColumn, t.table, t.dateColumn),
                            {{"d", date}});
    int largest = -1;
    while (q.next())
        largest = std::max(largest, sequenceOf(q.value(0).toString()));
    if (largest >= Largest)
        return {};
    return format(kind, date, prefix, largest + 1);
}
