/*
 * An empty widget that keeps the database and carries the backup title.
 */
#include "frmsjbf.h"

TFrmsjbf::TFrmsjbf(Database &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    setWindowTitle(QStringLiteral("数据备份"));
}
