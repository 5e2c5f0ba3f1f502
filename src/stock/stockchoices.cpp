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

RowSet StockChoices::allPersons(Database &db)
{
    QSqlQuery q = db.exec(QStringLiteral("select syrbh, syrmc from syrb where zt <> '9' or zt is null order by sybmbh, syrbh"));
    return RowSet::fromQuery(q);
}

RowSet StockChoices::categories(Database &db)
{
    QSqlQuery q = db.exec(QStringLiteral("select bgyplbbh, bgyplbmc from bgyplbb where zt <> '9' or zt is null order by bgyplbbh"));
    return RowSet::fromQuery(q);
}

RowSet StockChoices::items(Database &db)
{
    QSqlQuery q = db.exec(QStringLiteral("select bgypbh, bgypmc from bgypb where zt <> '9' or zt is null order by bgyplbbh, bgypbh"));
    return RowSet::fromQuery(q);
}
