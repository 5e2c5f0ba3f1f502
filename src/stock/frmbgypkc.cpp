/*
 * Builds the 物料库存 window; the constructor keeps a reference to the database and sets the title.
 */
#include "frmbgypkc.h"

TFrmbgypkc::TFrmbgypkc(Database &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    setWindowTitle(QStringLiteral("物料库存"));
}
