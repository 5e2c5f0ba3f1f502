/*
 * A window that sets only its title and keeps the database reference.
 */
#include "frmbyxxg.h"

TFrmbyxxg::TFrmbyxxg(Database &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    setWindowTitle(QStringLiteral("不允许二次修改项"));
}
