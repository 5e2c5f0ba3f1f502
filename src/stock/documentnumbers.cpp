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

QString DocumentNumbers::next(DocumentKind kind, const QDate &date, const QString &prefix)
{
    const int sequence = IssuedNumbers(m_db).issue(table(kind), date);
    return sequence < 0 ? QString() : format(kind, date, prefix, sequence);
}
