// The valid suppliers, departments and persons the stock windows offer, ordered by code.
#pragma once
#include "core/rowset.h"

class Database;

namespace StockChoices {
RowSet suppliers(Database &db);                              // gysbh, gysmc
RowSet departments(Database &db);                            // sybmbh, sybmmc
RowSet persons(Database &db, const QString &department);     // syrbh, syrmc
RowSet allPersons(Database &db);                             // syrbh, syrmc: every department's, by department
RowSet categories(Database &db);                             // bgyplbbh, bgyplbmc
RowSet items(Database &db);                                  // bgypbh, bgypmc: by category, then code
}
