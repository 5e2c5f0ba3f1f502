#include "stockchoices.h"
#include "core/database.h"

RowSet StockChoices::suppliers(Database &db)
{
    QSqlQuery q = db.exec(QStringLiteral("select gysbh, gysmc from gysb where zt <> '9' or zt is null order by gysbh"));
    return RowSet::fromQuery(q);
}

RowSet StockChoices::departments(Database &db)
{
    QSqlQuery q = db.exec(QStringLiteral("select sybmbh, sybmmc from sybmb where zt <> '9' or zt is null order by sybmbh"));
    return RowSet::fromQuery(q);
}

RowSet StockChoices::persons(Database &db, const QString &department)
{
    QSqlQuery q = db.exec(QStringLiteral("select syrbh, syrmc from syrb where sybmbh = :d and (zt <> '9' or zt is null) "
                                         "order by syrbh"),
                          {{"d", department}});
    return RowSet::fromQuery(q);
}
