/*
 * Constructs the 设备登记 window and keeps a reference to the database.
 */
#include "frmzcrl.h"

TFrmzcrl::TFrmzcrl(Database &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    setWindowTitle(QStringLiteral("设备登记"));
}

void TFrmzcrl::newItem() {}

void TFrmzcrl::loadForEdit(const QString &) {}
