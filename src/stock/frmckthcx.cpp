/*
 * Builds the 物料出库退回查询 window; the constructor keeps a reference to the database and sets the
 * title.
 */
#include "frmckthcx.h"

TFrmckthcx::TFrmckthcx(Database &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    setWindowTitle(QStringLiteral("物料出库退回查询"));
}
