/*
 * Returns the code-and-name pairs the stock windows fill their lists from, each read straight from
 * the database. The filter keeps rows whose zt is not '9', and rows with no zt at all, which a
 * plain comparison would drop.
 */
#include "stockchoices.h"
#include "core/database.h"

RowSet StockChoices::suppliers(Database &db)
{
    return db.rows(QStringLiteral("select gysbh, gysmc from gysb where zt <> '9' or zt is null order by gysbh"));
}

RowSet StockChoices::departments(Database &db)
{
    return db.rows(QStringLiteral("select sybmbh, sybmmc from sybmb where zt <> '9' or zt is null order by sybmbh"));
}

RowSet StockChoices::persons(Database &db, const QString &department)
{
    // The brackets keep the department test applying to rows whose zt is null; without them "and"
    // would bind first.
    return db.rows(QStringLiteral("select syrbh, syrmc from syrb where sybmbh = :d and (zt <> '9' or zt is null) order by syrbh"),
                   {{"d", department}});
}

RowSet StockChoices::allPersons(Database &db)
{
    return db.rows(QStringLiteral("select syrbh, syrmc from syrb where zt <> '9' or zt is null order by sybmbh, syrbh"));
}

RowSet StockChoices::categories(Database &db)
{
    return db.rows(QStringLiteral("select bgyplbbh, bgyplbmc from bgyplbb where zt <> '9' or zt is null order by bgyplbbh"));
}

RowSet StockChoices::items(Database &db)
{
    return db.rows(QStringLiteral("select bgypbh, bgypmc from bgypb where zt <> '9' or zt is null order by bgyplbbh, bgypbh"));
}
