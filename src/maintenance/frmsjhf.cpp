/*
 * An empty widget that keeps the database and carries the restore title.
 */
#include "frmsjhf.h"

TFrmsjhf::TFrmsjhf(Database &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    setWindowTitle(QStringLiteral("数据恢复"));
}
