/*
 * A window that sets only its operator-settings title and keeps the database.
 */
#include "frmczysz.h"

TFrmczysz::TFrmczysz(Database &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    setWindowTitle(QStringLiteral("操作员设置"));
}
