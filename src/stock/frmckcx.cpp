/*
 * Builds the 物料出库查询 window; the constructor keeps a reference to the database and sets the title.
 */
#include "frmckcx.h"

TFrmckcx::TFrmckcx(Database &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    setWindowTitle(QStringLiteral("物料出库查询"));
}
