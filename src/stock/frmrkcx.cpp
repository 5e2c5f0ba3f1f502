/*
 * Builds the 物料入库查询 window; the constructor keeps a reference to the database and sets the title.
 */
#include "frmrkcx.h"

TFrmrkcx::TFrmrkcx(Database &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    setWindowTitle(QStringLiteral("物料入库查询"));
}
