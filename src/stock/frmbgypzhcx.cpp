/*
 * Builds the 物料综合查询 window; the constructor keeps a reference to the database and sets the title.
 */
#include "frmbgypzhcx.h"

TFrmbgypzhcx::TFrmbgypzhcx(Database &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    setWindowTitle(QStringLiteral("物料综合查询"));
}
