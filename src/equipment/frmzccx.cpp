/*
 * Constructs the 设备查询 window and keeps only a reference to the database.
 */
#include "frmzccx.h"

TFrmzccx::TFrmzccx(Database &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    setWindowTitle(QStringLiteral("设备查询"));
}
