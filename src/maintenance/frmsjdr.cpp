/*
 * An empty widget that keeps the database and carries the import title.
 */
#include "frmsjdr.h"

TFrmsjdr::TFrmsjdr(Database &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    setWindowTitle(QStringLiteral("数据导入"));
}
